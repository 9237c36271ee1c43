// One connection to the room, chat or push service as the client libraries see it: a reliable, ordered
// channel of whole frames. The clients in this folder (RoomClient, ChatClient, PushClient) hold all of the
// client-side rules and speak the protocol over a transport; a transport only moves bytes. Two exist: the
// in-process one (platform/inproc, over the hub) and the WebSocket one (platform/ws).
//
// Threading: the client calls the transport on the client's thread, and a transport calls its sink only on
// that thread too, from the client's Scheduler (a network thread posts there first), never from inside
// open(), send() or close().
#pragma once

#include <string>
#include <string_view>

namespace gr {

enum class TransportEnd {
    CannotConnect,  // the connection never opened
    Lost,           // it opened and then broke
    ClosedByPeer,   // the server closed it (usually after saying why in a Disconnected message)
};

class TransportSink {
public:
    virtual ~TransportSink() = default;
    virtual void transportOpened() = 0;
    virtual void transportFrame(std::string_view frame) = 0;
    // Not called after the client's own close().
    virtual void transportClosed(TransportEnd end) = 0;
};

class ServiceTransport {
public:
    virtual ~ServiceTransport() = default;
    // Starts connecting; the sink hears transportOpened or transportClosed(CannotConnect). The sink must
    // outlive the connection (until close() or transportClosed).
    virtual void open(TransportSink& sink) = 0;
    // Queues one frame; frames arrive in the order sent. Ignored when not open.
    virtual void send(std::string frame) = 0;
    // Sends queued frames now rather than at the transport's next turn.
    virtual void flush() {}
    // Sends the frames already queued, then closes, without calling the sink again.
    virtual void close() = 0;
    // True while the transport holds frames in both directions (the application is in the background):
    // the client's liveness check waits instead of declaring the connection lost.
    virtual bool holding() const { return false; }
};

}  // namespace gr
