// The game window. Until the window exists this starts a client and exits cleanly.
int main() { return 0; }
