// The platform's PBKDF2-HMAC-SHA256 and AES-256-GCM through our wrappers,
// against published vectors (RFC 7914 section 11 and the common PBKDF2 set;
// the GCM test cases 13, 14 and 16 of McGrew and Viega's submission to NIST).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/strong_crypto.h"
#include "common/thread.h"

namespace {

// Turns each pair of hex digits into a byte, so "55ac" gives 0x55, 0xAC and "" gives an empty
// vector. A single digit left at the end is dropped. The pieces of a split literal are joined
// before this runs, so a piece of odd length such as "1b8" does no harm.
std::vector<uint8_t> Hex(const char* text) {
    std::vector<uint8_t> bytes;
    for (const char* p = text; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

TEST(Pbkdf2Sha256, MatchesPublishedVectors) {
    const struct {
        const char* password;
        const char* salt;
        uint64_t iterations;
        const char* key;
    } cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c7"
         "1b8"
         "45b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a2"
         "72b"
         "debba1d078478f62b397f33c8d"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> expected = Hex(c.key);
        // The expected text sets how much key is asked for: 64 bytes in the first two cases, 32 in
        // the last. SHA-256 yields 32 bytes a block, so the longer keys also check that the second
        // block is derived and appended correctly.
        std::vector<uint8_t> key(expected.size());
        const std::string password = c.password, salt = c.salt;
        ASSERT_TRUE(suite::Pbkdf2Sha256(password.data(), password.size(),
                                        reinterpret_cast<const uint8_t*>(salt.data()), salt.size(),
                                        c.iterations, key.data(), key.size()))
            << c.password;
        EXPECT_EQ(key, expected) << c.password;
    }
}

// One vector, all fields in hex. The tests copy the key into 32 bytes and compare 16 bytes of tag,
// so those texts must have exactly 64 and 32 digits; "" stands for an absent part.
struct GcmCase {
    const char* key;
    const char* nonce;
    const char* plain;
    const char* aad;
    const char* cipher;
    const char* tag;
};
// The cases grow from no data at all, through one full 16-byte block, to 60 bytes with 20 bytes of
// additional data, where the last block is only partly filled. RefusesAnyChangedByte takes the
// last by its index, as the only one with no empty part, so keep it at position 2.
const GcmCase kGcmCases[] = {
    {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "",
     "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "00000000000000000000000000000000", "", "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf"
     "5aa"
     "0de657ba637b39",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6"
     "393"
     "ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

TEST(AesGcm, SealsAndOpensPublishedVectors) {
    for (const GcmCase& c : kGcmCases) {
        const std::vector<uint8_t> keyBytes = Hex(c.key), nonce = Hex(c.nonce), aad = Hex(c.aad),
                                   cipher = Hex(c.cipher), tag = Hex(c.tag);
        uint8_t key[32];
        std::copy(keyBytes.begin(), keyBytes.end(), key);
        suite::AesGcm gcm;
        ASSERT_TRUE(gcm.SetKey(key));

        // Seal and Open work in place: this buffer goes in as plain text, holds the cipher text
        // after Seal and the plain text again after Open.
        std::vector<uint8_t> data = Hex(c.plain);
        uint8_t sealedTag[16] = {};
        ASSERT_TRUE(gcm.Seal(nonce.data(), aad.data(), aad.size(), data.data(), data.size(), sealedTag))
            << c.tag;
        EXPECT_EQ(data, cipher) << c.tag;
        EXPECT_EQ(std::vector<uint8_t>(sealedTag, sealedTag + 16), tag) << c.tag;

        // Opens with the published tag rather than the one just made, so Open is checked against
        // the vector and not merely against Seal.
        ASSERT_TRUE(gcm.Open(nonce.data(), aad.data(), aad.size(), data.data(), data.size(), tag.data()))
            << c.tag;
        EXPECT_EQ(data, Hex(c.plain)) << c.tag;
    }
}

// Twins of one key seal and open the published vectors on threads of their
// own, all at once and over and over, as the key itself does.
TEST(AesGcm, TwinsWorkAsTheirKeyOnThreadsAtOnce) {
    struct Sealer {
        lockcore::StrongAead* aead = nullptr;
        const GcmCase* c = nullptr;
        // A plain int is enough: one thread writes it, and the test reads it only after the join.
        // Failures are counted here and asserted later on the test's own thread.
        int wrong = 0;
        void operator()() {
            // Each run decodes its own copies, so the threads share nothing but the constant
            // vector and whatever the twins share with their key.
            const std::vector<uint8_t> nonce = Hex(c->nonce), aad = Hex(c->aad), plain = Hex(c->plain),
                                       cipher = Hex(c->cipher), tag = Hex(c->tag);
            for (int round = 0; round < 300; ++round) {
                std::vector<uint8_t> data = plain;
                uint8_t sealed[16] = {};
                // The order matters: the cipher text and tag must be compared before Open turns
                // the buffer back into plain text. A failure at any step ends the round and counts
                // once.
                if (!aead->Seal(nonce.data(), aad.data(), aad.size(), data.data(), data.size(), sealed) ||
                    data != cipher || !std::equal(sealed, sealed + 16, tag.begin()) ||
                    !aead->Open(nonce.data(), aad.data(), aad.size(), data.data(), data.size(), tag.data()) ||
                    data != plain)
                    ++wrong;
            }
        }
    };
    for (const GcmCase& c : kGcmCases) {
        const std::vector<uint8_t> keyBytes = Hex(c.key);
        uint8_t key[32];
        std::copy(keyBytes.begin(), keyBytes.end(), key);
        suite::AesGcm gcm;
        ASSERT_TRUE(gcm.SetKey(key));
        constexpr int kTwins = 4;
        std::unique_ptr<lockcore::StrongAead> twins[kTwins];
        // Slot 0 is the key itself and slots 1 to 4 are its twins, so five threads run at once.
        Sealer sealers[kTwins + 1];
        sealers[0] = {&gcm, &c};
        for (int i = 0; i < kTwins; ++i) {
            twins[i] = gcm.Twin();
            ASSERT_TRUE(twins[i]);
            sealers[i + 1] = {twins[i].get(), &c};
        }
        {
            // This inner scope joins the threads before the counts are read. It also covers a
            // failed Start, since the early return still joins the threads already running before
            // the sealers, the twins and the key are destroyed.
            suite::Thread threads[kTwins + 1];
            for (int i = 0; i <= kTwins; ++i) ASSERT_TRUE(threads[i].Start(sealers[i]));
        }  // joined
        for (const Sealer& sealer : sealers) EXPECT_EQ(sealer.wrong, 0) << c.tag;
    }
    suite::AesGcm keyless;
    // Without a key there is nothing to twin, and the result is null.
    EXPECT_FALSE(keyless.Twin());
}

TEST(AesGcm, RefusesAnyChangedByte) {
    const GcmCase& c = kGcmCases[2];
    const std::vector<uint8_t> keyBytes = Hex(c.key);
    uint8_t key[32];
    std::copy(keyBytes.begin(), keyBytes.end(), key);
    suite::AesGcm gcm;
    ASSERT_TRUE(gcm.SetKey(key));
    enum Part { Nonce, Aad, Cipher, Tag };
    for (Part part : {Nonce, Aad, Cipher, Tag}) {
        // Decoded afresh on each turn, so that exactly one part differs from the valid message and
        // earlier changes don't add up.
        std::vector<uint8_t> nonce = Hex(c.nonce), aad = Hex(c.aad), data = Hex(c.cipher), tag = Hex(c.tag);
        std::vector<uint8_t>& changed = part == Nonce    ? nonce
                                        : part == Aad    ? aad
                                        : part == Cipher ? data
                                                         : tag;
        // Flips the lowest bit of the middle byte and keeps the length. For the 12-byte nonce that
        // is index 6, where 0xDB becomes 0xDA.
        changed[changed.size() / 2] ^= 0x01;
        EXPECT_FALSE(gcm.Open(nonce.data(), aad.data(), aad.size(), data.data(), data.size(), tag.data()))
            << part;
    }
    uint8_t otherKey[32] = {};
    // A second SetKey must replace the first: the unchanged message, sealed under the earlier key,
    // no longer opens.
    ASSERT_TRUE(gcm.SetKey(otherKey));
    std::vector<uint8_t> nonce = Hex(c.nonce), aad = Hex(c.aad), data = Hex(c.cipher), tag = Hex(c.tag);
    EXPECT_FALSE(gcm.Open(nonce.data(), aad.data(), aad.size(), data.data(), data.size(), tag.data()));
}

// What `aead` seals 16 zero bytes to: two instances agree only under one key.
std::vector<uint8_t> SealedZeros(suite::AesGcm& aead) {
    const uint8_t nonce[12] = {};
    // The first 16 bytes are sealed in place and the last 16 take the tag. With the nonce and data
    // fixed, the result depends on the key alone.
    std::vector<uint8_t> sealed(32);
    EXPECT_TRUE(aead.Seal(nonce, nullptr, 0, sealed.data(), 16, sealed.data() + 16));
    return sealed;
}

// A derivation started early is used only for the very password it was
// started for; under the same salt and count another password gets its own key.
TEST(KeyDerivation, AnEarlyStartServesOnlyItsOwnPassword) {
    const uint8_t salt[16] = {1, 2, 3};
    const uint32_t count = 1000;
    suite::WorkHost host;
    // The early derivation is for the first password on both turns, so the first turn may use it
    // and the second must not.
    for (const wchar_t* typed : {L"typed at first", L"typed again"}) {
        suite::KeyDerivation early;
        ASSERT_TRUE(suite::StartStrongKey(early, L"typed at first", salt, count));
        suite::AesGcm derived;
        ASSERT_EQ(suite::DeriveStrongKey(typed, salt, count, host, derived, early),
                  suite::StrongKeyOutcome::Ready);
        // Both passwords are plain ASCII, so the narrow text has one byte for each wide character:
        // "typed at first" goes into PBKDF2 as 14 bytes, not 28. Wrapping one side in std::wstring
        // compares the text instead of the pointers.
        const std::string bytes = typed == std::wstring(L"typed at first") ? "typed at first" : "typed again";
        uint8_t key[32];
        ASSERT_TRUE(
            suite::Pbkdf2Sha256(bytes.data(), bytes.size(), salt, sizeof salt, count, key, sizeof key));
        suite::AesGcm expected;
        ASSERT_TRUE(expected.SetKey(key));
        EXPECT_EQ(SealedZeros(derived), SealedZeros(expected)) << bytes;
    }
}

TEST(SystemRandom, GivesDifferentBytesEachTime) {
    // Both start as zeros, so a call that reported success without writing anything would leave
    // them equal and fail the test. Two truly random 16-byte values match by chance once in 2^128.
    uint8_t a[16] = {}, b[16] = {};
    ASSERT_TRUE(suite::SystemRandom(a, sizeof a));
    ASSERT_TRUE(suite::SystemRandom(b, sizeof b));
    EXPECT_NE(std::vector<uint8_t>(a, a + 16), std::vector<uint8_t>(b, b + 16));
}

}  // namespace
