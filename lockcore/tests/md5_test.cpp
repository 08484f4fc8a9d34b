#include "lockcore/md5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lockcore {
namespace {

struct Rfc1321Case {
    const char* input;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5, in upper case.
const Rfc1321Case kRfc1321[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(Md5Test, Rfc1321Suite) {
    for (const auto& c : kRfc1321) {
        EXPECT_EQ(MD5OfText(c.input), c.digest) << "input \"" << c.input << "\"";
        Md5 md5;
        for (const char* p = c.input; *p; ++p) md5.Update(p, 1);  // one byte at a time
        uint8_t digest[16];
        md5.Final(digest);
        EXPECT_EQ(DigestToText(digest), c.digest) << "bytewise, input \"" << c.input << "\"";
    }
}

TEST(Md5Test, DigestTextIsUpperCaseHex) {
    const uint8_t digest[16] = {0x00, 0x01, 0x9a, 0xbc, 0xde, 0xf0, 0xff, 0x10,
                                0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90};
    EXPECT_EQ(DigestToText(digest), "00019ABCDEF0FF102030405060708090");
}

TEST(Md5Test, HighBytesAndNul) {
    // The bytes are hashed as they are: no terminator, no sign extension.
    const std::string bytes("\x00\xff\x80", 3);
    EXPECT_EQ(MD5OfText(bytes).size(), 32u);
    EXPECT_NE(MD5OfText(bytes), MD5OfText(std::string("\x00\xff", 2)));
    // md5 of a single 0xFF byte (known value).
    EXPECT_EQ(MD5OfText(std::string(1, '\xff')), "00594FD4F42BA43FC1CA0427A0576295");
}

TEST(Md5Test, MillionA) {
    // A well-known extra vector: one million 'a'.
    EXPECT_EQ(MD5OfText(std::string(1000000, 'a')), "7707D6AE4E027C70EEA2A935C2296F21");
}

TEST(Md5Test, BoundaryLengths) {
    // Lengths around the padding boundaries, hashed whole versus in pieces.
    std::mt19937 rng(7);
    std::string data(300, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    for (size_t len : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u, 300u}) {
        const std::string_view piece(data.data(), len);
        const std::string whole = MD5OfText(piece);
        for (size_t split = 0; split <= len; split += 7) {
            Md5 md5;
            md5.Update(piece.substr(0, split));
            md5.Update(piece.substr(split));
            uint8_t digest[16];
            md5.Final(digest);
            EXPECT_EQ(DigestToText(digest), whole) << "len " << len << " split " << split;
        }
    }
}

TEST(Md5Test, LargeInputAtAwkwardBoundaries) {
    std::mt19937 rng(12345);
    std::vector<uint8_t> data(3 * 1024 * 1024 + 17);
    for (auto& b : data) b = static_cast<uint8_t>(rng() >> 24);
    const std::string whole =
        MD5OfText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));

    // Chunk sizes that cut blocks everywhere: 1, 63, 65, primes, and larger ones.
    const size_t chunks[] = {1, 3, 63, 64, 65, 127, 4093, 65537, 1000003};
    for (size_t step : chunks) {
        Md5 md5;
        size_t pos = 0, k = 0;
        while (pos < data.size()) {
            // Alternate between the step and step + k % 5 to vary the phase.
            size_t take = step + (k++ % 5);
            if (take > data.size() - pos) take = data.size() - pos;
            md5.Update(data.data() + pos, take);
            pos += take;
        }
        uint8_t digest[16];
        md5.Final(digest);
        EXPECT_EQ(DigestToText(digest), whole) << "step " << step;
    }

    // Reuse after Init gives the same result.
    Md5 md5;
    md5.Update(data.data(), 10);
    md5.Init();
    md5.Update(data.data(), data.size());
    uint8_t digest[16];
    md5.Final(digest);
    EXPECT_EQ(DigestToText(digest), whole);
}

}  // namespace
}  // namespace lockcore
