// The disk phase on the test drive: copies of a sample planted in a tree,
// walked through a host that records what the window would see.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cleaner/scan/disk_scan.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "engine_test_support.h"
#include "ui_test_support.h"

namespace {

using enginetest::Content;
using enginetest::MatcherOf;

const std::vector<std::wstring> kTestDrive = {L"D:\\"};

// Made by the test runner (see CMakeLists.txt): D:\linked\self, a link to
// its own folder, and D:\linked\alias, a link to this folder beside it.
const wchar_t kLinkedReal[] = L"D:\\linked\\real";
// A second test drive, for walks over two drives, and one without its
// medium.
const wchar_t kSecondDrive[] = L"E:\\";
const wchar_t kUnreadyDrive[] = L"F:\\";

// Records the walk and what it found; can press Stop after some files or
// close the program at some turn of events.
class RecordingHost : public purgex::FindingRecorder {
public:
    size_t stopAfterShown = SIZE_MAX;
    size_t closeAtPump = SIZE_MAX;  // 1-based: this turn answers false

    std::vector<std::wstring> shown;
    size_t pumps = 0;
    size_t pumpsAfterStop = 0;
    mutable size_t callsAfterClose = 0;
    bool errorBoxesOffThroughout = true;

    void ShowItem(const std::wstring& path) override {
        if (closed_) ++callsAfterClose;
        shown.push_back(path);
    }
    bool StopRequested() const override {
        if (closed_) ++callsAfterClose;
        return shown.size() >= stopAfterShown;
    }
    bool PumpEvents() override {
        if (closed_) ++callsAfterClose;
        if (!(GetThreadErrorMode() & SEM_FAILCRITICALERRORS)) errorBoxesOffThroughout = false;
        ++pumps;
        if (shown.size() >= stopAfterShown) ++pumpsAfterStop;
        if (pumps == closeAtPump) closed_ = true;
        return !closed_;
    }

private:
    bool closed_ = false;
};

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::wstring& t) { return t.find(part) != std::wstring::npos; });
}

class DiskScan : public ::testing::Test {
protected:
    std::wstring Copy(const std::wstring& relative, DWORD attributes = 0) {
        const std::wstring path = dir_.Write(relative, virus_);
        if (attributes) SetFileAttributesW(path.c_str(), attributes);
        return path;
    }
    std::vector<std::wstring> Walk(const std::vector<std::wstring>& extensions, RecordingHost& observer,
                                   const std::vector<std::wstring>& drives = kTestDrive) {
        purgex::SearchDrives(drives, extensions, matcher_, observer);
        return enginetest::PathsOf(observer.findings.files);
    }

    testsupport::ScratchFolder dir_{L"disk"};
    std::vector<uint8_t> virus_ = Content("disk-virus", 777);
    // The sample's own extension does not matter here: the walk is given
    // its extensions.
    purgex::SampleMatcher matcher_ = MatcherOf({dir_.Write(L"sample.bin", virus_)});
};

TEST_F(DiskScan, FindsHiddenAndSystemCopiesDepthFirstButNotUnderDotFolders) {
    // One copy per folder along a chain: the order is the walk's, files of a
    // folder before its subfolders whatever their names.
    const std::vector<std::wstring> expected = {
        Copy(L"z-top.vxq"),
        Copy(L"a\\hidden.vxq", FILE_ATTRIBUTE_HIDDEN),
        Copy(L"a\\B\\SYSTEM.VXQ", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN),
        Copy(L"a\\B\\hid\\deep.vxq"),
    };
    SetFileAttributesW((dir_ / L"a\\B\\hid").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    Copy(L".cache\\copy.vxq");
    Copy(L"a\\.git\\objects\\copy.vxq");
    Copy(L"a\\copy.txt");
    auto other = virus_;
    other[0] ^= 1;
    const std::wstring different = dir_.Write(L"a\\B\\different.vxq", other);

    RecordingHost observer;
    EXPECT_EQ(Walk({L"VXQ"}, observer), expected);
    EXPECT_TRUE(Contains(observer.shown, different));
    EXPECT_FALSE(Contains(observer.shown, L"\\."));
    EXPECT_FALSE(Contains(observer.shown, L".txt"));
}

TEST_F(DiskScan, EachExtensionWalksTheDrivesInListOrder) {
    const std::wstring q = Copy(L"one\\a.vxq");
    const std::wstring w = Copy(L"two\\b.vxw");
    RecordingHost observer;
    EXPECT_EQ(Walk({L"VXW", L"VXQ"}, observer), (std::vector<std::wstring>{w, q}));
    EXPECT_EQ(observer.shown, (std::vector<std::wstring>{w, q}));

    // The same extension twice walks twice; the copy is listed twice.
    RecordingHost again;
    EXPECT_EQ(Walk({L"VXQ", L"VXQ"}, again), (std::vector<std::wstring>{q, q}));
}

TEST_F(DiskScan, AnEmptyExtensionFindsFilesWithoutOneAndAPathWithoutADotNothing) {
    const std::wstring bare = Copy(L"noext\\VIRUS");
    Copy(L"noext\\virus.vxq");
    // "*.": the platform matches names without a dot (Wine matches every
    // name here); either way the copy without an extension is found.
    RecordingHost observer;
    const auto found = Walk({L""}, observer);
    EXPECT_TRUE(std::find(found.begin(), found.end(), bare) != found.end());

    // A sample path with no dot gives its whole text as the extension.
    RecordingHost whole;
    EXPECT_TRUE(Walk({L"D:\\SCRATCH\\VIRUS"}, whole).empty());
    EXPECT_TRUE(whole.shown.empty());
}

TEST_F(DiskScan, ExaminesExactlyWhatThePlatformsSearchForThePatternGives) {
    // Long, short, doubled, upper-case and foreign names; the short name of
    // "longname.vxqextra" ends in ".VXQ" too.
    const wchar_t* names[] = {L"a.vxq",      L"B.VXQ", L"c.vxqq",        L"d.vxq.txt",
                              L"e.x.vxq",    L".vxq",  L"\u00f1ame.vxq", L"longname.vxqextra",
                              L"x.vx\u0131", L"vxq",   L"f.Vxq"};
    for (const wchar_t* name : names) dir_.Write(std::wstring(L"names\\") + name, std::string("other"));
    CreateDirectoryW((dir_ / L"names\\folder.vxq").c_str(), nullptr);

    std::vector<std::wstring> expected;
    const auto found = suite::FindEntries(dir_ / L"names\\*.vxq");
    ASSERT_FALSE(found.empty());
    for (const auto& entry : found)
        if (!entry.folder()) expected.push_back(dir_ / (L"names\\" + entry.name));

    for (const wchar_t* extension : {L"VXQ", L"vxq"}) {
        RecordingHost observer;
        Walk({extension}, observer);
        EXPECT_EQ(observer.shown, expected) << extension;
    }
}

TEST_F(DiskScan, StopEndsTheExaminationButTheWalkCompletes) {
    std::vector<std::wstring> copies;
    for (const wchar_t* name :
         {L"f1\\c.vxq", L"f1\\f2\\c.vxq", L"f1\\f2\\f3\\c.vxq", L"f1\\f2\\f3\\f4\\c.vxq"})
        copies.push_back(Copy(name));
    RecordingHost observer;
    observer.stopAfterShown = 2;
    const auto found = Walk({L"VXQ", L"VXW"}, observer);
    EXPECT_EQ(observer.shown, (std::vector<std::wstring>{copies[0], copies[1]}));
    EXPECT_EQ(found, observer.shown);  // the second file was examined before Stop was seen
    // The remaining folders and the second extension's walk still ran.
    EXPECT_GE(observer.pumpsAfterStop, 4u);
}

TEST_F(DiskScan, ClosingTheProgramAbandonsTheWalkAtOnce) {
    for (const wchar_t* name : {L"x\\c.vxq", L"x\\y\\c.vxq", L"x\\y\\z\\c.vxq"}) Copy(name);
    RecordingHost full;
    const auto all = Walk({L"VXQ", L"VXW"}, full);
    ASSERT_EQ(all.size(), 3u);
    // Closing at every pump of the full walk in turn: nothing is asked of the
    // observer afterwards, and only what was found before is listed.
    for (size_t at = 1; at <= full.pumps; ++at) {
        RecordingHost observer;
        observer.closeAtPump = at;
        const auto found = Walk({L"VXQ", L"VXW"}, observer);
        EXPECT_EQ(observer.callsAfterClose, 0u) << at;
        EXPECT_EQ(observer.pumps, at);
        EXPECT_LE(found.size(), observer.shown.size()) << at;
        EXPECT_TRUE(std::equal(found.begin(), found.end(), all.begin())) << at;
    }
}

TEST_F(DiskScan, EventsRunAfterEveryFolderWhetherItHoldsAMatchOrNot) {
    // Folders with other files and none at all, nothing of the extension.
    constexpr int kFolders = 40;
    for (int i = 0; i < kFolders; ++i) dir_.Write(L"plain\\f" + std::to_wstring(i) + L"\\note.txt", "note");
    const DWORD before = GetThreadErrorMode();
    RecordingHost observer;
    EXPECT_TRUE(Walk({L"VXQ"}, observer).empty());
    EXPECT_TRUE(observer.shown.empty());
    EXPECT_GE(observer.pumps, static_cast<size_t>(kFolders));

    // Closing anywhere among them ends the walk there.
    for (size_t at : {size_t{3}, observer.pumps / 2, observer.pumps - 1}) {
        RecordingHost closing;
        closing.closeAtPump = at;
        Walk({L"VXQ", L"VXW"}, closing);
        EXPECT_EQ(closing.pumps, at);
        EXPECT_EQ(closing.callsAfterClose, 0u);
    }

    // The system's critical-error boxes ("no disk in the drive") stay off for
    // the whole walk, and are as they were afterwards.
    EXPECT_TRUE(observer.errorBoxesOffThroughout);
    EXPECT_EQ(GetThreadErrorMode(), before);
}

TEST_F(DiskScan, LinksToFoldersAreNeverEnteredAndWhatTheyLeadToIsFoundAtItsPlace) {
    CreateDirectoryW(kLinkedReal, nullptr);
    for (const wchar_t* link : {L"D:\\linked\\self", L"D:\\linked\\alias"}) {
        const DWORD attributes = GetFileAttributesW(link);
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the test runner makes this link";
        ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    const std::wstring copy = std::wstring(kLinkedReal) + L"\\copy.vxq";
    ASSERT_TRUE(CopyFileW(dir_.Write(L"linked-copy.vxz", virus_).c_str(), copy.c_str(), FALSE));

    RecordingHost observer;
    const auto found = Walk({L"VXQ"}, observer);
    testsupport::RemoveTree(kLinkedReal);
    EXPECT_EQ(found, std::vector<std::wstring>{copy});
    EXPECT_EQ(observer.shown, std::vector<std::wstring>{copy});
}

// A drive without its medium gives nothing (and, with the critical-error
// boxes off, no box asking for a disk).
TEST_F(DiskScan, DrivesAreTheOuterLoopAndExtensionsTheInner) {
    const std::wstring onD[] = {Copy(L"drives\\d.vxq"), Copy(L"drives\\d.vxw")};
    const std::wstring onE[] = {std::wstring(kSecondDrive) + L"e.vxq", std::wstring(kSecondDrive) + L"e.vxw"};
    for (const auto& path : onE) ASSERT_TRUE(CopyFileW(onD[0].c_str(), path.c_str(), FALSE)) << "no drive E:";

    RecordingHost observer;
    const auto found = Walk({L"VXW", L"VXQ"}, observer, {kSecondDrive, kUnreadyDrive, L"D:\\"});
    for (const auto& path : onE) DeleteFileW(path.c_str());
    const std::vector<std::wstring> expected = {onE[1], onE[0], onD[1], onD[0]};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(observer.shown, expected);
    // Its root is the one folder that could not be listed, once for both
    // walks of it.
    EXPECT_EQ(observer.gaps.unlistedCount, 1u);
    EXPECT_EQ(observer.gaps.firstUnlisted, kUnreadyDrive);
}

TEST_F(DiskScan, ACandidateThatCannotBeReadIsToldAndNotFound) {
    const std::wstring held = Copy(L"held\\copy.vxq");
    const std::wstring copy = Copy(L"held\\readable.vxq");
    dir_.Write(L"held\\other size.vxq", std::string("other"));
    RecordingHost observer;
    std::vector<std::wstring> found;
    {
        // Open without sharing reading, as some programs hold their files.
        suite::UniqueHandle holder(
            CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        found = Walk({L"VXQ"}, observer);
    }
    EXPECT_EQ(found, std::vector<std::wstring>{copy});
    EXPECT_EQ(observer.gaps.unread, std::vector<std::wstring>{held});
    EXPECT_EQ(observer.gaps.unlistedCount, 0u);
}

TEST_F(DiskScan, DriveEntriesNameEveryDriveAndDriveAIsNeverWalked) {
    const auto drives = suite::DriveEntries();
    ASSERT_FALSE(drives.empty());
    for (const auto& d : drives) EXPECT_TRUE(d.size() >= 2 && d[1] == L':') << d;
    EXPECT_TRUE(std::find(drives.begin(), drives.end(), L"C:\\") != drives.end());
    EXPECT_TRUE(std::find(drives.begin(), drives.end(), L"D:\\") != drives.end());

    // A: made to show a folder of the test drive, if the platform allows.
    const std::wstring floppy = dir_ / L"floppy";
    const std::wstring onD = Copy(L"floppy\\copy.vxa");
    const bool mapped = DefineDosDeviceW(0, L"A:", floppy.c_str()) &&
                        GetFileAttributesW(L"A:\\copy.vxa") != INVALID_FILE_ATTRIBUTES;
    std::vector<std::wstring> withA = suite::DriveEntries();
    if (!mapped) withA.insert(withA.begin(), L"a:\\");

    RecordingHost observer;
    EXPECT_EQ(Walk({L"VXA"}, observer, withA), (std::vector<std::wstring>{onD}));
    EXPECT_FALSE(Contains(observer.shown, L"A:\\"));
    if (mapped) DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"A:", nullptr);
    if (!mapped) std::printf("note: A: could not be mapped here; only the entry was given\n");
}

}  // namespace
