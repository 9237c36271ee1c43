// How the window program's heap gives memory back. Pictures, textures and text surfaces are large blocks
// made and freed as pages open and close; the C library's default raises its threshold for mapping such
// blocks on their own after the first is freed, so later ones land inside the heap, whose free middle is
// never returned: the window then keeps tens of megabytes it no longer uses.
#pragma once

namespace gr {

// Large blocks (from kLargeBlockBytes) get their own mapping, returned whole when freed, and the heap's
// free top is handed back past the same size. Call once, first thing, before threads start. Does nothing
// where the C library has no such settings.
void keepHeapCompact();

// Hands the free pages inside the heap back to the system (small blocks freed between live ones, which the
// top's trimming never reaches). Costs a walk of the heap's free lists: for a window coming to rest.
void returnFreeHeap();

inline constexpr int kLargeBlockBytes = 128 * 1024;

}  // namespace gr
