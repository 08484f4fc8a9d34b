/*
 * Checks a byte scrambler that adds a shift, wraps by 255 and reverses the text, and then the
 * values derived from it and MD5. The first tests pin the arithmetic, the shift limits and the
 * round trips. The wrap gives bytes 0 and 255 the same scrambled form, so there are two readers:
 * UnscrambleText returns 0 for it and UnscrambleStoredText returns 255. The derive tests rebuild
 * check values, keys and entry names from their parts and show that they survive being stored
 * scrambled.
 */
#include "lockcore/scramble.h"

#include <gtest/gtest.h>

#include <string>

#include "lockcore/build_settings.h"
#include "lockcore/derive.h"
#include "lockcore/md5.h"

namespace lockcore {
namespace {

std::string AllBytesUpTo(int last) {
    std::string s;
    // The counter is an int because an 8-bit one could never exceed a last value of 255, and the
    // loop would not end.
    for (int b = 0; b <= last; ++b) s.push_back(static_cast<char>(b));
    return s;
}

TEST(ScrambleTest, EmptyGivesEmpty) {
    for (int s : {0, 1, 37, 254, 255, 1000}) {
        EXPECT_EQ(ScrambleText("", s), "");
        EXPECT_EQ(UnscrambleText("", s), "");
        EXPECT_EQ(UnscrambleStoredText("", s), "");
    }
}

TEST(ScrambleTest, TwoCharactersGiveShiftedSecondThenShiftedFirst) {
    // B + 1 = C comes first, then A + 1 = B. Shifting alone would give "BC", reversing alone "BA".
    EXPECT_EQ(ScrambleText("AB", 1), "CB");
    EXPECT_EQ(ScrambleText("ab", 5), "gf");
    EXPECT_EQ(UnscrambleText("CB", 1), "AB");
}

// The bytes are unsigned so that values above 127, such as 250 or 255, are held and compared as
// written.
struct ByteCase {
    int shift;
    unsigned char in;
    unsigned char out;
};

TEST(ScrambleTest, KnownBytes) {
    const ByteCase cases[] = {
        {1, 0, 1},     {1, 254, 255},  {1, 255, 1},   // 255 + 1 = 256 -> 256 - 255 = 1
        {10, 250, 5},  {10, 245, 255}, {10, 246, 1},  // the wrap is 255, not 256
        {254, 0, 254}, {254, 1, 255},  {254, 2, 1},   // largest shift
        {300, 2, 1},   {1000, 0, 254},                // above 254 -> 254
    };
    for (const auto& c : cases) {
        const std::string in(1, static_cast<char>(c.in));
        // One-byte inputs leave nothing to reverse, so a failure here points at the shift or the
        // wrap alone.
        EXPECT_EQ(static_cast<unsigned char>(ScrambleText(in, c.shift)[0]), c.out)
            << "shift " << c.shift << " byte " << int(c.in);
    }
}

TEST(ScrambleTest, ZeroShiftUsesDefault) {
    const std::string text = "Hello, world";
    EXPECT_EQ(ScrambleText(text, 0), ScrambleText(text, settings::kDefaultShift));
    EXPECT_EQ(UnscrambleText(ScrambleText(text, 0), 0), text);
    // A shift of 0 does not mean "unshifted": that would yield just the reversed text, which is
    // what this line rules out.
    EXPECT_NE(ScrambleText(text, 0), std::string(text.rbegin(), text.rend()));
    EXPECT_EQ(EffectiveShift(0), settings::kDefaultShift);
    // A real shift of 255 would turn byte 1 into 256 - 255 = 1 and so leave it unchanged; the cap
    // at 254 prevents that.
    EXPECT_EQ(EffectiveShift(255), 254);
    EXPECT_EQ(EffectiveShift(254), 254);
    EXPECT_EQ(EffectiveShift(1), 1);
}

TEST(ScrambleTest, ResultIsReversed) {
    // Each byte transformed alone, last input byte first.
    const std::string text = "abcdef";
    const std::string s = ScrambleText(text, 3);
    ASSERT_EQ(s.size(), text.size());
    // No letter here comes near the wrap, so plain addition predicts the result: 'a' at index 0
    // becomes 'd' at index 5.
    for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(s[text.size() - 1 - i], char(text[i] + 3));
}

TEST(ScrambleTest, RoundTripOfAllBytesUpTo254) {
    // Byte 255 is left out because it cannot make this round trip; the next test covers it.
    const std::string all = AllBytesUpTo(254);
    for (int s : {0, 1, 2, 13, 37, 91, 127, 128, 200, 253, 254, 255, 256, 999}) {
        const std::string scrambled = ScrambleText(all, s);
        EXPECT_EQ(scrambled.size(), all.size());
        EXPECT_EQ(UnscrambleText(scrambled, s), all) << "shift " << s;
        // The scrambled text of bytes 0..254 is itself a permutation of 1..255:
        // no scrambled byte is 0.
        EXPECT_EQ(scrambled.find('\0'), std::string::npos) << "shift " << s;
    }
}

TEST(ScrambleTest, Byte255ScramblesLikeZeroAndComesBackAsZero) {
    for (int s : {0, 1, 37, 91, 254, 255}) {
        const std::string ff(1, '\xff');
        const std::string zero(1, '\0');
        // With shift 37, 255 + 37 = 292 wraps to 37, and 0 + 37 is 37 as well. The scrambled byte
        // alone cannot tell which one went in.
        EXPECT_EQ(ScrambleText(ff, s), ScrambleText(zero, s)) << "shift " << s;
        EXPECT_EQ(UnscrambleText(ScrambleText(ff, s), s), zero) << "shift " << s;
        // Stored texts never hold a NUL: the stored-text reader gives 255 back.
        EXPECT_EQ(UnscrambleStoredText(ScrambleText(ff, s), s), ff) << "shift " << s;
    }
}

TEST(ScrambleTest, StoredTextRoundTripOfAllBytes1To255) {
    // Without byte 0 the mapping is one to one, so the stored-text reader can give back every
    // remaining byte.
    const std::string all = AllBytesUpTo(255).substr(1);  // 1..255, no NUL
    for (int s : {0, 1, 37, 91, 200, 254, 400}) {
        EXPECT_EQ(UnscrambleStoredText(ScrambleText(all, s), s), all) << "shift " << s;
    }
    // A cp1252 file name with 'ÿ' (0xFF) survives.
    const std::string name = "na\xefve \xff.txt";
    // The name holds no NUL, which is the condition for an exact return through this reader.
    EXPECT_EQ(UnscrambleStoredText(ScrambleText(name, settings::kNameShift), settings::kNameShift), name);
}

TEST(ScrambleTest, UnscrambleOfArbitraryBytes) {
    // Every byte 0..255 unscrambles to something; scrambling that gives back
    // the input for every byte that is not 0 (0 and s both come from 0/255).
    const std::string all = AllBytesUpTo(255);
    for (int s : {1, 37, 254}) {
        const std::string u = UnscrambleText(all, s);
        ASSERT_EQ(u.size(), all.size());
        const std::string back = ScrambleText(u, s);
        // Two reversals cancel, so index i still holds byte i. Index 0 is skipped because
        // scrambling never yields 0, so that byte cannot come back.
        for (size_t i = 1; i < all.size(); ++i) EXPECT_EQ(back[i], all[i]) << "shift " << s << " byte " << i;
    }
}

// ---- Derived values ----

TEST(DeriveTest, Definitions) {
    const std::string t = "Secret pass", h = "No hint!", f = "report.doc", z = "12345";
    const std::string p = PasswordDigest(t);
    EXPECT_EQ(p, MD5OfText(t));
    EXPECT_EQ(p.size(), 32u);
    EXPECT_EQ(CheckValue(p), ScrambleText(p, settings::kNameShift));
    // The key hashes the password text itself, while the entry name below hashes its digest p. The
    // parts are joined without separators, so their order and exact bytes decide the result.
    EXPECT_EQ(ContentKey(t, h, f), ScrambleText(MD5OfText(t + h + f), settings::kNameShift));
    EXPECT_EQ(ContentKey(t, h, f).size(), 32u);
    EXPECT_EQ(ContentEntryName(p, h, f, z), ScrambleText(MD5OfText(p + h + f + z), settings::kNameShift));
    EXPECT_EQ(ContentEntryName(p, h, f, z).size(), 32u);
}

TEST(DeriveTest, PasswordMatches) {
    const std::string check = CheckValue(PasswordDigest("Password1"));
    EXPECT_TRUE(PasswordMatches("Password1", check));
    EXPECT_FALSE(PasswordMatches("password1", check));  // case matters
    EXPECT_FALSE(PasswordMatches("Password1 ", check));
    EXPECT_FALSE(PasswordMatches("", check));
    // An empty password is a valid one with its own digest, and it matches only a check value made
    // from that digest.
    EXPECT_TRUE(PasswordMatches("", CheckValue(PasswordDigest(""))));
    // Key-file mode: the password text is a digest text.
    const std::string fingerprint = MD5OfText("key file bytes");
    // The fingerprint is hashed again like typed text; it is not taken as the finished password
    // digest.
    EXPECT_TRUE(PasswordMatches(fingerprint, CheckValue(PasswordDigest(fingerprint))));
}

TEST(DeriveTest, SizeText) {
    EXPECT_EQ(SizeText(0), "0");
    EXPECT_EQ(SizeText(7), "7");
    EXPECT_EQ(SizeText(1234567), "1234567");
    // The largest 32-bit unsigned value must not pass through a signed int, where it would usually
    // print as -1.
    EXPECT_EQ(SizeText(4294967295u), "4294967295");
}

TEST(DeriveTest, DescriptionCheckWithByte255InHintAndName) {
    // The description check using the stored-text reader: values
    // holding byte 255 still give the same ContentEntryName.
    const std::string t = "pw", h = "h\xff", f = "\xff.txt", z = SizeText(42);
    const std::string p = PasswordDigest(t);
    const std::string n = ContentEntryName(p, h, f, z);
    const std::string storedCheck = CheckValue(p);
    const std::string storedHint = ScrambleText(h, settings::kNameShift);
    const std::string storedName = ScrambleText(f, settings::kNameShift);
    const std::string storedSize = ScrambleText(z, settings::kNameShift);
    // The digest text holds only hex digits, so the 0 or 255 ambiguity cannot touch it; it matters
    // for the hint and the name.
    const std::string p2 = UnscrambleStoredText(storedCheck, settings::kNameShift);
    const std::string h2 = UnscrambleStoredText(storedHint, settings::kNameShift);
    const std::string f2 = UnscrambleStoredText(storedName, settings::kNameShift);
    const std::string z2 = UnscrambleStoredText(storedSize, settings::kNameShift);
    // Everything hashed here comes from stored values, so the entry name can be recomputed without
    // the password. Had 255 come back as 0 in h2 or f2, the MD5 input and thus the name would
    // differ.
    EXPECT_EQ(ContentEntryName(p2, h2, f2, z2), n);
    // The key still needs the password text t, which the stored values do not contain.
    EXPECT_EQ(ContentKey(t, h2, f2), ContentKey(t, h, f));
}

TEST(DeriveTest, ShiftsDifferAndLieInRange) {
    static_assert(settings::kNameShift != settings::kSizeNameShift, "shifts must differ");
    // EffectiveShift replaces 0 and caps values above 254, so a setting outside 1 to 254 would not
    // be the shift really applied.
    EXPECT_GE(settings::kNameShift, 1);
    EXPECT_LE(settings::kNameShift, 254);
    EXPECT_GE(settings::kSizeNameShift, 1);
    EXPECT_LE(settings::kSizeNameShift, 254);
    EXPECT_GE(settings::kDefaultShift, 1);
    EXPECT_LE(settings::kDefaultShift, 254);
}

}  // namespace
}  // namespace lockcore
