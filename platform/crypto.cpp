/*
 * Converts between bytes and text (Base64, UTF-8, UTF-16LE), derives keys with PBKDF2 and runs
 * AES-256-CBC through OpenSSL's EVP interface. The functions keep no state between calls and can
 * be chained, since the steps pass Bytes along: decoded Base64 can feed the decryption, and its
 * plain bytes the UTF-16 conversion. Each one checks its input first or while reading it and
 * returns a failure at the first problem, so partial output is not handed out.
 */
#include "platform/crypto.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace gr {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for '=' as well, so the decoder has to treat padding itself.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Both directions share this path, since EVP differs only in the encrypt flag. An empty input is
// accepted for encryption, where it becomes one block of padding, but not for decryption, where
// padded text has at least one block.
CryptoResult<Bytes> runAes(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                           std::span<const std::uint8_t> input) {
    if (key.size() != 32) return CryptoResult<Bytes>::failure("AES-256 needs a 32-byte key");
    if (iv.size() != 16) return CryptoResult<Bytes>::failure("AES-CBC needs a 16-byte initialisation vector");
    if (!encrypt && (input.empty() || input.size() % 16 != 0))
        return CryptoResult<Bytes>::failure("cipher text is not a whole number of AES blocks");
    // EVP counts lengths in int; the margin of 32 keeps the input plus a padding block within that
    // range.
    if (input.size() > static_cast<std::size_t>(INT32_MAX) - 32)
        return CryptoResult<Bytes>::failure("input too large");
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) return CryptoResult<Bytes>::failure("out of memory for the cipher");
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1)
        return CryptoResult<Bytes>::failure("cipher set-up failed");
    // Padding adds 1 to 16 bytes, so 32 bytes of input become 48. Decrypting yields less than its
    // input and is trimmed below.
    Bytes out(input.size() + 16);
    int produced = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &produced, input.data(),
                         static_cast<int>(input.size())) != 1)
        return CryptoResult<Bytes>::failure(encrypt ? "encryption failed" : "decryption failed");
    int tail = 0;
    // Encrypting writes the padded last block here; decrypting checks and strips the padding,
    // having held the last block back until now. A wrong key usually shows up at this call and not
    // earlier.
    if (EVP_CipherFinal_ex(context.get(), out.data() + produced, &tail) != 1)
        return CryptoResult<Bytes>::failure(encrypt ? "encryption failed" : "decryption failed: bad padding");
    out.resize(static_cast<std::size_t>(produced + tail));
    return CryptoResult<Bytes>::success(std::move(out));
}

// Expects a valid code point and does not check it; utf16leToUtf8 rejects lone surrogates before
// calling. As an example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void appendUnit(Bytes& out, std::uint16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need 2 groups, so 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes: 4D 61 6E gives 19, 22, 5 and 46,
        // which is "TWFu".
        const unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero bits and '=' marks their places: the single byte 4D
        // becomes "TQ==", two bytes end in one '='.
        const unsigned n = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

CryptoResult<Bytes> base64Decode(std::string_view text) {
    // White space goes first because the length check, the padding count and the grouping by four
    // all rely on positions. Text with nothing left decodes to an empty success.
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!isSpace(c)) clean.push_back(c);
    if (clean.size() % 4 != 0)
        return CryptoResult<Bytes>::failure("Base64 text length is not a multiple of 4");
    // The two tests are independent, so "AB=C" counts one padding character although it is not at
    // the end. The position check in the loop then rejects it.
    std::size_t padding = 0;
    if (!clean.empty() && clean.back() == '=') ++padding;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++padding;
    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        unsigned n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = clean[i + j];
            int value = sextet(c);
            // Padding is accepted only in the last group and only in its final places. "A==="
            // counts as padding 2, so the '=' at index 1 keeps the value -1 and fails.
            if (c == '=' && last && j >= 4 - padding) value = 0;
            if (value < 0) return CryptoResult<Bytes>::failure("invalid Base64 character");
            n = (n << 6) | static_cast<unsigned>(value);
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Each padding character drops one byte of the last group: "TQ==" gives only 4D.
        if (!last || padding < 2) out.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
        if (!last || padding < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return CryptoResult<Bytes>::success(std::move(out));
}

CryptoResult<Bytes> pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt,
                                   int iterations, std::size_t length) {
    if (iterations < 1) return CryptoResult<Bytes>::failure("PBKDF2 needs at least one iteration");
    if (length == 0 || length > 1024)
        return CryptoResult<Bytes>::failure("PBKDF2 output length out of range");
    // These limits, with the one on length, also keep the int casts below in range.
    if (password.size() > 4096 || salt.size() > 4096)
        return CryptoResult<Bytes>::failure("PBKDF2 input too long");
    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha1(), static_cast<int>(length),
                          out.data()) != 1)
        return CryptoResult<Bytes>::failure("PBKDF2 failed");
    return CryptoResult<Bytes>::success(std::move(out));
}

CryptoResult<Bytes> aes256CbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> plain) {
    return runAes(true, key, iv, plain);
}

CryptoResult<Bytes> aes256CbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> cipher) {
    return runAes(false, key, iv, cipher);
}

CryptoResult<std::string> utf16leToUtf8(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 2 != 0)
        return CryptoResult<std::string>::failure("UTF-16 text with an odd byte count");
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t unit = static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate needs a whole second unit after it, so the byte at i + 3 must
            // exist.
            if (i + 3 >= bytes.size()) return CryptoResult<std::string>::failure("unpaired UTF-16 surrogate");
            const char32_t low = static_cast<char32_t>(bytes[i + 2] | (bytes[i + 3] << 8));
            if (low < 0xDC00 || low > 0xDFFF)
                return CryptoResult<std::string>::failure("unpaired UTF-16 surrogate");
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            // Skips the low half, on top of the loop's own step of 2.
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return CryptoResult<std::string>::failure("unpaired UTF-16 surrogate");
        } else {
            appendUtf8(out, unit);
        }
    }
    return CryptoResult<std::string>::success(std::move(out));
}

CryptoResult<Bytes> utf8ToUtf16le(std::string_view text) {
    Bytes out;
    // An upper bound: no UTF-8 sequence yields more UTF-16 bytes than twice its length.
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return CryptoResult<Bytes>::failure("malformed UTF-8");
        }
        for (std::size_t j = 1; j <= extra; ++j) {
            if (i + j >= text.size()) return CryptoResult<Bytes>::failure("truncated UTF-8");
            const auto next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0) != 0x80) return CryptoResult<Bytes>::failure("malformed UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by the number of continuation bytes, this rejects overlong forms: C0 80 decodes
        // to 0, below the 0x80 that two bytes must reach. Encoded surrogates fail as well, so the
        // output can be read back by utf16leToUtf8.
        static constexpr std::array<char32_t, 4> kMinimum = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return CryptoResult<Bytes>::failure("malformed UTF-8");
        if (code >= 0x10000) {
            // Splits the value above 0x10000 into two 10-bit halves: 0x1F600 leaves 0xF600, which
            // gives D83D and DE00.
            appendUnit(out, static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
            appendUnit(out, static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            appendUnit(out, static_cast<std::uint16_t>(code));
        }
        i += extra + 1;
    }
    return CryptoResult<Bytes>::success(std::move(out));
}

}  // namespace gr
