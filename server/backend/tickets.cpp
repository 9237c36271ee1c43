/*
 * Makes the random values the backend hands out and the digest of a ticket. Both makers draw on
 * randomBytes, which throws std::runtime_error when the generator fails, so a caller gets a fully
 * random value or an exception. The hash takes no salt: the same ticket gives the same digits each
 * time.
 */
#include "server/backend/tickets.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace gr::server::backend {

namespace {

template <std::size_t N>
std::array<unsigned char, N> randomBytes() {
    std::array<unsigned char, N> bytes{};
    // A ticket made from a weak source would be guessable: refuse rather than go on.
    if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1) throw std::runtime_error("no random source");
    return bytes;
}

std::string hex(const unsigned char* data, std::size_t size, const char* digits) {
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xF];
    }
    return out;
}

}  // namespace

std::string newSessionTicket() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const auto bytes = randomBytes<32>();
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char b : bytes) {
        // At most 4 bits wait here between bytes, so count peaks at 12; older bits that shift out
        // at the top were already written.
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 0x3F];
        }
    }
    // 32 bytes are 256 bits: 42 characters use 252, and the last 4 bits get two zero bits to fill
    // the 43rd.
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3F];
    return out;
}

std::string newPlayerId() {
    const auto bytes = randomBytes<8>();
    return hex(bytes.data(), bytes.size(), "0123456789ABCDEF");
}

std::string ticketHash(std::string_view ticket) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(ticket.data(), ticket.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return hex(digest.data(), size, "0123456789abcdef");
}

}  // namespace gr::server::backend
