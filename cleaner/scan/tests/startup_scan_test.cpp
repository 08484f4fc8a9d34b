// The registry phase's decisions against a fake machine: which values,
// commands, shortcuts and tasks are findings, in which order, with which
// Locations. What only the platform can show (its registry views, its
// enumeration, shortcuts and the scheduler) is tested under Wine.
#include "cleaner/scan/startup_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cleaner/scan/scan_rules.h"

namespace purgex {
namespace {

using Rows = std::vector<RegistryFinding>;

const std::wstring kRun = kStartupKeys[0];      // HKEY_CURRENT_USER ... Run
const std::wstring kRunOnce = kStartupKeys[1];  // HKEY_CURRENT_USER ... RunOnce
const std::wstring kMachineRun = kStartupKeys[2];
// Entry 0 here pairs with entry 2 of kStartupKeys: the same path with WOW6432Node after SOFTWARE.
const std::wstring kRun32 = kStartupKeys32BitView[0];
// The fake looks keys up by exact text and Locations are compared exactly, so this must be
// spelled, letter case included, as the scan spells it.
const std::wstring kWinlogon =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// Text data as the registry holds it: UTF-16 little-endian, its NUL included.
std::vector<uint8_t> Utf16(const std::wstring& text) {
    std::vector<uint8_t> bytes;
    // The added NUL counts as data: "a" becomes 61 00 00 00, and empty text is two zero bytes
    // rather than no data. The size limits tested below depend on this.
    for (wchar_t c : text + L'\0') {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    return bytes;
}

// The type only labels the value; the bytes are the same for a plain and an expandable string.
// Values of other kinds are written out as braces with their raw bytes.
RegistryValue Text(const std::wstring& name, const std::wstring& text, uint32_t type = regtype::kSz) {
    return {name, type, Utf16(text)};
}

// Answers the scan's questions from containers that a test fills before it runs the scan. Whatever
// was not planted reads as empty, absent or not a copy, so a test plants just what matters to it.
// Lookups through operator[] may insert empty entries during a scan, which changes no later
// answer. Paths, keys and names are compared exactly, letter case included.
class FakeMachine final : public StartupMachine {
public:
    std::set<std::wstring> copies, unreadable, files;           // copies and unreadable files exist too
    std::map<std::wstring, std::vector<RegistryValue>> values;  // by key, in enumeration order
    // Bare subkey names; the values of a subkey are planted in `values` under the parent key, a
    // backslash and that name.
    std::map<std::wstring, std::vector<std::wstring>> subkeys;
    // A key that was not planted gives an empty name, which stands for a name that is not known.
    std::map<std::wstring, std::wstring> kernelNames;
    std::vector<std::wstring> startupFolders;
    std::map<std::wstring, std::vector<std::wstring>> folderFiles;
    std::map<std::wstring, std::wstring> shortcutTargets;
    std::vector<std::wstring> tasks;
    // A path listed in `tasks` but absent here is a task whose definition cannot be read.
    std::map<std::wstring, std::wstring> definitions;

    // A copy of the sample at `path`.
    void Copy(const std::wstring& path) { copies.insert(path); }

    Verdict Check(const std::wstring& path) override {
        // Unreadable is asked first, so a path planted in both sets counts as unreadable, not as a
        // copy.
        if (unreadable.count(path)) return Verdict::Unreadable;
        return copies.count(path) ? Verdict::Copy : Verdict::NotACopy;
    }
    void ForEachValue(const std::wstring& key,
                      const std::function<bool(const RegistryValue&)>& each) override {
        for (const RegistryValue& value : values[key])
            if (!each(value)) return;
    }
    std::wstring ReadString(const std::wstring& key, const std::wstring& name) override {
        // Plain strings only: an expandable string reads as empty here, just as a missing value
        // does, while ReadText accepts both.
        return Read(key, name, false);
    }
    std::wstring ReadText(const std::wstring& key, const std::wstring& name) override {
        return Read(key, name, true);
    }
    std::vector<std::wstring> Subkeys(const std::wstring& key) override { return subkeys[key]; }
    std::wstring KernelName(const std::wstring& key) override { return kernelNames[key]; }
    // A double-byte code page: characters beyond Latin-1 take two bytes.
    size_t CodePageLength(const std::wstring& text) override {
        size_t bytes = 0;
        // Example: 127 characters U+6BD2 measure 254 bytes, while 127 ASCII letters measure 127.
        // The terminating NUL is not counted unless it is part of the text passed in.
        for (wchar_t c : text) bytes += c > 0xFF ? 2 : 1;
        return bytes;
    }
    std::wstring ExpandedCommand(const std::wstring& command) override {
        std::wstring text = command;
        const std::wstring variable = L"%SystemRoot%";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "%SystemRoot%\system32\drivers\v.sys" becomes "C:\windows\system32\drivers\v.sys";
        // a variable further on, or in another letter case, stays as it is.
        if (text.rfind(variable, 0) == 0) text = L"C:\\windows" + text.substr(variable.size());
        return text;
    }
    bool FileExists(const std::wstring& path) override {
        return files.count(path) || copies.count(path) || unreadable.count(path);
    }
    std::vector<std::wstring> StartupFolders() override { return startupFolders; }
    std::vector<std::wstring> FilesIn(const std::wstring& folder) override { return folderFiles[folder]; }
    std::wstring ShortcutTarget(const std::wstring& path) override { return shortcutTargets[path]; }
    std::vector<std::wstring> TaskPaths() override { return tasks; }
    std::optional<std::wstring> TaskDefinition(const std::wstring& path) override {
        // Uses find, not operator[], so that a missing definition stays distinct from an empty
        // one.
        const auto it = definitions.find(path);
        if (it == definitions.end()) return std::nullopt;
        return it->second;
    }

private:
    std::wstring Read(const std::wstring& key, const std::wstring& name, bool expandable) {
        // Name and type must both fit. A value of the right name but another type is passed over,
        // so the caller gets empty text rather than converted data.
        for (const RegistryValue& value : values[key])
            if (value.name == name &&
                (value.type == regtype::kSz || (expandable && value.type == regtype::kExpandSz)))
                return RegistryDataText(value.type, value.data);
        return {};
    }
};

// Constructing one runs the whole scan, so the machine must be fully planted before. `found` is a
// copy of the registry rows for short comparisons; the sink stays available for what else was
// recorded, such as the gaps.
struct Scan {
    FindingRecorder sink;
    Rows found;
    explicit Scan(FakeMachine& machine) {
        ScanStartupPlaces(machine, sink);
        found = sink.findings.registry;
    }
};

// Builds a task definition with one Exec element per pair, in the order given. The texts go in
// unescaped, so they must not contain characters special to XML, such as & or <.
std::wstring Task(const std::vector<std::pair<std::wstring, std::wstring>>& actions) {
    std::wstring xml =
        L"<?xml version=\"1.0\"?><Task "
        L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Actions>";
    for (const auto& [command, arguments] : actions)
        xml += L"<Exec><Command>" + command + L"</Command><Arguments>" + arguments + L"</Arguments></Exec>";
    return xml + L"</Actions></Task>";
}

TEST(StartupScan, EveryPlaceInScanOrderWithItsLocation) {
    FakeMachine m;
    // Planted from the last place to the first: the findings keep the scan's
    // order.
    m.Copy(L"C:\\t.exe");
    m.tasks = {L"\\Folder\\Updater"};
    m.definitions[L"\\Folder\\Updater"] = Task({{L"C:\\t.exe", L""}});
    m.startupFolders = {L"C:\\Startup"};
    m.folderFiles[L"C:\\Startup"] = {L"copy.exe"};
    m.Copy(L"C:\\Startup\\copy.exe");
    m.subkeys[kServicesLocation] = {L"svc"};
    // A service's Location ends at its subkey, while the debugger's below also carries the value
    // name "Debugger".
    m.values[std::wstring(kServicesLocation) + L"\\svc"] = {
        Text(L"ImagePath", L"C:\\s.exe", regtype::kExpandSz)};
    m.Copy(L"C:\\s.exe");
    m.subkeys[kDebuggerOptionsLocation] = {L"taskmgr.exe"};
    m.values[std::wstring(kDebuggerOptionsLocation) + L"\\taskmgr.exe"] = {Text(L"Debugger", L"C:\\d.exe")};
    m.Copy(L"C:\\d.exe");
    m.values[kPolicyRunKeys[0]] = {Text(L"p", L"C:\\p.exe")};
    m.Copy(L"C:\\p.exe");
    m.values[kRun32] = {Text(L"w", L"C:\\w.exe")};
    m.values[kMachineRun] = {Text(L"m", L"C:\\m.exe")};
    m.values[kRun] = {Text(L"u", L"\"C:\\u.exe\" /quiet")};
    for (const wchar_t* copy : {L"C:\\w.exe", L"C:\\m.exe", L"C:\\u.exe"}) m.Copy(copy);
    // Both logon values are present, but just one gives a row: the system's explorer.exe is
    // planted as a copy and no userinit.exe is. The Shell row keeps the value's whole text, "/x"
    // included, as its path.
    m.values[kWinlogon] = {Text(L"Shell", L"explorer.exe /x"), Text(L"Userinit", L"C:\\userinit.exe,")};
    m.Copy(L"C:\\WINDOWS\\explorer.exe");

    // Vector comparison checks the order as well as the contents, so a scan that visits the places
    // in another order fails here.
    const Rows expected = {
        {L"Shell", L"explorer.exe /x", kWinlogon + L"\\Shell"},
        {L"u", L"C:\\u.exe", kRun + L"\\u"},
        {L"m", L"C:\\m.exe", kMachineRun + L"\\m"},
        {L"w", L"C:\\w.exe", kRun32 + L"\\w"},
        {L"p", L"C:\\p.exe", std::wstring(kPolicyRunKeys[0]) + L"\\p"},
        {L"taskmgr.exe", L"C:\\d.exe", std::wstring(kDebuggerOptionsLocation) + L"\\taskmgr.exe\\Debugger"},
        {L"svc", L"C:\\s.exe", std::wstring(kServicesLocation) + L"\\svc"},
        {L"copy.exe", L"C:\\Startup\\copy.exe", L"C:\\Startup"},
        {L"Updater", L"C:\\t.exe", L"\\Folder\\Updater"},
    };
    EXPECT_EQ(Scan(m).found, expected);
}

TEST(StartupScan, LogonEntriesAreFoundByTheSystemsOwnFiles) {
    FakeMachine m;
    // The only copy on this machine. None of the values below names it, so each finding must come
    // from the check of this file and not of the value's text.
    m.Copy(L"C:\\WINDOWS\\system32\\userinit.exe");
    // The value's text is what it names, whatever that is; a value that is
    // no plain string gives an empty path, and the entry is still found.
    const struct {
        RegistryValue value;
        std::wstring filePath;
    } cases[] = {
        {Text(L"Userinit", L"\"C:\\x\\userinit.exe\" -y"), L"C:\\x\\userinit.exe"},
        {Text(L"Userinit", L"C:\\x.exe", regtype::kExpandSz), L""},
        {{L"Userinit", regtype::kDword, {1, 0, 0, 0}}, L""},
    };
    for (const auto& c : cases) {
        // Replaces the whole key, so no value of an earlier case is left to add a row.
        m.values[kWinlogon] = {c.value};
        EXPECT_EQ(Scan(m).found, (Rows{{L"Userinit", c.filePath, kWinlogon + L"\\Userinit"}})) << c.filePath;
    }
}

TEST(StartupScan, ValuesNameTheirProgramAsARunValueDoes) {
    FakeMachine m;
    // "0001" is planted as if it were a file, because that is the text the number below is read
    // as. The path with " /silent" is not planted, so the value "args" must give no row.
    for (const wchar_t* copy : {L"C:\\v.exe", L"C:\\Pro gram\\v.exe", L"0001"}) m.Copy(copy);
    m.values[kRunOnce] = {
        Text(L"", L"C:\\v.exe"),              // the key's default value
        Text(L" spaced", L"C:\\v.exe"),       // never examined
        Text(L"args", L"C:\\v.exe /silent"),  // unquoted arguments stay part of the path
        Text(L"quoted", L"\"C:\\Pro gram\\v.exe\" -x"),
        Text(L"env", L"%SystemRoot%\\v.exe", regtype::kExpandSz),  // not expanded
        {L"number", regtype::kDword, {1, 0, 0, 0}},                // read as "0001"
    };
    // The default value has an empty name, so its Location is the key followed by a bare
    // backslash.
    const Rows expected = {
        {L"", L"C:\\v.exe", kRunOnce + L"\\"},
        {L"quoted", L"C:\\Pro gram\\v.exe", kRunOnce + L"\\quoted"},
        {L"number", L"0001", kRunOnce + L"\\number"},
    };
    EXPECT_EQ(Scan(m).found, expected);
}

TEST(StartupScan, AValueOverTheLimitsEndsItsKeyAsTheCodePageMeasuresIt) {
    // Ten characters with the quotes. Spaces added after the closing quote make the data longer
    // without changing the path it names, so a padded value within the limit is still a finding.
    const std::wstring quoted = L"\"C:\\v.exe\"";
    const std::wstring wide(127, L'\u6bd2');  // 254 bytes in the code page
    const struct {
        const char* what;
        // Both limits come to 255 bytes with the NUL counted. A name of 254 bytes plus its NUL
        // just fits. For text, 10 characters and 244 spaces make 254, and the NUL makes 255; one
        // more space ends the key. Binary data is measured by its raw bytes, not by the longer hex
        // text it is shown as.
        RegistryValue value;
        bool endsTheKey;
    } cases[] = {
        {"name of 254 bytes", Text(L"n" + std::wstring(253, L'x'), quoted), false},
        {"name of 255 bytes", Text(L"n" + std::wstring(254, L'x'), quoted), true},
        {"name of 127 characters, 254 bytes", Text(wide, quoted), false},
        {"name of 128 characters, 256 bytes", Text(wide + L'\u6bd2', quoted), true},
        {"text of 255 bytes", Text(L"t", quoted + std::wstring(254 - quoted.size(), L' ')), false},
        {"text of 256 bytes", Text(L"t", quoted + std::wstring(255 - quoted.size(), L' ')), true},
        {"binary of 255 bytes", {L"b", regtype::kBinary, std::vector<uint8_t>(255)}, false},
        {"binary of 256 bytes", {L"b", regtype::kBinary, std::vector<uint8_t>(256)}, true},
    };
    for (const auto& c : cases) {
        FakeMachine m;
        m.Copy(L"C:\\v.exe");
        // "before" shows that rows already found are kept, "after" whether the key was read on,
        // and "next key" that the limit ends one key and not the scan.
        m.values[kRun] = {Text(L"before", quoted), c.value, Text(L"after", quoted)};
        m.values[kRunOnce] = {Text(L"next key", quoted)};
        std::vector<std::wstring> names;
        // The range-for binds to a member of the temporary Scan, which keeps the whole object
        // alive until the loop ends. Fetching the rows through a function that returns a reference
        // would not extend its life.
        for (const RegistryFinding& f : Scan(m).found) names.push_back(f.valueName);
        std::vector<std::wstring> expected = {L"before"};
        // The binary value is all zeros and names no copy, so it gives no row even within the
        // limit; there the "after" row alone shows that it did not end the key.
        if (!c.endsTheKey && c.value.type != regtype::kBinary) expected.push_back(c.value.name);
        if (!c.endsTheKey) expected.push_back(L"after");
        expected.push_back(L"next key");
        EXPECT_EQ(names, expected) << c.what;
    }
}

TEST(StartupScan, APolicyKeySharedByBothViewsIsReadOnce) {
    const std::wstring machine = kPolicyRunKeys[1], view32 = kPolicyRunKeys[2];
    const struct {
        // In the last case both names are empty and thus equal, yet two rows are expected: unknown
        // names must not be taken for one key, or the second key would go unread.
        const char* what;
        std::wstring machineName, view32Name;
        size_t findings;
    } cases[] = {
        {"one key behind both paths", L"\\REGISTRY\\MACHINE\\P", L"\\REGISTRY\\MACHINE\\P", 1},
        {"two keys", L"\\REGISTRY\\MACHINE\\P", L"\\REGISTRY\\MACHINE\\W\\P", 2},
        {"names not known", L"", L"", 2},
    };
    for (const auto& c : cases) {
        FakeMachine m;
        m.Copy(L"C:\\p.exe");
        // Both paths hold the same value, so the number of rows tells how many of the two keys
        // were read.
        m.values[machine] = m.values[view32] = {Text(L"p", L"C:\\p.exe")};
        m.kernelNames[machine] = c.machineName;
        m.kernelNames[view32] = c.view32Name;
        EXPECT_EQ(Scan(m).found.size(), c.findings) << c.what;
    }
}

TEST(StartupScan, DebuggersAndServicesStartTheProgramTheSystemWould) {
    FakeMachine m;
    m.Copy(L"C:\\Program Files\\v.exe");
    // Lower-case "windows" matches what ExpandedCommand gives for %SystemRoot%; another spelling
    // would not be found in the set.
    m.Copy(L"C:\\windows\\system32\\drivers\\v.sys");
    const std::wstring debuggers = kDebuggerOptionsLocation, services = kServicesLocation;
    m.subkeys[debuggers] = {L"empty.exe", L"notepad.exe"};
    m.values[debuggers + L"\\empty.exe"] = {Text(L"Debugger", L"")};
    // Unquoted with a space: "C:\Program.exe" does not exist on this machine, so the cut moves on
    // to "C:\Program Files\v.exe" and leaves "-z" out.
    m.values[debuggers + L"\\notepad.exe"] = {Text(L"Debugger", L"C:\\Program Files\\v.exe -z")};
    m.subkeys[services] = {L"clean", L"drv", L"named"};
    m.values[services + L"\\clean"] = {Text(L"ImagePath", L"C:\\windows\\clean.exe")};
    m.values[services + L"\\drv"] = {
        Text(L"ImagePath", L"%SystemRoot%\\system32\\drivers\\v.sys", regtype::kExpandSz)};
    // Another value of the service's key is not its image.
    m.values[services + L"\\named"] = {Text(L"Description", L"C:\\Program Files\\v.exe")};

    const Rows expected = {
        {L"notepad.exe", L"C:\\Program Files\\v.exe", debuggers + L"\\notepad.exe\\Debugger"},
        {L"drv", L"C:\\windows\\system32\\drivers\\v.sys", services + L"\\drv"},
    };
    EXPECT_EQ(Scan(m).found, expected);
}

TEST(StartupScan, StartupFoldersGiveShortcutsToCopiesAndCopies) {
    FakeMachine m;
    m.startupFolders = {L"C:\\User Startup", L"C:\\Common Startup"};
    m.folderFiles[L"C:\\User Startup"] = {L"to copy.lnk", L"to command.lnk", L"plain.txt"};
    m.folderFiles[L"C:\\Common Startup"] = {L"copy.exe", L"to nothing.lnk"};
    m.Copy(L"C:\\v.exe");
    m.Copy(L"C:\\Common Startup\\copy.exe");
    m.Copy(L"C:\\Common Startup\\to nothing.lnk");  // a copy named as a shortcut
    m.shortcutTargets[L"C:\\User Startup\\to copy.lnk"] = L"C:\\v.exe";
    m.shortcutTargets[L"C:\\User Startup\\to command.lnk"] = L"C:\\v.exe /background";
    // The target exists but is no copy, so the row expected for this entry must come from checking
    // the .lnk file itself.
    m.shortcutTargets[L"C:\\Common Startup\\to nothing.lnk"] = L"C:\\innocent.exe";
    m.files.insert(L"C:\\innocent.exe");

    // A shortcut's row has the shortcut's name but the target's path, without arguments such as
    // "/background". The Location is the folder, not the entry in it.
    const Rows expected = {
        {L"to copy.lnk", L"C:\\v.exe", L"C:\\User Startup"},
        {L"to command.lnk", L"C:\\v.exe", L"C:\\User Startup"},
        {L"copy.exe", L"C:\\Common Startup\\copy.exe", L"C:\\Common Startup"},
        {L"to nothing.lnk", L"C:\\Common Startup\\to nothing.lnk", L"C:\\Common Startup"},
    };
    EXPECT_EQ(Scan(m).found, expected);
}

TEST(StartupScan, ATaskIsFoundOnceByTheFirstActionThatStartsACopy) {
    FakeMachine m;
    m.Copy(L"C:\\Pro gram\\v.exe");
    m.Copy(L"C:\\v.exe");
    m.files.insert(L"C:\\innocent.exe");
    m.tasks = {L"\\Unreadable", L"\\Clean", L"\\Sub\\Two actions", L"\\Whole", L"\\Command line"};
    // The copy is named only in the arguments. The command itself is an existing file and is taken
    // whole, so this task must give no row.
    m.definitions[L"\\Clean"] = Task({{L"C:\\innocent.exe", L"C:\\v.exe"}});
    m.definitions[L"\\Sub\\Two actions"] =
        Task({{L"C:\\innocent.exe", L""}, {L"C:\\v.exe", L"/a"}, {L"C:\\Pro gram\\v.exe", L""}});
    // A command with spaces that names a file is taken whole, unquoted.
    m.definitions[L"\\Whole"] = Task({{L"C:\\Pro gram\\v.exe", L"-x"}});
    // A command that names no file is read with its arguments as one line.
    m.definitions[L"\\Command line"] = Task({{L"C:\\v.exe /run", L"now"}});

    // Each row is named by the last part of the task's path, while the Location keeps the full
    // path. "\Unreadable" comes first in the list, so these rows also show that a task without a
    // definition does not stop the scan.
    const Rows expected = {
        {L"Two actions", L"C:\\v.exe", L"\\Sub\\Two actions"},
        {L"Whole", L"C:\\Pro gram\\v.exe", L"\\Whole"},
        {L"Command line", L"C:\\v.exe", L"\\Command line"},
    };
    EXPECT_EQ(Scan(m).found, expected);
}

TEST(StartupScan, ACandidateThatCannotBeReadIsToldAndNotFound) {
    FakeMachine m;
    m.unreadable.insert(L"C:\\locked.exe");
    m.Copy(L"C:\\v.exe");
    // Two values name the same locked file, to show that it is reported once, and a copy follows
    // to show that the scan goes on after it.
    m.values[kRun] = {Text(L"locked", L"C:\\locked.exe"), Text(L"again", L"C:\\locked.exe"),
                      Text(L"copy", L"C:\\v.exe")};
    // Kept in a variable, unlike in the other tests, because both the rows and the sink's gaps of
    // the same run are checked.
    Scan scan(m);
    EXPECT_EQ(scan.found, (Rows{{L"copy", L"C:\\v.exe", kRun + L"\\copy"}}));
    EXPECT_EQ(scan.sink.gaps.unread, std::vector<std::wstring>{L"C:\\locked.exe"});
}

}  // namespace
}  // namespace purgex
