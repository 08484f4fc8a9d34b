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
#include "common/window_work_host.h"
#include "engine_test_support.h"
#include "ui_test_support.h"

namespace {

using enginetest::MatcherOf;
using enginetest::Rows;
using enginetest::TestList;

const std::wstring kSleeper = L"purgex_test_sleeper.exe";

using Started = testsupport::RunningProgram;

// Waits until the process's image path can be read, as the scan reads it; a
// loaded machine may take a while to get there.
bool Loaded(const Started& program) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(20)) {
        suite::UniqueHandle query(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, program.id()));
        wchar_t path[MAX_PATH];
        DWORD length = MAX_PATH;
        if (query && QueryFullProcessImageNameW(query.get(), 0, path, &length)) return true;
    }
    return false;
}

// Suspending once more gives the previous count: at least 1 when the thread
// was already suspended. The extra suspension is taken back.
DWORD SuspendCount(HANDLE thread) {
    const DWORD previous = SuspendThread(thread);
    if (previous != static_cast<DWORD>(-1)) ResumeThread(thread);
    return previous;
}

void AppendBytes(const std::wstring& path, size_t count) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::app);
    out << std::string(count, 'p');
}

std::wstring OwnExe() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

Rows Scan(const purgex::SampleMatcher& matcher, TestList& lvpro) {
    purgex::ScanProcesses(lvpro.list(), matcher);
    EXPECT_TRUE(lvpro.AllChecked());
    return lvpro.rows();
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
    ASSERT_TRUE(Loaded(first) && Loaded(second) && Loaded(innocent));

    TestList lvpro(3);
    lvpro.list().AddRow({L"left from before", L"", L""});
    const Rows rows = Scan(MatcherOf({virus_}), lvpro);
    ASSERT_EQ(rows.size(), 2u);
    std::set<std::wstring> ids;
    for (const auto& row : rows) {
        EXPECT_EQ(row[0], L"virus.exe");
        EXPECT_EQ(CompareStringOrdinal(row[1].c_str(), -1, virus_.c_str(), -1, TRUE), CSTR_EQUAL) << row[1];
        ids.insert(row[2]);
    }
    EXPECT_EQ(ids, (std::set<std::wstring>{std::to_wstring(first.id()), std::to_wstring(second.id())}));

    EXPECT_EQ(SuspendCount(first.thread()), 0u);
    purgex::SuspendFoundProcesses(lvpro.list(), host_);
    EXPECT_GE(SuspendCount(first.thread()), 1u);
    EXPECT_GE(SuspendCount(second.thread()), 1u);
    EXPECT_EQ(SuspendCount(innocent.thread()), 0u);
}

TEST_F(ProcessScan, NoMatchListsNothingAndIdsThatAreNotNumbersAreLeftAlone) {
    Started sleeper(virus_);
    ASSERT_TRUE(sleeper.running());
    const std::wstring other = dir_.Write(L"other.exe", std::string("not a running program"));
    TestList lvpro(3);
    EXPECT_TRUE(Scan(MatcherOf({other}), lvpro).empty());

    // Forged rows: nothing is suspended for them.
    const std::wstring id = std::to_wstring(sleeper.id());
    for (const std::wstring& text :
         std::vector<std::wstring>{L"", L"x" + id, id + L"x", L" " + id, L"-" + id, L"99999999999"})
        lvpro.list().AddRow({L"virus.exe", virus_, text});
    purgex::SuspendFoundProcesses(lvpro.list(), host_);
    EXPECT_EQ(SuspendCount(sleeper.thread()), 0u);
}

TEST_F(ProcessScan, ARunningSampleOverTheCandidateLimitIsNeverFound) {
    // A PE image still runs with trailing bytes after it.
    const std::wstring big = dir_ / L"big.exe";
    ASSERT_TRUE(CopyFileW(virus_.c_str(), big.c_str(), FALSE));
    AppendBytes(big, static_cast<size_t>(purgex::kMaxCandidateSize));
    Started sleeper(big);
    ASSERT_TRUE(sleeper.running());
    ASSERT_TRUE(Loaded(sleeper));
    TestList lvpro(3);
    EXPECT_TRUE(Scan(MatcherOf({big}), lvpro).empty());
}

TEST(ProcessScanSelf, TheCleanerNeverListsOrSuspendsItself) {
    const std::wstring own = OwnExe();
    const auto sample = purgex::TakeSample(own);
    ASSERT_TRUE(sample.contentRead);
    ASSERT_LE(sample.size, purgex::kMaxCandidateSize) << "the own executable must be a matchable sample";
    ASSERT_TRUE(purgex::SampleMatcher({sample}).CheckFile(own));

    TestList lvpro(3);
    EXPECT_TRUE(Scan(purgex::SampleMatcher({sample}), lvpro).empty());

    EXPECT_FALSE(purgex::SuspendProcessThreads(GetCurrentProcessId()));
    lvpro.list().AddRow({L"self.exe", own, std::to_wstring(GetCurrentProcessId())});
    suite::WindowWorkHost host;
    purgex::SuspendFoundProcesses(lvpro.list(), host);  // would never return if it suspended this thread
    SUCCEED();
}

TEST(ProcessScanSelf, SuspendingAProcessWithoutThreadsFails) {
    // Ids are multiples of 4; an odd id names no process.
    EXPECT_FALSE(purgex::SuspendProcessThreads(0xFFFFFFF1u));
}

}  // namespace
