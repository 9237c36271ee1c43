// Following a room to the node that holds it: the node asked answers RoomElsewhere, the client leaves it
// quietly, connects to the room's node, says hello (ticket included) and repeats the join. The application
// sees the join's outcome only, as if one node had answered; a move that cannot be made fails the join.
#include "platform/service_client/room_client.h"

namespace gr {

void RoomClient::roomElsewhere(const protocol::RoomElsewhere& elsewhere) {
    if (state_ != RoomClientState::Joining || !pendingJoin_) return;  // about a join no longer in flight
    std::unique_ptr<ServiceTransport> next;
    if (makeMoved_ && moves_ < kMaxMoves) next = makeMoved_(elsewhere.address);
    if (!next) {
        const auto code = elsewhere.operation == protocol::Operation::JoinRandomRoom ? protocol::ErrorCode::NoMatchFound
                                                                                    : protocol::ErrorCode::RoomNotFound;
        const std::string why = moves_ >= kMaxMoves ? "the room moved between nodes too often"
                                                    : "the room's node cannot be reached";
        handle(protocol::Failure{elsewhere.operation, code, why});
        return;
    }
    ++moves_;
    moving_ = true;
    welcomed_ = false;
    serverCause_.reset();
    missedPings_ = 0;
    scheduler_.cancelInvoke(lifetime_, "ping");
    if (transport_) transport_->close();
    transport_ = std::move(next);
    transport_->open(*this);
}

void RoomClient::welcomedAfterMove() {
    moving_ = false;
    welcomed_ = true;
    startSession();
    if (rejoining_) {
        helloRejoin();
        return;
    }
    // The lobby the join was made from is this node's lobby now.
    if (stateBeforeJoin_ == RoomClientState::InLobby) send(protocol::JoinLobby{});
    send(*pendingJoin_);
}

}  // namespace gr
