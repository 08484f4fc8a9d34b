// The memory phase against real processes: copies of a harmless sleeper play
// the virus, and are terminated afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cleaner/scan/process_scan.h"
#include "common/handles.h"
#include "common/ui.h"
#include "common/window_work_host.h"
#include "engine_test_support.h"
#include "ui_test_support.h"

namespace {

using enginetest::MatcherOf;
using enginetest::Rows;

const std::wstring kSleeper = L"purgex_test_sleeper.exe";

using Started = testsupport::RunningProgram;

suite::UniqueHandle ProcessHandle(const Started& program) {
    return suite::UniqueHandle(OpenProcess(PROCESS_TERMINATE, FALSE, program.id()));
}

void AppendBytes(const std::wstring& path, size_t count) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::app);
    out << std::string(count, 'p');
}

// The rows a scan finds; `found` keeps them for the suspension.
Rows Scan(const purgex::SampleMatcher& matcher, std::vector<purgex::ProcessFinding>& found) {
    purgex::FindingRecorder recorder;
    purgex::ScanProcesses(matcher, recorder);
    found = recorder.findings.processes;
    return enginetest::RowsOf(found);
}

class ProcessScan : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileW((testsupport::OwnFolder() + L"\\" + kSleeper).c_str(), virus_.c_str(), FALSE));
    }
    testsupport::ScratchFolder dir_{L"processes"};
    std::wstring virus_ = dir_ / L"virus.exe";
    suite::WindowWorkHost host_;  // no window: events of the thread run
};

TEST_F(ProcessScan, ListsEveryProcessOfTheSampleAndSuspendsThem) {
    // The same program with one byte more: another file, not a copy.
    const std::wstring innocentExe = dir_ / L"innocent.exe";
    ASSERT_TRUE(CopyFileW(virus_.c_str(), innocentExe.c_str(), FALSE));
    AppendBytes(innocentExe, 1);
    Started first(virus_), second(virus_), innocent(innocentExe);
    ASSERT_TRUE(first.running() && second.running() && innocent.running());
    ASSERT_TRUE(first.WaitUntilImageReadable() && second.WaitUntilImageReadable() &&
                innocent.WaitUntilImageReadable());

    std::vector<purgex::ProcessFinding> lvpro;
    const Rows rows = Scan(MatcherOf({virus_}), lvpro);
    ASSERT_EQ(rows.size(), 2u);
    std::set<std::wstring> ids;
    for (const auto& row : rows) {
        EXPECT_EQ(row[0], L"virus.exe");
        EXPECT_EQ(CompareStringOrdinal(row[1].c_str(), -1, virus_.c_str(), -1, TRUE), CSTR_EQUAL) << row[1];
        ids.insert(row[2]);
    }
    EXPECT_EQ(ids, (std::set<std::wstring>{std::to_wstring(first.id()), std::to_wstring(second.id())}));

    EXPECT_EQ(first.SuspendCount(), 0u);
    purgex::SuspendFoundProcesses(lvpro, host_);
    EXPECT_GE(first.SuspendCount(), 1u);
    EXPECT_GE(second.SuspendCount(), 1u);
    EXPECT_EQ(innocent.SuspendCount(), 0u);
}

TEST_F(ProcessScan, NoMatchListsNothingAndIdsThatAreNotNumbersAreLeftAlone) {
    Started sleeper(virus_);
    ASSERT_TRUE(sleeper.running());
    const std::wstring other = dir_.Write(L"other.exe", std::string("not a running program"));
    std::vector<purgex::ProcessFinding> lvpro;
    EXPECT_TRUE(Scan(MatcherOf({other}), lvpro).empty());

    // Forged rows: nothing is suspended for them.
    const std::wstring id = std::to_wstring(sleeper.id());
    for (const std::wstring& text :
         std::vector<std::wstring>{L"", L"x" + id, id + L"x", L" " + id, L"-" + id, L"99999999999"})
        lvpro.push_back({L"virus.exe", virus_, text});
    purgex::SuspendFoundProcesses(lvpro, host_);
    EXPECT_EQ(sleeper.SuspendCount(), 0u);
}

TEST_F(ProcessScan, ARunningSampleOverTheCandidateLimitIsNeverFound) {
    // A PE image still runs with trailing bytes after it.
    const std::wstring big = dir_ / L"big.exe";
    ASSERT_TRUE(CopyFileW(virus_.c_str(), big.c_str(), FALSE));
    AppendBytes(big, static_cast<size_t>(purgex::kMaxCandidateSize));
    Started sleeper(big);
    ASSERT_TRUE(sleeper.running());
    ASSERT_TRUE(sleeper.WaitUntilImageReadable());
    std::vector<purgex::ProcessFinding> lvpro;
    EXPECT_TRUE(Scan(MatcherOf({big}), lvpro).empty());
}

TEST(ProcessScanSelf, TheCleanerNeverListsOrSuspendsItself) {
    const std::wstring own = suite::OwnProgramPath();
    const auto sample = purgex::TakeSample(own);
    ASSERT_TRUE(sample.contentRead);
    ASSERT_LE(sample.size, purgex::kMaxCandidateSize) << "the own executable must be a matchable sample";
    ASSERT_TRUE(purgex::SampleMatcher({sample}).CheckFile(own));

    std::vector<purgex::ProcessFinding> lvpro;
    EXPECT_TRUE(Scan(purgex::SampleMatcher({sample}), lvpro).empty());

    EXPECT_FALSE(purgex::SuspendProcessThreads(GetCurrentProcessId()));
    lvpro.push_back({L"self.exe", own, std::to_wstring(GetCurrentProcessId())});
    suite::WindowWorkHost host;
    purgex::SuspendFoundProcesses(lvpro, host);  // would never return if it suspended this thread
    SUCCEED();
}

TEST_F(ProcessScan, SuspendingByIdReachesOnlyThatProcess) {
    Started target(virus_), bystander(virus_);
    ASSERT_TRUE(target.running() && bystander.running());
    ASSERT_TRUE(target.WaitUntilImageReadable() && bystander.WaitUntilImageReadable());

    // The id of a process that has ended names nothing: nothing is opened,
    // nothing else is touched.
    DWORD ended = 0;
    {
        Started gone(virus_);
        ASSERT_TRUE(gone.running());
        ended = gone.id();
        ASSERT_TRUE(TerminateProcess(ProcessHandle(gone).get(), 0));
        ASSERT_TRUE(gone.WaitForExit(10000));
    }
    EXPECT_FALSE(purgex::SuspendProcessThreads(ended));
    EXPECT_EQ(target.SuspendCount(), 0u);
    EXPECT_EQ(bystander.SuspendCount(), 0u);

    EXPECT_TRUE(purgex::SuspendProcessThreads(target.id()));
    EXPECT_GE(target.SuspendCount(), 1u);
    EXPECT_EQ(bystander.SuspendCount(), 0u);
}

// Thread ids come from a snapshot: by the time one is suspended, its thread
// may have ended and the id passed to a thread of another program.
TEST_F(ProcessScan, AThreadIdNowOwnedByAnotherProgramIsNeverSuspended) {
    Started target(virus_), bystander(virus_);
    ASSERT_TRUE(target.running() && bystander.running());
    ASSERT_TRUE(target.WaitUntilImageReadable() && bystander.WaitUntilImageReadable());
    const DWORD targetThread = GetThreadId(target.thread());
    const DWORD bystanderThread = GetThreadId(bystander.thread());
    const DWORD ownThread = GetCurrentThreadId();
    ASSERT_NE(targetThread, 0u);

    // The stale snapshot's ids: the bystander's and this very thread.
    EXPECT_FALSE(purgex::SuspendThreadsOf(target.id(), {bystanderThread, ownThread}));
    EXPECT_EQ(bystander.SuspendCount(), 0u);
    EXPECT_EQ(target.SuspendCount(), 0u);

    EXPECT_TRUE(purgex::SuspendThreadsOf(target.id(), {bystanderThread, targetThread, ownThread}));
    EXPECT_GE(target.SuspendCount(), 1u);
    EXPECT_EQ(bystander.SuspendCount(), 0u);
}

// A row names a process by its id and its executable; the id may have passed
// to another program since the scan.
TEST_F(ProcessScan, AFoundProcessIsSuspendedOnlyWhileItRunsFromTheRowsExecutable) {
    const std::wstring otherExe = dir_ / L"other.exe";
    ASSERT_TRUE(CopyFileW(virus_.c_str(), otherExe.c_str(), FALSE));
    Started virus(virus_), other(otherExe);
    ASSERT_TRUE(virus.running() && other.running());
    ASSERT_TRUE(virus.WaitUntilImageReadable() && other.WaitUntilImageReadable());

    std::wstring upper = virus_;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    const struct {
        const char* what;
        std::wstring path;
        const Started& process;
        bool suspended;
    } cases[] = {
        {"the id now runs another program", virus_, other, false},
        {"the same executable, letter case aside", upper, virus, true},
    };
    for (const auto& c : cases) {
        const std::vector<purgex::ProcessFinding> lvpro = {
            {L"virus.exe", c.path, std::to_wstring(c.process.id())}};
        purgex::SuspendFoundProcesses(lvpro, host_);
        EXPECT_EQ(c.process.SuspendCount() >= 1, c.suspended) << c.what;
    }
    EXPECT_FALSE(purgex::SuspendProcessRunningFrom(GetCurrentProcessId(), suite::OwnProgramPath()));
}

}  // namespace
