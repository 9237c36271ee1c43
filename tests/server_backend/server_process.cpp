/*
 * Starts the server program as a child and sends it single HTTP/1.1 POST requests over loopback. A
 * test constructs the process, takes its port and passes that to the client function. Each call
 * opens its own connection, writes the whole request, reads until the server closes, and only then
 * splits the reply. Calls share no state, and a failed exchange leaves the status at 0.
 */
#include "tests/server_backend/server_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace gr::server::backend::testing {

// The settings are built in a lambda because the base class needs them before the constructor body
// runs.
ServerProcess::ServerProcess(std::vector<std::string> options)
    : ChildServer([&] {
          ChildServerSettings settings;
          settings.program = GR_SERVER_PROGRAM;
          settings.options = std::move(options);
          settings.echoStartLines = true;
          return settings;
      }()) {}

HttpAnswer httpPost(int port, const std::string& path, const std::string& body, const std::string& ticket) {
    HttpAnswer answer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return answer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return answer;
    }
    std::string request = "POST " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n";
    if (!ticket.empty()) request += "X-Session-Ticket: " + ticket + "\r\n";
    request += "\r\n" + body;
    // send may accept only part of the data, so the loop continues from there. MSG_NOSIGNAL turns
    // a closed connection into an error return, where SIGPIPE would end the test program.
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return answer;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string reply;
    char buffer[8192];
    // Reading to the end works because the request asked for Connection: close.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    const auto headerEnd = reply.find("\r\n\r\n");
    if (reply.compare(0, 9, "HTTP/1.1 ") != 0 || headerEnd == std::string::npos) return answer;
    // The prefix is nine characters long, so the digits start at offset 9: "HTTP/1.1 200 OK" gives
    // 200.
    answer.status = std::atoi(reply.c_str() + 9);
    answer.body = nlohmann::json::parse(reply.substr(headerEnd + 4), nullptr, false);
    return answer;
}

}  // namespace gr::server::backend::testing
