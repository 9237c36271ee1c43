// The cryptographic primitives the game needs for its encrypted build settings: Base64, PBKDF2-HMAC-SHA1,
// AES-256-CBC with PKCS#7 padding and UTF-16LE text. Every fallible operation returns a result carrying
// either its value or an error text; nothing here throws or aborts on bad input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gr {

using Bytes = std::vector<std::uint8_t>;

// A value, or the reason there is none.
template <typename T>
class CryptoResult {
  public:
    static CryptoResult success(T value) { return CryptoResult(std::move(value), {}); }
    static CryptoResult failure(std::string error) { return CryptoResult(std::nullopt, std::move(error)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    // Empty when ok().
    const std::string& error() const { return error_; }

  private:
    CryptoResult(std::optional<T> value, std::string error)
        : value_(std::move(value)), error_(std::move(error)) {}
    std::optional<T> value_;
    std::string error_;
};

// Standard Base64 with padding (RFC 4648, section 4).
std::string base64Encode(std::span<const std::uint8_t> bytes);
// Decodes standard Base64. ASCII white space is skipped (identifiers pasted with line breaks still decode);
// any other character outside the alphabet, a wrong length or misplaced padding is an error.
CryptoResult<Bytes> base64Decode(std::string_view text);

// PBKDF2 with HMAC-SHA1 (RFC 2898): length bytes of key material from password and salt. Errors for
// iterations < 1 or length 0.
CryptoResult<Bytes> pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt,
                                   int iterations, std::size_t length);

// AES-256 in CBC mode with PKCS#7 padding. The key must be 32 bytes and the iv 16; decrypting needs a whole,
// non-empty number of blocks and valid padding, so a wrong key fails almost always.
CryptoResult<Bytes> aes256CbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> plain);
CryptoResult<Bytes> aes256CbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> cipher);

// UTF-16 little-endian bytes to UTF-8 text. An odd byte count or an unpaired surrogate is an error.
CryptoResult<std::string> utf16leToUtf8(std::span<const std::uint8_t> bytes);
// UTF-8 text to UTF-16 little-endian bytes; malformed UTF-8 is an error.
CryptoResult<Bytes> utf8ToUtf16le(std::string_view text);

}  // namespace gr
