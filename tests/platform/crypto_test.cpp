/*
 * Checks the crypto and text-encoding helpers against fixed, published or hand-worked values, then
 * against input they must refuse. Expected bytes are written as hex text and turned into Bytes by
 * a small helper, so a wrong result is compared byte for byte. Where a function has an inverse,
 * both directions are run, because a round trip alone would miss an error made the same way on
 * both sides. Refusals come back as results whose ok() is false.
 */
#include "platform/crypto.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace gr {
namespace {

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Reads two digits per byte: "4100" gives 0x41, 0x00. An odd last digit is silently dropped, so
// expected values need an even length.
Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

TEST(Base64, MatchesTheStandardVectorsBothWays) {
    // One byte left over encodes with two "=", two with one, and a full group of three with none.
    // The last row has an explicit length because it ends in a NUL; its bits split into 63, 63,
    // 56, 0, which is "//4A".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string_view("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [plain, encoded] : cases) {
        const Bytes data(plain.begin(), plain.end());
        EXPECT_EQ(base64Encode(data), encoded);
        auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded.ok()) << encoded << ": " << decoded.error();
        EXPECT_EQ(decoded.value(), data) << encoded;
    }
}

TEST(Base64, SkipsWhiteSpaceAndRefusesEverythingElse) {
    auto spaced = base64Decode(" Zm9v\r\nYmFy\t");
    ASSERT_TRUE(spaced.ok());
    EXPECT_EQ(spaced.value(), bytes("foobar"));
    // Among these are missing or excess padding, data after the padding, the URL-safe characters
    // "-" and "_", and a byte outside ASCII.
    for (std::string_view bad :
         {"Zg=", "Zg", "Z===", "====", "Zm9v!A==", "=Zm9", "Zg==Zg==", "Zm-_", "Zm9\x80"}) {
        auto result = base64Decode(bad);
        EXPECT_FALSE(result.ok()) << bad;
        EXPECT_FALSE(result.error().empty());
    }
}

TEST(Pbkdf2HmacSha1, MatchesTheRfc6070Vectors) {
    struct Case {
        std::string_view password, salt;
        int iterations;
        std::size_t length;
        std::string_view expected;
    };
    // SHA-1 yields 20 bytes a block, so the 25-byte row needs a second block, of which only 5
    // bytes are used.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const auto& c : cases) {
        auto key = pbkdf2HmacSha1(c.password, bytes(c.salt), c.iterations, c.length);
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(key.value(), hex(c.expected)) << c.password << " " << c.iterations;
    }
    // Zero iterations and a zero key length are errors, not an empty key.
    EXPECT_FALSE(pbkdf2HmacSha1("p", bytes("s"), 0, 20).ok());
    EXPECT_FALSE(pbkdf2HmacSha1("p", bytes("s"), 1, 0).ok());
}

TEST(Aes256Cbc, MatchesTheNistVectorAndRoundTripsWithPadding) {
    // SP 800-38A F.2.5, first block; our output adds one block of PKCS#7 padding.
    const Bytes key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv = hex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = hex("6bc1bee22e409f96e93d7e117393172a");
    auto cipher = aes256CbcEncrypt(key, iv, plain);
    ASSERT_TRUE(cipher.ok());
    // A full 16-byte block still gets padding, a whole block of it: 16 + 16 = 32.
    ASSERT_EQ(cipher.value().size(), 32u);
    // In CBC a block depends only on itself and those before it, so the added padding leaves the
    // first block equal to the vector.
    EXPECT_EQ(Bytes(cipher.value().begin(), cipher.value().begin() + 16),
              hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
    auto back = aes256CbcDecrypt(key, iv, cipher.value());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), plain);

    // Sizes around the block edge: 0, 1 and 15 bytes seal to 16, 17 to 32, and 100 to (6 + 1) * 16
    // = 112.
    for (std::size_t size : {0u, 1u, 15u, 17u, 100u}) {
        const Bytes data(size, 0x5a);
        auto sealed = aes256CbcEncrypt(key, iv, data);
        ASSERT_TRUE(sealed.ok());
        EXPECT_EQ(sealed.value().size(), (size / 16 + 1) * 16);
        auto opened = aes256CbcDecrypt(key, iv, sealed.value());
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(opened.value(), data);
    }
}

TEST(Aes256Cbc, RefusesBadSizesAndBadPadding) {
    const Bytes key(32, 1);
    const Bytes iv(16, 2);
    // One wrong size at a time: key, IV, empty cipher text, a cipher text that is no multiple of
    // 16. The last line tries a 16-byte key, valid for AES-128 but not here.
    EXPECT_FALSE(aes256CbcDecrypt(Bytes(31, 1), iv, Bytes(16, 0)).ok());
    EXPECT_FALSE(aes256CbcDecrypt(key, Bytes(15, 2), Bytes(16, 0)).ok());
    EXPECT_FALSE(aes256CbcDecrypt(key, iv, Bytes{}).ok());
    EXPECT_FALSE(aes256CbcDecrypt(key, iv, Bytes(17, 0)).ok());
    EXPECT_FALSE(aes256CbcEncrypt(Bytes(16, 1), iv, Bytes(4, 0)).ok());

    auto sealed = aes256CbcEncrypt(key, iv, bytes("identifier"));
    ASSERT_TRUE(sealed.ok());
    // CBC has no integrity check of its own, so a wrong key shows only through the padding. Some
    // wrong keys would by chance leave valid padding; the inputs are fixed, which makes the
    // outcome repeatable, and changing them may change it.
    auto wrongKey = aes256CbcDecrypt(Bytes(32, 9), iv, sealed.value());
    EXPECT_FALSE(wrongKey.ok());
    EXPECT_THAT(wrongKey.error(), ::testing::HasSubstr("padding"));
}

TEST(Utf16le, ConvertsBothWaysIncludingSurrogatePairs) {
    // Low byte first: U+0041 is 41 00. U+1D11E needs a pair: less 0x10000 it is 0xD11E, whose
    // upper bits give D834 and lower ten bits DD1E, stored as 34 d8 1e dd.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"A", "4100"}, {"é", "e900"}, {"日", "e565"}, {"\xF0\x9D\x84\x9E", "34d81edd"},  // U+1D11E
    };
    for (const auto& [text, encoded] : cases) {
        auto wide = utf8ToUtf16le(text);
        ASSERT_TRUE(wide.ok());
        EXPECT_EQ(wide.value(), hex(encoded)) << text;
        auto narrow = utf16leToUtf8(hex(encoded));
        ASSERT_TRUE(narrow.ok());
        EXPECT_EQ(narrow.value(), text);
    }
}

TEST(Utf16le, RefusesBrokenText) {
    EXPECT_FALSE(utf16leToUtf8(hex("410042")).ok());    // odd length
    EXPECT_FALSE(utf16leToUtf8(hex("34d8")).ok());      // high surrogate at the end
    EXPECT_FALSE(utf16leToUtf8(hex("34d84100")).ok());  // high surrogate without its low half
    EXPECT_FALSE(utf16leToUtf8(hex("1edd")).ok());      // low surrogate alone
    // In order: a lone continuation byte, a lead byte without its continuation, an overlong "/",
    // an encoded surrogate (U+D800), U+110000 just past the last code point, and a three-byte
    // character cut short after valid text.
    for (std::string_view bad : {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE6\x97"})
        EXPECT_FALSE(utf8ToUtf16le(bad).ok());
}

}  // namespace
}  // namespace gr
