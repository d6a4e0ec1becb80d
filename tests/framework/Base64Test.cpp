/*
 * Checks Base64 encoding and decoding against known pairs, by round trips and with malformed text.
 * Encode turns bytes into padded text, and Decode returns an optional: the bytes, or no value when
 * the text is invalid. An empty result and a rejected text are therefore different outcomes.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/util/Base64.h"

namespace upshot {
namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

// RFC 4648, section 10.
const Vector RfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, RfcVectorsBothWays) {
    for (const auto& v : RfcVectors) {
        EXPECT_EQ(Base64::Encode(v.bytes), v.text) << v.bytes;
        EXPECT_EQ(Base64::Decode(v.text), v.bytes) << v.text;
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    for (size_t length : {size_t{1}, size_t{2}, size_t{3}, size_t{255}, size_t{256}}) {
        // Takes the last bytes, so length 1 tests 0xFF alone. Lengths 1, 2 and 3 give two, one and
        // no padding characters.
        const std::string part = bytes.substr(256 - length);
        const std::string text = Base64::Encode(part);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(Base64::Decode(text), part) << length;
    }
    // The bits 111110 111111 1111(00) are the values 62, 63 and 60, so the text holds both
    // characters in which the two alphabets differ.
    EXPECT_EQ(Base64::Encode("\xFB\xFF"), "+/8=") << "the standard alphabet, not the URL one";
}

TEST(Base64Test, WhiteSpaceIsIgnored) {
    const char* spaced[] = {"Zm9v\r\nYmFy", " Zm9vYmFy\n", "Zm\t9v Ym\fFy\v", "Zm9vYmFy\n\n"};
    for (const char* text : spaced) EXPECT_EQ(Base64::Decode(text), "foobar") << text;
    // White space may also stand between the data and its padding.
    EXPECT_EQ(Base64::Decode("Zm9vYg\n==\n"), "foob");
    EXPECT_EQ(Base64::Decode(" \n "), "");
}

TEST(Base64Test, InvalidTextIsRejected) {
    const char* invalid[] = {
        "!",             // outside the alphabet
        "Zm9v!mFy",      //
        "Zm9v-_Fy",      // the URL-safe alphabet
        "Zm9v\xC3\xA9",  // non-ASCII
        "Z",             // not a whole group
        "Zg",            //
        "Zg=",           //
        "Zm9vY",         //
        "=Zg=",          // padding first
        "Z===",          // too much padding
        "Zg=a",          // data after padding
        "Zg==Zg==",      // a group after a padded one
        "Zg== x",        //
        "Zh==",          // padded-out bits that are not zero
        "Zm9=",          //
    };
    for (const char* text : invalid) EXPECT_EQ(Base64::Decode(text), std::nullopt) << text;
    // The explicit length carries the text past the NUL. Read as a C string it would end at
    // "Zm9v", which is valid.
    EXPECT_EQ(Base64::Decode(std::string_view("Zm9v\0mFy", 8)), std::nullopt) << "a NUL byte";
}

}  // namespace
}  // namespace upshot
