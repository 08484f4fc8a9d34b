// The file fingerprint through the platform's cryptographic provider.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/fingerprint.h"
#include "common/handles.h"
#include "common/text.h"
#include "common/ui.h"
#include "ui_test_support.h"

namespace {

using suite::DigestText;
using suite::FileFingerprint;

// The MD5 of zero bytes. FileFingerprint also returns it for a missing file, a folder and a locked
// file, so this text alone can't tell an empty file from an unreadable one;
// CompleteFileFingerprint does, by returning no value.
constexpr char kEmptyDigest[] = "D41D8CD98F00B204E9800998ECF8427E";

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(DigestText, MatchesTheRfc1321Suite) {
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // The last two inputs cross MD5's 64-byte block: 62 characters plus 9 bytes of padding and
    // length make 71, so the padding spills into a second block, and 80 characters fill one block
    // before the padding starts.
    for (const auto& c : cases) EXPECT_EQ(DigestText(Bytes(c.input)), c.digest) << c.input;
}

TEST(FileFingerprint, ReadsFilesOfEveryKind) {
    testsupport::ScratchFolder dir(L"fingerprint");
    EXPECT_EQ(FileFingerprint(dir.Write(L"one.bin", std::string("a"))), "0CC175B9C0F1B6A831C399E269772661");
    EXPECT_EQ(FileFingerprint(dir.Write(L"empty.bin", std::string())), kEmptyDigest);
    EXPECT_EQ(FileFingerprint(dir / L"missing.bin"), kEmptyDigest);
    EXPECT_EQ(FileFingerprint(dir.path()), kEmptyDigest);
}

TEST(FileFingerprint, ReadsAFileHeldOpenForWritingWithSharing) {
    testsupport::ScratchFolder dir(L"shared-open");
    const std::wstring path = dir.Write(L"held.txt", std::string("abc"));
    // The writer holds write access, so a reader gets in only if its own open also shares writing;
    // an open with FILE_SHARE_READ alone would fail here with a sharing violation.
    suite::UniqueHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
    EXPECT_EQ(FileFingerprint(path), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_TRUE(suite::CompleteFileFingerprint(path).has_value());
}

TEST(FileFingerprint, MatchesAnIndependentMd5OfSeveralMegabytes) {
    // The same generator fed to md5sum gave this digest.
    std::vector<uint8_t> content(3 * 1024 * 1024 + 17);
    uint32_t x = 12345;
    // The fixed seed and the wrap of uint32_t modulo 2^32 give the same bytes on each run. The
    // first step makes x 3554416254, whose top byte is 0xD3. The size, 3145745, leaves 17 bytes
    // after the last full 64-byte block.
    for (auto& b : content) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    testsupport::ScratchFolder dir(L"large");
    EXPECT_EQ(FileFingerprint(dir.Write(L"large.bin", content)), "EA7CB6120C3F1AA4F5A073A437501204");
}

TEST(CompleteFileFingerprint, RefusesWhatCouldNotBeRead) {
    testsupport::ScratchFolder dir(L"complete");
    EXPECT_FALSE(suite::CompleteFileFingerprint(dir / L"missing.bin").has_value());
    EXPECT_FALSE(suite::CompleteFileFingerprint(dir.path()).has_value());
    const std::wstring locked = dir.Write(L"locked.bin", std::string("abc"));
    // Share mode 0 makes every other open of the file fail while this handle lives, even from the
    // same process, so the file exists but can't be read.
    suite::UniqueHandle exclusive(
        CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(exclusive);
    EXPECT_FALSE(suite::CompleteFileFingerprint(locked).has_value());
    EXPECT_EQ(FileFingerprint(locked), kEmptyDigest);
}

TEST(WriteWholeFile, ReplacesTheFileWithExactlyTheBytes) {
    testsupport::ScratchFolder dir(L"write-whole");
    const std::wstring path = dir.Write(L"old.bin", std::string("a longer earlier content"));
    // The old content has 24 bytes and the new one 4, so a write that didn't truncate would leave
    // 20 old bytes behind. The leading 0 catches code that treats the data as a terminated string.
    const std::vector<uint8_t> bytes{0, 1, 2, 0xFF};
    ASSERT_TRUE(suite::WriteWholeFile(path, bytes));
    EXPECT_EQ(suite::ReadWholeFile(path), bytes);
    ASSERT_TRUE(suite::WriteWholeFile(path, {}));
    // An empty result from ReadWholeFile could also come from a failed read, so `complete` first
    // shows that the file was there and was read to its end.
    EXPECT_TRUE(suite::ReadFileContent(path).complete);
    EXPECT_TRUE(suite::ReadWholeFile(path).empty());
    EXPECT_FALSE(suite::WriteWholeFile(dir / L"no-such-folder\\x.bin", bytes));
}

}  // namespace

namespace {

// The runner starts every test program from C:\suite.
TEST(OwnProgram, IsTheFileThatRuns) {
    EXPECT_EQ(suite::OwnProgramFolder(), L"C:\\suite");
    const std::wstring path = suite::OwnProgramPath();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(path.rfind(L"C:\\suite\\", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), L".exe");
}

// Every Windows test relies on this: only the prefix's C: and the test drive
// D: exist, so no test can reach the machine's own files.
TEST(TestPrefix, MapsOnlyItsOwnDrives) {
    // Bit 0 stands for A:, so C: is bit 2, D: bit 3 and Z: bit 25.
    const DWORD drives = GetLogicalDrives();
    EXPECT_TRUE(drives & (1u << ('C' - 'A')));
    EXPECT_TRUE(drives & (1u << ('D' - 'A')));
    EXPECT_FALSE(drives & (1u << ('Z' - 'A')));
}

}  // namespace

namespace {

// The windows ask for Tahoma and show Vietnamese letters; the prefix must
// give them a Tahoma that has those glyphs.
TEST(TestPrefix, TahomaHasVietnameseLetters) {
    const suite::WindowDC dc;
    ASSERT_TRUE(dc);
    const suite::GdiObject font = suite::MakeFont(L"Tahoma", 825, FW_NORMAL, 96);
    // Declared after the DC and the font, so it is destroyed before both: GDI can't delete a font
    // that is still selected into a DC.
    const suite::SelectedObject selected(dc.get(), font.get());
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc.get(), LF_FACESIZE, face);
    WORD glyphs[3] = {};
    const wchar_t letters[] = L"\x1EC7\x01B0\x0111";  // ệ ư đ
    // The flag makes a missing letter come back as 0xFFFF; without it the font's default glyph
    // would be returned and the gap would go unseen. The count of 3 leaves out the terminating
    // null.
    const DWORD got = GetGlyphIndicesW(dc.get(), letters, 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    ASSERT_EQ(got, 3u);
    for (WORD g : glyphs) EXPECT_NE(g, 0xFFFF) << "face " << suite::ToAnsi(face);
}

}  // namespace
