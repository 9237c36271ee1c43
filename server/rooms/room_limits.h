// Every limit of the room rules, each a named setting; breaking one gets that client a Failure and harms
// nothing else.
#pragma once

#include <cstddef>

namespace gr::server {

struct RoomLimits {
    int maxSeatsPerRoom = 16;              // also the seat count of a room created with 0
    std::size_t maxRooms = 100000;         // rooms on the server at once
    std::size_t maxKeptCallsPerRoom = 256;
    std::size_t maxListedRooms = 200;      // rooms in one lobby listing, oldest first
    std::size_t maxNameBytes = 64;         // room names, nick names, user ids, method and property names
    std::size_t maxVersionBytes = 32;
    std::size_t maxPropertiesBytes = 4096; // one seat's or one room's properties together
    std::size_t maxProperties = 32;        // names in one seat's or one room's properties
    std::size_t maxCallBytes = 16 * 1024;  // the arguments of one call
    double callsPerSecond = 500;           // per connection, with a burst of twice that
    double messagesPerSecond = 1000;       // of any kind per connection (a lobby listing costs), burst twice
    double roomsCreatedPerSecond = 2;      // per connection, with a burst of 10
    double defaultSurvivalSeconds = 10;    // silence allowed before the connection has said otherwise
    double minSurvivalSeconds = 1;
    double maxSurvivalSeconds = 600;
};

}  // namespace gr::server
