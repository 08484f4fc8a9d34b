// The real Purgex.exe killing from its command line into the machine's
// quarantine, in the throwaway prefix: two kills started at once keep every
// record between them, and a process ended by force in the middle of a
// kill of 10,000 copies leaves a store that gives back every copy it had
// deleted, byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

// Repeatable content that starts like a program. The seed shifts every byte from the third on, so
// samples with different seeds differ throughout: at i = 2 seed 1 gives 263, kept as 7, and seed 7
// gives 269, kept as 13. The size must be at least 2, as the first two bytes are written
// unchecked.
std::vector<uint8_t> SampleBytes(uint8_t seed, size_t size) {
    std::vector<uint8_t> bytes(size);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (size_t i = 2; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + seed);
    return bytes;
}

// Purgex.exe must lie next to the test program.
std::wstring PurgexExe() {
    return testsupport::OwnFolder() + L"\\Purgex.exe";
}

std::wstring KillArguments(const std::wstring& sample) {
    return L"/scan /sample \"" + sample + L"\" /drive D: /remove /quiet";
}

// `count` copies below `folder`, a hundred to a subfolder.
std::vector<std::wstring> PlantCopies(const std::wstring& folder, const std::vector<uint8_t>& bytes,
                                      int count) {
    // The first file that cannot be written ends the planting with an empty list, which the
    // callers assert against. The results of CreateDirectoryW are not looked at: a folder that is
    // already there does no harm, and one that is missing makes the write fail.
    std::vector<std::wstring> paths;
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        const std::wstring sub = folder + L"\\dir" + std::to_wstring(i / 100);
        // Runs at i = 0, 100, 200 and so on, before the first file of each subfolder; 10,000
        // copies fill dir0 to dir99.
        if (i % 100 == 0) CreateDirectoryW(sub.c_str(), nullptr);
        paths.push_back(sub + L"\\copy" + std::to_wstring(i % 100) + L".exe");
        if (!suite::WriteWholeFile(paths.back(), bytes)) return {};
    }
    return paths;
}

TEST(QuarantineCrash, TwoKillsStartedAtOnceKeepEveryRecord) {
    constexpr int kCopies = 50;
    const std::vector<uint8_t> a = SampleBytes(1, 3000), b = SampleBytes(2, 3100);
    CreateDirectoryW(L"C:\\pgx-two", nullptr);
    ASSERT_TRUE(suite::WriteWholeFile(L"C:\\pgx-two\\a.exe", a));
    ASSERT_TRUE(suite::WriteWholeFile(L"C:\\pgx-two\\b.exe", b));
    const std::vector<std::wstring> copiesA = PlantCopies(L"D:\\two-a", a, kCopies);
    const std::vector<std::wstring> copiesB = PlantCopies(L"D:\\two-b", b, kCopies);
    ASSERT_FALSE(copiesA.empty());
    ASSERT_FALSE(copiesB.empty());

    // Both processes are started before either is waited for, so that their kills can overlap on
    // the one store.
    testsupport::RunningProgram first(PurgexExe(), KillArguments(L"C:\\pgx-two\\a.exe"));
    testsupport::RunningProgram second(PurgexExe(), KillArguments(L"C:\\pgx-two\\b.exe"));
    ASSERT_TRUE(first.started() && second.started());
    // 99 is not the expected code, so a code that was never filled in cannot pass for a finished
    // kill.
    DWORD codeA = 99, codeB = 99;
    ASSERT_TRUE(first.WaitForExit(300000, &codeA));
    ASSERT_TRUE(second.WaitForExit(300000, &codeB));
    EXPECT_EQ(codeA, 1u);
    EXPECT_EQ(codeB, 1u);
    for (const std::vector<std::wstring>* copies : {&copiesA, &copiesB})
        for (const std::wstring& copy : *copies) EXPECT_FALSE(suite::FileExists(copy)) << copy;

    // Opened only after both processes have ended, so it shows what they left on the disk.
    quarantine::Store store;
    ASSERT_TRUE(store.Open());
    // Holds pointers into the store's items, so the store has to outlive it and keep its items in
    // place.
    std::unordered_map<std::wstring, const quarantine::Item*> kept;
    for (const quarantine::Item& item : store.items()) kept[item.file.path] = &item;
    for (const std::vector<std::wstring>* copies : {&copiesA, &copiesB})
        for (const std::wstring& copy : *copies) EXPECT_EQ(kept.count(copy), 1u) << copy;
}

TEST(QuarantineCrash, AKillEndedByForceLeavesEveryDeletedCopyRestorable) {
    constexpr int kCopies = 10000;
    const std::vector<uint8_t> virus = SampleBytes(7, 4321);
    CreateDirectoryW(L"C:\\pgx-crash", nullptr);
    ASSERT_TRUE(suite::WriteWholeFile(L"C:\\pgx-crash\\virus.exe", virus));
    const std::vector<std::wstring> copies = PlantCopies(L"D:\\crash", virus, kCopies);
    ASSERT_EQ(copies.size(), static_cast<size_t>(kCopies));
    const std::wstring journal = quarantine::DefaultFolder() + L"\\journal.pqj";

    {
        // The braces end this object's life before the store is opened below.
        testsupport::RunningProgram purgex(PurgexExe(), KillArguments(L"C:\\pgx-crash\\virus.exe"));
        ASSERT_TRUE(purgex.started());
        // Some thousand records on the disk: well into the file phase.
        bool midway = false;
        // Looks at the journal every 5 ms, for at most ten minutes of sleeping, and gives up early
        // if the process ends by itself.
        for (int waited = 0; waited < 600000 && purgex.running() && !midway; waited += 5) {
            // A journal that does not exist yet counts as 0 bytes. A frame for one of these paths
            // takes about 150 bytes, so 300,000 bytes are roughly 2,000 of the 10,000 copies.
            midway = suite::FileSize(journal).value_or(0) > 300000;
            if (!midway) Sleep(5);
        }
        ASSERT_TRUE(midway) << "the kill ended before it could be ended by force";
        // SYNCHRONIZE is asked for as well because the wait below needs it.
        suite::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, purgex.id()));
        ASSERT_TRUE(process);
        ASSERT_TRUE(TerminateProcess(process.get(), 9));
        // TerminateProcess returns before the process is gone. Waiting lets the system close its
        // files first, so the store below does not meet handles that are still open.
        WaitForSingleObject(process.get(), 10000);
    }

    quarantine::Store store;
    ASSERT_TRUE(store.Open());
    std::unordered_map<std::wstring, const quarantine::Item*> kept;
    for (const quarantine::Item& item : store.items()) kept[item.file.path] = &item;
    size_t deleted = 0;
    for (const std::wstring& copy : copies) {
        // A copy still on the disk has lost nothing, so whether it was recorded does not matter.
        // The rule under test runs one way: what was deleted must have been kept.
        if (suite::FileExists(copy)) continue;
        ++deleted;
        const auto item = kept.find(copy);
        ASSERT_NE(item, kept.end()) << copy << " was deleted and not kept";
        ASSERT_EQ(store.Restore(*item->second, false), quarantine::PutBack::Done) << copy;
        ASSERT_EQ(testsupport::ReadAll(copy), virus) << copy;
    }
    // Together the two bounds prove that the process ended in the middle. With nothing deleted the
    // loop would have checked nothing, and with everything deleted the kill would have been over.
    EXPECT_GT(deleted, 0u);
    EXPECT_LT(deleted, copies.size());
}

}  // namespace
}  // namespace purgex
