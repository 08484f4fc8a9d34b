// The lock without its window: every outcome of the original-file choices,
// Stop, each refusal and failure with nothing lost, and Unicode paths. Every
// locked file is read back and restored with the core.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <set>

#include "common/file_find.h"
#include "common/handles.h"
#include "locked_file_check.h"
#include "locker/lock_operation.h"
#include "ui_test_support.h"

namespace {

using sealdex::LockResult;
using sealdex::OriginalFile;

// A stand-in for the window: the choices it answers, and what it was told.
class TestHost : public sealdex::LockHost {
public:
    // Delete is the default, so a test that leaves the host as it is expects the original gone and
    // the locked file alone in its folder.
    OriginalFile choice = OriginalFile::Delete;
    bool answerDelete = false;
    // A negative value turns the count off. With 3, Stop is reported from the third event turn on;
    // with 0 it would be up before the first.
    int stopAfterEvents = -1;        // raise Stop at this many event turns
    std::function<bool()> stopWhen;  // or once this holds
    std::function<bool()> failWhen;  // an event turn throws out of memory once this holds
    // The tests read both counts afterwards: events grows by one for each turn of the event loop,
    // asked by one for each question about deleting the original.
    int events = 0, asked = 0;
    // Kept in the order of the calls, so {true, false} means that Stop was offered once and then
    // withdrawn, and an empty list that it was never touched.
    std::vector<bool> stopEnabled;
    std::vector<int> progress;

    suite::WorkHost& Work() override { return work_; }
    void SetStopEnabled(bool enabled) override { stopEnabled.push_back(enabled); }
    OriginalFile OriginalFileChoice() override { return choice; }
    bool AskDeleteOriginal() override {
        ++asked;
        return answerDelete;
    }

private:
    // The long work's side: counts the event turns, raises Stop, throws.
    class Events : public suite::WorkHost {
    public:
        explicit Events(TestHost& host) : host_(host) {}
        // Worked out afresh at each call. The count only grows, so that Stop stays up once
        // reached; stopWhen could fall back to false if its condition passed.
        bool StopRequested() const override {
            return (host_.stopAfterEvents >= 0 && host_.events >= host_.stopAfterEvents) ||
                   (host_.stopWhen && host_.stopWhen());
        }
        void SetProgress(int percent) override { host_.progress.push_back(percent); }
        bool PumpEvents() override {
            // Counted before failWhen is asked, so the turn that throws is in the total too.
            ++host_.events;
            if (host_.failWhen && host_.failWhen()) throw std::bad_alloc();
            return true;
        }

    private:
        TestHost& host_;
    };
    // Events keeps just a reference while the host is still being built and reads it later, so
    // handing over *this here is sound. A copied host would have a work_ that still refers to the
    // first one, which is why the tests pass their host by reference.
    Events work_{*this};
};

// A stub in outline: 4096 bytes, an MZ head, filler and a last byte of 0. It is never run. Restore
// compares all of it but the last byte with the head of the locked file, so a change to any
// earlier byte fails the test.
const std::vector<uint8_t> kStub = [] {
    std::vector<uint8_t> stub(4096, 0x90);
    stub[0] = 'M';
    stub[1] = 'Z';
    stub.back() = 0;
    return stub;
}();

// The same size gives the same bytes on every run, so that a test can compare without a stored
// sample. Bytes 0, 7, 14 and so on come from the generator and the rest from the text, which mixes
// data that compresses poorly with data that compresses well. Content(1) is the single byte 0xD3,
// the top byte of the first x, and byte 8 is the 's' of "ipsum".
std::vector<uint8_t> Content(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same in every
        // build.
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(i % 7 == 0 ? x >> 24 : "lorem ipsum "[i % 12]);
    }
    return bytes;
}

// The whole folder as a set: the order of the names does not matter, and a comparison with the
// expected names also catches a temporary file left behind.
std::set<std::wstring> Listing(const std::wstring& folder) {
    const std::vector<std::wstring> names = testsupport::NamesIn(folder);
    return {names.begin(), names.end()};
}

// A request that locks as it stands, apart from strong, which is left at its own default. Tests
// change single fields on the result.
sealdex::LockRequest Request(const std::wstring& path, bool encipher = true) {
    sealdex::LockRequest request;
    request.path = path;
    request.password = L"s3cret-Pass";
    request.hint = L"the usual";
    request.encipher = encipher;
    request.stub = kStub;
    return request;
}

TEST(Lock, OutcomeOfEveryOriginalFileChoice) {
    struct Case {
        const char* name;
        bool encipher;
        OriginalFile choice;
        bool answerDelete;
        // The exact content of the folder afterwards, so a file too many fails the case just as a
        // missing one does.
        std::set<std::wstring> files;
        int asked;
    };
    // The answer counts only where the choice is Ask: "ask: no" leaves a.txt.exe and a.txt.bak
    // after one question, while "delete" asks nothing although answerDelete is false. In the
    // stored row Keep is chosen and still no a.txt.bak is expected.
    const Case cases[] = {
        {"encipher, delete", true, OriginalFile::Delete, false, {L"a.txt.exe"}, 0},
        {"encipher, keep", true, OriginalFile::Keep, false, {L"a.txt.exe", L"a.txt.bak"}, 0},
        {"encipher, ask: yes", true, OriginalFile::Ask, true, {L"a.txt.exe"}, 1},
        {"encipher, ask: no", true, OriginalFile::Ask, false, {L"a.txt.exe", L"a.txt.bak"}, 1},
        {"store, choice unused", false, OriginalFile::Keep, false, {L"a.txt.exe"}, 0},
    };
    const std::vector<uint8_t> original = Content(60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because an a.txt.exe left by the case before would make the
        // next lock refuse.
        testsupport::ScratchFolder scratch(L"lock_outcome");
        const std::wstring path = scratch.Write(L"a.txt", original);
        TestHost host;
        host.choice = c.choice;
        host.answerDelete = c.answerDelete;

        const auto outcome = sealdex::LockSelectedFile(Request(path, c.encipher), host);
        // An ASSERT, since the checks below read a file that exists only after success. It leaves
        // the whole test, so the cases after a failed one do not run.
        ASSERT_EQ(outcome.result, LockResult::Locked) << suite::ToAnsi(outcome.message);
        EXPECT_EQ(Listing(scratch.path()), c.files);
        EXPECT_EQ(outcome.lockedPath, path + L".exe");
        EXPECT_EQ(host.asked, c.asked);
        // Stop is offered for the enciphering only.
        const std::vector<bool> stopOffered =
            c.encipher ? std::vector<bool>{true, false} : std::vector<bool>{};
        EXPECT_EQ(host.stopEnabled, stopOffered);
        if (c.files.count(L"a.txt.bak")) {
            EXPECT_EQ(testsupport::ReadAll(path + L".bak"), original);
        }

        // The original is compared with what the locked file gives back, not just with its size or
        // name: in the cases without a backup this is the only copy left.
        const auto restored = locktest::Restore(path + L".exe", L"s3cret-Pass", kStub);
        EXPECT_EQ(restored.enciphered, c.encipher);
        EXPECT_EQ(restored.fileName, "a.txt");
        EXPECT_EQ(restored.hint, "the usual");
        EXPECT_TRUE(restored.content == original);
    }
}

// The hint takes part in the key. Storing one text and making the key from another would give a
// file that cannot be opened, so both the stored hint and the decoded content are checked.
TEST(Lock, EmptyHintIsStoredAndKeyedAsNoHint) {
    testsupport::ScratchFolder scratch(L"lock_hint");
    const std::vector<uint8_t> original = Content(3000);
    const std::wstring path = scratch.Write(L"notes.doc", original);
    auto request = Request(path);
    request.hint.clear();
    TestHost host;
    ASSERT_EQ(sealdex::LockSelectedFile(request, host).result, LockResult::Locked);
    const auto restored = locktest::Restore(path + L".exe", L"s3cret-Pass", kStub);
    EXPECT_EQ(restored.hint, "No hint!");
    EXPECT_TRUE(restored.content == original);  // decoded with the key made from "No hint!"
}

TEST(Lock, UnicodeFolderAndReadOnlyOriginal) {
    testsupport::ScratchFolder scratch(L"lock_unicode");
    const std::vector<uint8_t> original = Content(20000);
    // Just the folder has letters beyond the code page. The file's own name stays plain, because a
    // name outside the code page is refused, as the refusal test shows.
    const std::wstring path =
        scratch.Write(L"Th\u01B0 m\u1EE5c \u0111\u00E3 kh\u00F3a\\report.pdf", original);
    // DeleteFileW fails with access denied on a read-only file, so the lock must deal with the
    // attribute before the original can go.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    TestHost host;
    const auto outcome = sealdex::LockSelectedFile(Request(path), host);
    ASSERT_EQ(outcome.result, LockResult::Locked) << suite::ToAnsi(outcome.message);
    EXPECT_FALSE(suite::FileExists(path));
    EXPECT_TRUE(locktest::Restore(path + L".exe", L"s3cret-Pass", kStub).content == original);
}

// Stop while the file is compressed, and while it is enciphered into the
// locked file and read back on the second thread.
TEST(Lock, StopDuringTheEncipheringChangesNothing) {
    for (const bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "while writing" : "while compressing");
        testsupport::ScratchFolder scratch(L"lock_stop");
        const std::vector<uint8_t> original = Content(200000);
        const std::wstring path = scratch.Write(L"a.txt", original);
        TestHost host;
        // The locked file is built under the name with .kvr added, so its appearance shows that
        // writing has begun, however many event turns the compression took. The other case needs
        // no file and simply counts three turns.
        if (writing)
            host.stopWhen = [&path] { return suite::FileExists(path + L".kvr"); };
        else
            host.stopAfterEvents = 3;
        const auto outcome = sealdex::LockSelectedFile(Request(path), host);
        EXPECT_EQ(outcome.result, LockResult::Stopped);
        // The exact listing shows that neither the .kvr file nor a finished .exe outlives the
        // Stop.
        EXPECT_EQ(Listing(scratch.path()), std::set<std::wstring>{L"a.txt"});
        EXPECT_EQ(testsupport::ReadAll(path), original);
        EXPECT_EQ(host.stopEnabled, (std::vector<bool>{true, false}));
    }
}

// Each input that cannot be locked is refused before anything is written.
TEST(Lock, RefusalsLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        std::wstring file;
        std::vector<uint8_t> content;
        std::wstring password;
        std::wstring hint;
        OriginalFile choice;
        std::wstring present;  // a file already beside it
        bool heldOpen;
        // A part of the message that must appear. For a taken name it is that name, so the user
        // learns which file is in the way.
        const wchar_t* says;
        // Defaults for the common case, enciphered and not strong, so that only the rows that
        // differ need to spell them out.
        bool encipher = true, strong = false;
    };
    const std::vector<uint8_t> some = Content(5000);
    const wchar_t* hint = L"the usual";
    // The row for the backup name needs Keep, the choice that makes a.txt.bak. The temporary name
    // is tried in all three modes, stored, enciphered and strong, as each of them must leave a
    // file of that name alone.
    const Case cases[] = {
        {"empty file", L"a.txt", {}, L"s3cret", hint, OriginalFile::Delete, L"", false, L"empty"},
        {"name outside the code page", L"t\u1EC7p.txt", some, L"s3cret", hint, OriginalFile::Delete, L"",
         false, L"code page"},
        {"password outside the code page", L"a.txt", some, L"m\u1EADt kh\u1EA9u", hint, OriginalFile::Delete,
         L"", false, L"code page"},
        // Not even on Vietnamese Windows: shown changed, it would mislead.
        {"hint outside the code page", L"a.txt", some, L"s3cret", L"\u65E5\u672C", OriginalFile::Delete, L"",
         false, L"hint"},
        {"locked name taken", L"a.txt", some, L"s3cret", hint, OriginalFile::Delete, L"a.txt.exe", false,
         L"a.txt.exe"},
        {"backup name taken", L"a.txt", some, L"s3cret", hint, OriginalFile::Keep, L"a.txt.bak", false,
         L"a.txt.bak"},
        {"held open by another program", L"a.txt", some, L"s3cret", hint, OriginalFile::Delete, L"", true,
         L"in use"},
        // The locked file is built under P + ".kvr", never over a file of that name.
        {"temporary name taken", L"a.txt", some, L"s3cret", hint, OriginalFile::Delete, L"a.txt.kvr", false,
         L"a.txt.kvr"},
        {"temporary name taken, stored", L"a.txt", some, L"s3cret", hint, OriginalFile::Delete, L"a.txt.kvr",
         false, L"a.txt.kvr", false},
        {"temporary name taken, strong", L"a.txt", some, L"s3cret", hint, OriginalFile::Delete, L"a.txt.kvr",
         false, L"a.txt.kvr", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchFolder scratch(L"lock_refusal");
        const std::wstring path = scratch.Write(c.file, c.content);
        if (!c.present.empty()) scratch.Write(c.present, std::string("theirs"));
        // Taken after the file beside it is written, so that "theirs" belongs to the state that
        // must come back unchanged.
        const auto before = Listing(scratch.path());
        suite::UniqueHandle holder;
        // Sharing is for reading only: while this handle is open others can read the file, but
        // cannot open it for writing, delete it or rename it.
        if (c.heldOpen)
            holder.reset(
                CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));

        auto request = Request(path, c.encipher);
        request.strong = c.strong;
        request.password = c.password;
        request.hint = c.hint;
        TestHost host;
        host.choice = c.choice;
        const auto outcome = sealdex::LockSelectedFile(request, host);
        // Closed before the checks, so that the file is read back without this handle in the way.
        holder.reset();
        EXPECT_EQ(outcome.result, LockResult::Refused);
        EXPECT_NE(outcome.message.find(c.says), std::wstring::npos) << suite::ToAnsi(outcome.message);
        EXPECT_EQ(Listing(scratch.path()), before);
        EXPECT_EQ(testsupport::ReadAll(path), c.content);
        if (!c.present.empty()) {
            // Six bytes is the length of "theirs": the file that was there first was neither
            // emptied nor replaced by a locked one.
            EXPECT_EQ(testsupport::ReadAll(scratch / c.present).size(), 6u);
        }
    }
}

// Failures while the locked file is written or read back: the half-made file
// goes, the original stays.
unsigned long FullDisk(uint8_t*, size_t) {
    // What a write probe returns is taken as a Windows error code, with 0 for success.
    // ERROR_DISK_FULL is 112, the number the "disk full" case looks for in the message.
    return ERROR_DISK_FULL;
}
unsigned long BadSector(uint8_t* block, size_t size) {
    // One flipped bit in the middle of the block, with success reported, so the write itself shows
    // nothing and only reading back can tell. In a block of 4096 bytes it is byte 2048, where 0x90
    // would become 0xD0.
    block[size / 2] ^= 0x40;
    return 0;
}

// The locked file changed once it was in place, after its content was read
// back: the stub's reading of it must notice.
void ChangedInPlace(const std::wstring& path) {
    suite::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{}, middle{};
    // An ASSERT here leaves this function alone, not the test that set the probe. The test would
    // go on and then fail on a result other than Failed.
    ASSERT_TRUE(file && GetFileSizeEx(file.get(), &size));
    middle.QuadPart = size.QuadPart / 2;  // inside the content: the other entries are small
    uint8_t byte = 0;
    DWORD done = 0;
    ASSERT_TRUE(SetFilePointerEx(file.get(), middle, nullptr, FILE_BEGIN) &&
                ReadFile(file.get(), &byte, 1, &done, nullptr) && done == 1);
    byte ^= 0x40;
    // The read moved the file pointer one byte on. Without going back, the changed byte would land
    // on its neighbour.
    ASSERT_TRUE(SetFilePointerEx(file.get(), middle, nullptr, FILE_BEGIN) &&
                WriteFile(file.get(), &byte, 1, &done, nullptr) && done == 1);
}

TEST(Lock, WriteAndReadBackFailuresLoseNothing) {
    struct Case {
        const char* name;
        sealdex::WriteProbe probe;
        bool encipher;
        const wchar_t* says;
        sealdex::PlacedProbe placed = nullptr;
        bool strong = false;
    };
    // BadSector spoils the data while it is written, ChangedInPlace after the file has its final
    // name. Both are tried stored, enciphered and strong, and must end in the same message.
    const Case cases[] = {
        {"disk full", FullDisk, true, L"Error: 112 - "},
        {"damaged on the way, enciphered", BadSector, true, L"did not read back"},
        {"damaged on the way, stored", BadSector, false, L"did not read back"},
        {"damaged on the way, strong", BadSector, true, L"did not read back", nullptr, true},
        {"changed in place, enciphered", nullptr, true, L"did not read back", ChangedInPlace},
        {"changed in place, stored", nullptr, false, L"did not read back", ChangedInPlace},
        {"changed in place, strong", nullptr, true, L"did not read back", ChangedInPlace, true},
    };
    const std::vector<uint8_t> original = Content(40000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchFolder scratch(L"lock_failure");
        const std::wstring path = scratch.Write(L"a.txt", original);
        TestHost host;
        // The probes outlive this call and would reach later tests, so the former ones are kept
        // and put back. Nothing between here and the restoring may leave the loop early, which is
        // why no ASSERT stands in between.
        const auto before = sealdex::SetWriteProbe(c.probe);
        const auto placedBefore = sealdex::SetPlacedProbe(c.placed);
        sealdex::LockRequest request = Request(path, c.encipher);
        request.strong = c.strong;
        const auto outcome = sealdex::LockSelectedFile(request, host);
        sealdex::SetWriteProbe(before);
        sealdex::SetPlacedProbe(placedBefore);
        EXPECT_EQ(outcome.result, LockResult::Failed);
        EXPECT_NE(outcome.message.find(c.says), std::wstring::npos) << suite::ToAnsi(outcome.message);
        EXPECT_NE(outcome.message.find(L"original file is unchanged"), std::wstring::npos);
        EXPECT_EQ(Listing(scratch.path()), std::set<std::wstring>{L"a.txt"});
        EXPECT_EQ(testsupport::ReadAll(path), original);
    }
}

// A failure thrown at any stage (out of memory on a large file) ends the lock
// as cleanly as a reported one: nothing left beside the original, Stop
// offered no more, and the next lock of the file goes through.
unsigned long OutOfMemory(uint8_t*, size_t) {
    // Thrown rather than returned, so that the lock has to clean up while an exception passes
    // through it and not after an error code it expects.
    throw std::bad_alloc();
}

TEST(Lock, ThrownFailuresLeaveNothingBehind) {
    const std::vector<uint8_t> original = Content(120000);
    // One folder serves all the cases on purpose: a .kvr or .exe file left by one of them would
    // make the next lock refuse, and its result would not be Failed.
    testsupport::ScratchFolder scratch(L"lock_thrown");
    const std::wstring path = scratch.Write(L"a.txt", original);
    struct Case {
        const char* name;
        bool encipher;
        std::function<bool(const TestHost&)> failWhen;
        sealdex::WriteProbe probe;
    };
    // The first case throws at an event turn while Stop is on offer, the second in the middle of a
    // write. The third waits until a.txt.exe exists, so the lock must also take back a file that
    // already has its final name.
    const Case cases[] = {
        {"while enciphering", true,
         [](const TestHost& h) { return !h.stopEnabled.empty() && h.stopEnabled.back(); }, nullptr},
        {"while writing the locked file", true, nullptr, OutOfMemory},
        {"while reading back, enciphered", true,
         [&](const TestHost&) { return suite::FileExists(path + L".exe"); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        // An empty function has to stay empty. Wrapped in the lambda it would count as set, and
        // calling it would throw std::bad_function_call in place of the failure the case means.
        if (c.failWhen) host.failWhen = [&] { return c.failWhen(host); };
        const auto before = sealdex::SetWriteProbe(c.probe);
        const auto outcome = sealdex::LockSelectedFile(Request(path, c.encipher), host);
        sealdex::SetWriteProbe(before);
        EXPECT_EQ(outcome.result, LockResult::Failed);
        EXPECT_NE(outcome.message.find(L"not enough memory"), std::wstring::npos)
            << suite::ToAnsi(outcome.message);
        EXPECT_NE(outcome.message.find(L"original file is unchanged"), std::wstring::npos);
        EXPECT_EQ(Listing(scratch.path()), std::set<std::wstring>{L"a.txt"});
        EXPECT_EQ(testsupport::ReadAll(path), original);
        // The list may be empty if the failure came before Stop was offered, and back() on an
        // empty vector is undefined.
        if (!host.stopEnabled.empty()) {
            EXPECT_FALSE(host.stopEnabled.back()) << "Stop is still offered";
        }
    }
    // A last lock with no probe and no failure. It succeeds only if the failed ones left no file
    // and no open handle in its way.
    TestHost host;
    EXPECT_EQ(sealdex::LockSelectedFile(Request(path), host).result, LockResult::Locked);
}

// A file just under 2 GB whose locked file would pass the limit is refused
// before it is read (a sparse file: nothing is written to the disk).
TEST(Lock, AFileTooLargeForItsLockedFileIsRefusedBeforeReading) {
    testsupport::ScratchFolder scratch(L"lock_large");
    const std::wstring path = scratch / L"big.iso";
    {
        // The block closes the handle before the lock runs. It shares nothing, so if it stayed
        // open, the file would be refused as in use and not for its size.
        suite::UniqueHandle file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER end{};
        // 2147483647 - 4096 - 16 = 2147479535 bytes. With the stub in front that comes to 16 bytes
        // below the limit, too few for what else a locked file holds, so the file passes by its
        // own size and fails by that of its result.
        end.QuadPart = 0x7FFFFFFF - static_cast<LONGLONG>(kStub.size()) - 16;
        ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
    }
    for (const bool encipher : {false, true}) {
        TestHost host;
        const auto outcome = sealdex::LockSelectedFile(Request(path, encipher), host);
        EXPECT_EQ(outcome.result, LockResult::Refused) << suite::ToAnsi(outcome.message);
        EXPECT_NE(outcome.message.find(L"too large"), std::wstring::npos) << suite::ToAnsi(outcome.message);
        // No event turn ran, so the refusal came before the long work began.
        EXPECT_EQ(host.events, 0);
        EXPECT_EQ(Listing(scratch.path()), std::set<std::wstring>{L"big.iso"});
    }
}

TEST(Lock, LockedBeforeIsToldFromAnOrdinaryExecutable) {
    testsupport::ScratchFolder scratch(L"lock_twice");
    // An executable by name alone: its bytes come from Content and begin with 0xD3, not with "MZ".
    const std::wstring path = scratch.Write(L"tool.exe", Content(9000));
    EXPECT_FALSE(sealdex::IsLockedBefore(path));
    EXPECT_FALSE(sealdex::IsLockedBefore(testsupport::OwnFolder() + L"\\Latchkin.exe"));
    TestHost host;
    ASSERT_EQ(sealdex::LockSelectedFile(Request(path), host).result, LockResult::Locked);
    // The ending is added even to a name that has it already, so tool.exe becomes tool.exe.exe.
    EXPECT_TRUE(sealdex::IsLockedBefore(path + L".exe"));
    // The result is not needed: Restore reports its own failures to the test.
    locktest::Restore(path + L".exe", L"s3cret-Pass", kStub);
}

// The key derivation waits on its own thread: the events run every 10 ms,
// the bar moves, and Stop ends the lock at the next turn.
TEST(Lock, AStrongLockShowsTheDerivationAndStopsAtOnce) {
    testsupport::ScratchFolder scratch(L"lock_strong");
    // One byte leaves next to nothing to compress or encipher, so the turns counted below belong
    // to the key derivation.
    const std::vector<uint8_t> original = Content(1);
    const std::wstring path = scratch.Write(L"one.txt", original);
    sealdex::LockRequest request = Request(path);
    request.strong = true;

    TestHost stopping;
    stopping.stopAfterEvents = 20;
    EXPECT_EQ(sealdex::LockSelectedFile(request, stopping).result, LockResult::Stopped);
    // Stop goes up with the twentieth turn, and the count must still be 20 at the end: not one
    // more turn ran before the lock gave up.
    EXPECT_EQ(stopping.events, 20);
    EXPECT_EQ(Listing(scratch.path()), std::set<std::wstring>{L"one.txt"});
    EXPECT_EQ(stopping.stopEnabled, (std::vector<bool>{true, false}));

    TestHost host;
    // The same file again. It would be refused if the stopped lock had left one of its names
    // taken.
    ASSERT_EQ(sealdex::LockSelectedFile(request, host).result, LockResult::Locked);
    EXPECT_TRUE(
        std::any_of(host.progress.begin(), host.progress.end(), [](int p) { return p > 50 && p < 100; }))
        << "the derivation's progress shows: " << ::testing::PrintToString(host.progress);
    // Repeated values are allowed, steps back are not: 0, 60, 60, 100 passes and 60, 40 fails.
    EXPECT_TRUE(std::is_sorted(host.progress.begin(), host.progress.end()));
    EXPECT_TRUE(sealdex::IsLockedBefore(path + L".exe"));
    EXPECT_EQ(Listing(scratch.path()), std::set<std::wstring>{L"one.txt.exe"});
}

}  // namespace
