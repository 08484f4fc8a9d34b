// The removal's phases against a machine made of maps: which processes and
// files are touched, which values deleted, which rows stay, and that the
// work stays linear in the number of rows.
#include "cleaner/removal/removal_phases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace purgex {
namespace {

// Chooses what DeleteCopy does with a file: Copy is erased and reported Deleted, Changed is
// reported Changed and Undeletable Failed, both staying in the map. A path that is not in the map
// is reported Missing.
enum class FileKind { Copy, Changed, Undeletable };

// One deletion that went through. The texts are compared exactly, case included, so a subkey has
// to arrive spelled as in the row's location.
struct ValueCall {
    Hive hive;
    std::wstring subKey, valueName;
    bool operator==(const ValueCall& o) const {
        return hive == o.hive && subKey == o.subKey && valueName == o.valueName;
    }
};

// Stands in for the system and writes down what the phases ask of it. The tests fill the maps and
// lists first, run a phase and then compare the records; nothing outside the object is touched.
class FakeMachine : public RemovalMachine {
public:
    std::map<std::wstring, FileKind> files;
    std::vector<uint32_t> suspended, killed;
    std::vector<std::wstring> deleteTries;
    std::vector<ValueCall> values;
    std::vector<std::wstring> restored;
    size_t existsAsked = 0;
    size_t eventTurns = 0;
    size_t turnsBeforeClosing = SIZE_MAX;

    // Counts the turn before comparing, so turnsBeforeClosing is the number of turns answered with
    // true: with 0 the very first turn says stop. The default SIZE_MAX lets a removal run to its
    // end.
    bool LetEventsRun() override { return ++eventTurns <= turnsBeforeClosing; }
    void SuspendProcess(uint32_t pid, const std::wstring&) override { suspended.push_back(pid); }
    void KillProcess(uint32_t pid, const std::wstring&) override { killed.push_back(pid); }
    // The try is recorded whatever comes of it, so deleteTries shows also the files that were
    // missing, changed or stuck, while `files` shows what is really left.
    FileOutcome DeleteCopy(const std::wstring& path) override {
        deleteTries.push_back(path);
        auto it = files.find(path);
        if (it == files.end()) return FileOutcome::Missing;
        if (it->second == FileKind::Changed) return FileOutcome::Changed;
        if (it->second == FileKind::Undeletable) return FileOutcome::Failed;
        files.erase(it);
        return FileOutcome::Deleted;
    }
    bool FileExists(const std::wstring& path) override {
        ++existsAsked;
        return files.count(path) != 0;
    }
    // Values pointed at another file since the scan, by name.
    std::vector<std::wstring> repointed;
    // Values (and written-back values) the quarantine cannot keep, by name.
    std::vector<std::wstring> unkept;
    // A refused value returns before it is recorded, so `values` holds just the deletions that
    // succeeded. A name that stood in both lists would count as repointed.
    ValueOutcome DeleteValue(Hive hive, const std::wstring& subKey, const std::wstring& valueName,
                             const std::wstring&) override {
        if (std::count(repointed.begin(), repointed.end(), valueName)) return ValueOutcome::Repointed;
        if (std::count(unkept.begin(), unkept.end(), valueName)) return ValueOutcome::Unkept;
        values.push_back({hive, subKey, valueName});
        return ValueOutcome::Deleted;
    }
    // Services, Startup entries and tasks removed, by name; those named in
    // `failing` cannot be.
    std::vector<std::wstring> places, failing;
    // The common end of the three removals below. A name in `failing` is not recorded, so `places`
    // lists successes alone. Services go in by name, Startup entries by their file name without
    // the folder, and tasks by their path.
    ValueOutcome Place(const std::wstring& name) {
        if (std::count(failing.begin(), failing.end(), name)) return ValueOutcome::Failed;
        places.push_back(name);
        return ValueOutcome::Deleted;
    }
    ValueOutcome DeleteService(const std::wstring& name, const std::wstring&) override { return Place(name); }
    ValueOutcome DeleteStartupEntry(const std::wstring&, const std::wstring& entry,
                                    const std::wstring&) override {
        return Place(entry);
    }
    ValueOutcome DeleteTask(const std::wstring& path, const std::wstring&) override { return Place(path); }
    // Refuses when the present text cannot be kept, and then records nothing: being in `restored`
    // means that the value was both kept and written.
    bool RestoreValue(const RepairOperation& op) override {
        if (std::count(unkept.begin(), unkept.end(), op.valueName)) return false;
        restored.push_back(op.valueName);
        return true;
    }

    size_t Count(const std::vector<uint32_t>& calls, uint32_t pid) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), pid));
    }
    size_t Tries(const std::wstring& path) const {
        return static_cast<size_t>(std::count(deleteTries.begin(), deleteTries.end(), path));
    }
};

// Passes over the process rows repeat as long as one of them removes a row, since a process that
// was stopped may have been what held another file. The counts of calls per process show how many
// passes a row went through.
TEST(RemovalPhases, ProcessPassesRepeatOnlyWhileTheyRemoveSomething) {
    FakeMachine m;
    m.files = {{L"a.exe", FileKind::Copy},
               {L"b.exe", FileKind::Undeletable},
               {L"c.exe", FileKind::Copy},
               {L"d.exe", FileKind::Copy},
               {L"e.exe", FileKind::Changed}};
    // The ids are text, as in the list. "4x" must be refused as a whole and not read as 4, or some
    // other process would be stopped.
    const std::vector<ProcessRow> rows = {
        {L"a.exe", L"100", true}, {L"b.exe", L"200", true}, {L"c.exe", L"300", false},  // unticked: spared
        {L"d.exe", L"4x", true},   // no usable id: only the file is dealt with
        {L"e.exe", L"500", true},  // no longer a copy: the process is still stopped, the file stays
    };
    // Filled by the phase with one entry per row, in row order; true means that the row stays in
    // the list.
    std::vector<bool> keep;
    ASSERT_TRUE(RemoveProcesses(rows, m, keep));
    EXPECT_EQ(keep, (std::vector<bool>{false, true, true, false, true}));

    // The first pass removed rows, so a second one dealt with what remained;
    // it removed nothing, and the phase ended.
    EXPECT_EQ(m.Count(m.suspended, 100), 1u);
    EXPECT_EQ(m.Count(m.killed, 100), 1u);
    for (uint32_t pid : {200u, 500u}) {
        EXPECT_EQ(m.Count(m.suspended, pid), 2u) << pid;
        EXPECT_EQ(m.Count(m.killed, pid), 2u) << pid;
    }
    EXPECT_EQ(m.Count(m.suspended, 300), 0u);
    EXPECT_EQ(m.Count(m.killed, 300), 0u);
    EXPECT_EQ(m.Tries(L"c.exe"), 0u);
    // Three in the first pass (100, 200, 500) and two in the second (200, 500). Row d adds nothing
    // here, yet its file is still tried once, below.
    EXPECT_EQ(m.suspended.size(), 5u);  // no call for the row without an id
    EXPECT_EQ(m.Tries(L"d.exe"), 1u);
    EXPECT_TRUE(m.files.count(L"c.exe"));
}

// Guards against repeated searches by counting calls instead of measuring time, so the result does
// not depend on the speed of the machine.
TEST(RemovalPhases, WorkIsLinearInTheNumberOfRows) {
    constexpr size_t kRows = 10000;
    FakeMachine m;
    std::vector<ProcessRow> processes;
    std::vector<FileRow> files;
    for (size_t i = 0; i < kRows; ++i) {
        const std::wstring process = L"p" + std::to_wstring(i), file = L"f" + std::to_wstring(i);
        m.files[process] = FileKind::Copy;
        m.files[file] = FileKind::Copy;
        // Ids start at 1, since 0 belongs to the system's idle process.
        processes.push_back({process, std::to_wstring(i + 1), true});
        files.push_back({file, true});
    }
    const RemovalResult result = RunRemovalPhases(processes, {}, files, m);
    ASSERT_FALSE(result.abandoned);
    EXPECT_TRUE(m.files.empty());
    EXPECT_EQ(std::count(result.keepProcesses.begin(), result.keepProcesses.end(), true), 0);
    EXPECT_EQ(std::count(result.keepFiles.begin(), result.keepFiles.end(), true), 0);
    // Exact counts: 10000 suspensions, 10000 kills and 20000 deletions, one per process file and
    // one per listed file. A further pass over rows already gone would raise them.
    EXPECT_EQ(m.suspended.size(), kRows);
    EXPECT_EQ(m.killed.size(), kRows);
    EXPECT_EQ(m.deleteTries.size(), 2 * kRows);
    // At most three turns a row pair, so 30000: one to suspend, one to kill and delete, and one
    // for the file row. It is an upper limit, so fewer turns are allowed.
    EXPECT_LE(m.eventTurns, 3 * kRows);
}

TEST(RemovalPhases, RegistryRows) {
    const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::wstring run32 = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
    // `kept` says whether the row stays. Whether the file goes is not listed but worked out from
    // its name at the end of the loop.
    struct Case {
        const wchar_t* what;
        RegistryRow row;
        std::vector<ValueCall> values;  // the deletions expected
        bool kept;
    };
    // A row's location is root, subkey and value name joined by backslashes, and the name given
    // with the row tells where the subkey ends. For "...\Run\h\i" with the name "h\i" it is
    // "...\Run", where cutting at the last backslash would give "...\Run\h". The default value has
    // an empty name, so its location ends in a backslash.
    const std::vector<Case> cases = {
        {L"a copy: file and value go",
         {L"copy.exe", L"HKEY_CURRENT_USER\\" + run + L"\\a", true, L"a"},
         {{Hive::CurrentUser, run, L"a"}},
         false},
        {L"the 32-bit view, root in any case",
         {L"copy32.exe", L"hkey_local_machine\\" + run32 + L"\\b", true, L"b"},
         {{Hive::LocalMachine, run32, L"b"}},
         false},
        {L"file already gone: the value still goes",
         {L"gone.exe", L"HKEY_CURRENT_USER\\" + run + L"\\c", true, L"c"},
         {{Hive::CurrentUser, run, L"c"}},
         false},
        {L"the key's default value",
         {L"copy2.exe", L"HKEY_CURRENT_USER\\" + run + L"\\", true, L""},
         {{Hive::CurrentUser, run, L""}},
         false},
        {L"no longer a copy: file and value stay",
         {L"changed.exe", L"HKEY_CURRENT_USER\\" + run + L"\\d", true, L"d"},
         {},
         true},
        {L"a copy that cannot be deleted: it is still started, so file, value and row stay",
         {L"stuck.exe", L"HKEY_LOCAL_MACHINE\\" + run + L"\\e", true, L"e"},
         {},
         true},
        {L"the value names another file since the scan: the file goes, the value and row stay",
         {L"copy.exe", L"HKEY_CURRENT_USER\\" + run + L"\\moved", true, L"moved"},
         {},
         true},
        {L"another root: file only",
         {L"copy3.exe", L"HKEY_USERS\\.DEFAULT\\" + run + L"\\f", true, L"f"},
         {},
         false},
        {L"unticked: nothing", {L"copy4.exe", L"HKEY_CURRENT_USER\\" + run + L"\\g", false, L"g"}, {}, true},
        {L"a value name with a backslash",
         {L"copy.exe", L"HKEY_CURRENT_USER\\" + run + L"\\h\\i", true, L"h\\i"},
         {{Hive::CurrentUser, run, L"h\\i"}},
         false},
        {L"the quarantine cannot keep the value: the value and row stay",
         {L"copy.exe", L"HKEY_CURRENT_USER\\" + run + L"\\unkept", true, L"unkept"},
         {},
         true},
    };
    // A new machine for every case, as several use copy.exe and the first to delete it would leave
    // the others with a missing file.
    for (const Case& c : cases) {
        FakeMachine m;
        m.repointed = {L"moved"};
        m.unkept = {L"unkept"};
        // The names carry meaning: those beginning with "copy" can be deleted and the others
        // cannot, which the last check of the loop relies on. gone.exe is left out on purpose, to
        // be the file that is already missing.
        m.files = {{L"copy.exe", FileKind::Copy},        {L"copy2.exe", FileKind::Copy},
                   {L"copy3.exe", FileKind::Copy},       {L"copy4.exe", FileKind::Copy},
                   {L"copy32.exe", FileKind::Copy},      {L"changed.exe", FileKind::Changed},
                   {L"stuck.exe", FileKind::Undeletable}};
        const size_t before = m.files.size();
        std::vector<bool> keep;
        ASSERT_TRUE(RemoveRegistryEntries({c.row}, m, keep)) << c.what;
        EXPECT_EQ(m.values, c.values) << c.what;
        EXPECT_EQ(keep, std::vector<bool>{c.kept}) << c.what;
        const bool fileGone = m.files.size() < before;
        // The file goes if the row is ticked and the name begins with "copy", even where the value
        // then stays ("moved", "unkept") or is not touched (copy3.exe under HKEY_USERS). For
        // copy4.exe the missing tick gives false, for stuck.exe the name does.
        EXPECT_EQ(fileGone, c.row.ticked && c.row.filePath.rfind(L"copy", 0) == 0) << c.what;
    }
}

// Services, Startup entries and tasks go through their own removal, after
// the file; one that cannot be removed keeps its row.
TEST(RemovalPhases, PlacesBeyondValues) {
    const std::wstring services = kServicesLocation;
    FakeMachine m;
    m.files = {{L"copy.exe", FileKind::Copy}, {L"changed.exe", FileKind::Changed}};
    m.failing = {L"stuck"};
    std::vector<bool> keep;
    // The location alone tells the kinds apart: below the services' location, a folder path, or a
    // task path with a leading backslash. The first row deletes copy.exe, so the next three meet a
    // missing file, and their places must be dealt with all the same.
    ASSERT_TRUE(RemoveRegistryEntries(
        {
            {L"copy.exe", services + L"\\badsvc", true, L"badsvc"},
            {L"copy.exe", L"C:\\Users\\u\\Start Menu\\Programs\\Startup", true, L"Photos.lnk"},
            {L"copy.exe", L"\\Updater", true, L"Updater"},
            {L"copy.exe", services + L"\\stuck", true, L"stuck"},
            {L"changed.exe", L"\\Other", true, L"Other"},  // no longer a copy: the task stays
        },
        m, keep));
    // In row order, the task by its path and the others by name. "stuck" was refused and "\Other"
    // was not asked for at all, as its file is no longer a copy.
    EXPECT_EQ(m.places, (std::vector<std::wstring>{L"badsvc", L"Photos.lnk", L"\\Updater"}));
    // None of these locations may be taken for a registry value, not even the services' one.
    EXPECT_TRUE(m.values.empty());
    EXPECT_EQ(keep, (std::vector<bool>{false, false, false, true, true}));
}

// The logon shell and program are values the system needs: a finding there
// writes them back to their standard texts and never deletes them.
TEST(RemovalPhases, LogonValuesAreWrittenBackNotDeleted) {
    // Ends in a backslash so that a value name can be put straight after it.
    const std::wstring winlogon =
        L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\";
    // No files are set up: the first column of these rows holds a text such as "Explorer.exe", or
    // the userinit path with its comma, and the rows must be settled without any file being
    // deleted.
    FakeMachine m;
    std::vector<bool> keep;
    ASSERT_TRUE(RemoveRegistryEntries(
        {{L"Explorer.exe", winlogon + L"Shell", true, L"Shell"},
         {L"C:\\WINDOWS\\system32\\userinit.exe,", winlogon + L"Userinit", true, L"Userinit"}},
        m, keep));
    EXPECT_TRUE(m.values.empty());
    EXPECT_EQ(m.restored, (std::vector<std::wstring>{L"Shell", L"Userinit"}));
    EXPECT_EQ(keep, (std::vector<bool>{false, false}));

    // What the value held could not be kept: it is not written, its row stays.
    FakeMachine unkept;
    // RestoreValue answers false for this name, which must turn into a row that stays. `keep`
    // still holds the two entries of the first call, so the check for exactly one entry also shows
    // that the phase starts it afresh.
    unkept.unkept = {L"Shell"};
    ASSERT_TRUE(
        RemoveRegistryEntries({{L"Explorer.exe", winlogon + L"Shell", true, L"Shell"}}, unkept, keep));
    EXPECT_TRUE(unkept.restored.empty());
    EXPECT_EQ(keep, std::vector<bool>{true});
}

TEST(RemovalPhases, FileRows) {
    FakeMachine m;
    m.files = {{L"twice.exe", FileKind::Copy},
               {L"changed.exe", FileKind::Changed},
               {L"stuck.exe", FileKind::Undeletable},
               {L"spared.exe", FileKind::Copy}};
    // twice.exe stands in two rows. The first deletes it and the second finds it missing, which
    // counts as gone, just as for never.exe, which was not there to begin with.
    const std::vector<FileRow> rows = {{L"twice.exe", true}, {L"changed.exe", true}, {L"twice.exe", true},
                                       {L"stuck.exe", true}, {L"spared.exe", false}, {L"never.exe", true}};
    std::vector<bool> keep;
    ASSERT_TRUE(RemoveFiles(rows, m, keep));
    // Both rows of one file go once it is deleted; the rest stay.
    EXPECT_EQ(keep, (std::vector<bool>{false, true, false, true, true, false}));
    // An unticked row must not even be tried; its file still being there would not prove that,
    // since a failed try leaves the file as well.
    EXPECT_EQ(m.Tries(L"spared.exe"), 0u);
    EXPECT_TRUE(m.files.count(L"spared.exe") && m.files.count(L"changed.exe") && m.files.count(L"stuck.exe"));
}

// A turn comes before each step, and a false answer ends the run there, with the later phases not
// started and the result marked abandoned.
TEST(RemovalPhases, ClosingTheProgramStopsTheRemovalAtOnce) {
    // Turns: suspend p; kill p and delete it; the registry row; the file row.
    struct Case {
        size_t turns;  // event turns before the program closes
        size_t acts;   // machine calls made until then
    };
    // Traced through: with no turn nothing happens; the first allows the suspension (1 call); the
    // second the kill and the deletion of p.exe (3 in all); the third the deletion of r.exe and of
    // its value (5). The turn before f.exe is then refused, so the run is abandoned there too.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 5}}) {
        FakeMachine m;
        m.turnsBeforeClosing = c.turns;
        m.files = {{L"p.exe", FileKind::Copy}, {L"r.exe", FileKind::Copy}, {L"f.exe", FileKind::Copy}};
        const RemovalResult result =
            RunRemovalPhases({{L"p.exe", L"8", true}}, {{L"r.exe", L"HKEY_CURRENT_USER\\K\\v", true, L"v"}},
                             {{L"f.exe", true}}, m);
        EXPECT_TRUE(result.abandoned) << c.turns;
        // Counts the calls that would change the system; questions such as FileExists are left
        // out, so they may be asked without upsetting the numbers.
        const size_t acts = m.suspended.size() + m.killed.size() + m.deleteTries.size() + m.values.size();
        EXPECT_EQ(acts, c.acts) << c.turns;
    }
}

}  // namespace
}  // namespace purgex
