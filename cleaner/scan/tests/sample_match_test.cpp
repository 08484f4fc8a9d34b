// The sample match: a file is a copy of a sample only when all of its content
// was read and equals a sample that was itself read completely.
#include <windows.h>

#include <gtest/gtest.h>

#include "cleaner/scan/sample_match.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "engine_test_support.h"
#include "ui_test_support.h"

namespace {

using enginetest::Content;
using enginetest::MatcherOf;
using purgex::Sample;
using purgex::SampleMatcher;
using purgex::TakeSample;

constexpr char kEmptyDigest[] = "D41D8CD98F00B204E9800998ECF8427E";

// Opens the file with no sharing at all, so nobody else can read it.
suite::UniqueHandle LockExclusively(const std::wstring& path) {
    return suite::UniqueHandle(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(TakeSample, ReadsSizeFingerprintAndWhetherTheContentWasRead) {
    testsupport::ScratchFolder dir(L"take-sample");
    const std::wstring path = dir.Write(L"virus.exe", std::string("abc"));
    const Sample sample = TakeSample(path);
    EXPECT_EQ(sample.path, path);
    EXPECT_EQ(sample.fingerprint, "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(sample.size, 3u);
    EXPECT_TRUE(sample.contentRead);

    const Sample missing = TakeSample(dir / L"missing.exe");
    EXPECT_EQ(missing.fingerprint, kEmptyDigest);  // as the sample list shows it
    EXPECT_FALSE(missing.contentRead);

    auto lock = LockExclusively(path);
    ASSERT_TRUE(lock);
    const Sample locked = TakeSample(path);
    EXPECT_EQ(locked.fingerprint, kEmptyDigest);
    EXPECT_EQ(locked.size, 3u);
    EXPECT_FALSE(locked.contentRead);
}

TEST(CheckFile, FindsEqualContentUnderAnyNameAndNothingElse) {
    testsupport::ScratchFolder dir(L"check-file");
    const auto virus = Content("virus-one", 4000);
    const SampleMatcher matcher = MatcherOf({dir.Write(L"samples\\virus.exe", virus)});

    auto sameSizeOther = virus;
    sameSizeOther[100] ^= 1;
    auto longer = virus;
    longer.push_back('x');
    const struct {
        const wchar_t* name;
        std::vector<uint8_t> bytes;
        bool match;
    } cases[] = {
        {L"copy.exe", virus, true},
        {L"other name.dat", virus, true},
        {L"noext", virus, true},
        {L"changed.exe", sameSizeOther, false},
        {L"longer.exe", longer, false},
        {L"prefix.exe", std::vector<uint8_t>(virus.begin(), virus.begin() + 100), false},
        {L"empty.exe", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(matcher.CheckFile(dir.Write(c.name, c.bytes)), c.match) << c.name;

    EXPECT_FALSE(matcher.CheckFile(dir / L"missing.exe"));
    EXPECT_FALSE(matcher.CheckFile(dir / L"samples"));  // a folder
    EXPECT_FALSE(SampleMatcher({}).CheckFile(dir / L"copy.exe"));
}

TEST(CheckFile, ContentThatWasNotReadNeverMatches) {
    testsupport::ScratchFolder dir(L"unread");
    const auto virus = Content("virus-two", 3000);
    const std::wstring samplePath = dir.Write(L"virus.exe", virus);
    const std::wstring copy = dir.Write(L"copy.exe", virus);
    const std::wstring empty = dir.Write(L"empty.exe", std::vector<uint8_t>{});

    // A locked candidate: its content is unknown, so it is no copy.
    {
        const SampleMatcher matcher = MatcherOf({samplePath});
        auto lock = LockExclusively(copy);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(matcher.CheckFile(copy));
    }
    // A sample that was locked when it was added carries the digest of
    // nothing: neither copies nor empty or unreadable files match it.
    {
        auto lock = LockExclusively(samplePath);
        ASSERT_TRUE(lock);
        const SampleMatcher matcher = MatcherOf({samplePath});
        lock.reset();
        EXPECT_FALSE(matcher.CheckFile(copy));
        EXPECT_FALSE(matcher.CheckFile(empty));
        EXPECT_FALSE(matcher.CheckFile(samplePath));
    }
    // Forged or degraded samples: an empty fingerprint (no digest was
    // available), an empty sample, a sample marked unread.
    const std::string digest = suite::DigestText(virus);
    const struct {
        const char* what;
        Sample sample;
        std::wstring candidate;
    } cases[] = {
        {"empty fingerprint", {samplePath, "", virus.size(), true}, copy},
        {"empty sample", {empty, kEmptyDigest, 0, true}, empty},
        {"unread sample", {samplePath, digest, virus.size(), false}, copy},
        {"size that disagrees", {samplePath, digest, virus.size() + 1, true}, copy},
    };
    for (const auto& c : cases) EXPECT_FALSE(SampleMatcher({c.sample}).CheckFile(c.candidate)) << c.what;
    EXPECT_TRUE(SampleMatcher({{samplePath, digest, virus.size(), true}}).CheckFile(copy));
}

TEST(CheckFile, OnlySizesOfReadableSamplesUpToTheCandidateLimitCanMatch) {
    testsupport::ScratchFolder dir(L"sizes");
    const std::wstring small = dir.Write(L"small.exe", Content("s", 10));
    const std::wstring atLimit = dir.Write(L"limit.exe", Content("limit", purgex::kMaxCandidateSize));
    const std::wstring big = dir.Write(L"big.exe", Content("big", purgex::kMaxCandidateSize + 1));
    const SampleMatcher matcher = MatcherOf({small, atLimit, big, dir / L"missing.exe"});

    EXPECT_TRUE(matcher.SizeCanMatch(10));
    EXPECT_TRUE(matcher.SizeCanMatch(purgex::kMaxCandidateSize));
    EXPECT_FALSE(matcher.SizeCanMatch(purgex::kMaxCandidateSize + 1));
    EXPECT_FALSE(matcher.SizeCanMatch(0));
    EXPECT_FALSE(matcher.SizeCanMatch(11));

    EXPECT_TRUE(matcher.CheckFile(dir.Write(L"copy-limit.exe", Content("limit", purgex::kMaxCandidateSize))));
    // Larger candidates are never read, so a sample of that size is never found.
    EXPECT_FALSE(
        matcher.CheckFile(dir.Write(L"copy-big.exe", Content("big", purgex::kMaxCandidateSize + 1))));
    EXPECT_FALSE(matcher.CheckFile(big));
}

}  // namespace
