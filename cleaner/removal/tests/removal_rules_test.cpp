// The removal's text rules: Locations split into root, key and value; the
// report's layout against fixtures, byte for byte; its attribute texts; the
// texts the repair writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cleaner/removal/location.h"
#include "cleaner/removal/repair_table.h"
#include "cleaner/removal/virus_report.h"

namespace purgex {
namespace {

// Runs tables of literal inputs through the pure text functions of the removal and compares the
// results, so nothing on the machine is touched but the fixture files that are read. Each loop
// streams its input into the failure message, which is how a failing row is told from the others.
// The report is checked in two ways: by searching it for single blocks, or by passing it through
// Utf8 and comparing it whole with what Fixture reads. BaseInput gives those whole comparisons
// their fixed header texts. The tests share no state and can run in any order.
TEST(Location, SplitsAtTheFirstAndLastBackslash) {
    struct Case {
        std::wstring location, root, subKey, value;
    };
    const std::vector<Case> cases = {
        {L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\abc", L"HKEY_CURRENT_USER",
         L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"abc"},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run\\v x",
         L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", L"v x"},
        {L"HKEY_CURRENT_USER\\Software\\Run\\", L"HKEY_CURRENT_USER", L"Software\\Run",
         L""},  // default value
        {L"HKEY_CURRENT_USER\\abc", L"HKEY_CURRENT_USER", L"", L"abc"},
        {L"nothing", L"nothing", L"", L""},
        {L"", L"", L"", L""},
    };
    // The root ends at the first backslash, the value name starts after the last, and the key is
    // what lies between. With a single backslash, as in HKEY_CURRENT_USER\abc, the same one does
    // both jobs and the key is empty. With none, the whole text is the root.
    for (const Case& c : cases) {
        EXPECT_EQ(RootKeyOf(c.location), c.root) << c.location;
        EXPECT_EQ(SubKeyOf(c.location), c.subKey) << c.location;
        EXPECT_EQ(ValueNameOf(c.location), c.value) << c.location;
    }
}

// A value name may hold backslashes: the row's own name says where the key
// ends; a Location that does not end with it splits at its last backslash.
TEST(Location, SplitWithTheRowsValueName) {
    struct Case {
        std::wstring location, rowName, subKey, value;
    };
    // In the first row the name a\b is cut from the end as a whole, leaving Software\Run; the
    // plain split would give the key Software\Run\a and the value b. In the second, one backslash
    // of the pair is the separator and the other belongs to the name. In the fifth, the name
    // other\y does not match the end of the Location, so the last backslash decides.
    const std::vector<Case> cases = {
        {L"HKEY_CURRENT_USER\\Software\\Run\\a\\b", L"a\\b", L"Software\\Run", L"a\\b"},
        {L"HKEY_CURRENT_USER\\Software\\Run\\\\lead", L"\\lead", L"Software\\Run", L"\\lead"},
        {L"HKEY_CURRENT_USER\\Software\\Run\\abc", L"abc", L"Software\\Run", L"abc"},
        {L"HKEY_CURRENT_USER\\Software\\Run\\", L"", L"Software\\Run", L""},
        {L"HKEY_CURRENT_USER\\Software\\Run\\x\\y", L"other\\y", L"Software\\Run\\x", L"y"},
        {L"HKEY_CURRENT_USER\\a\\b", L"a\\b", L"a", L"b"},  // no key would be left: the plain split
    };
    for (const Case& c : cases) {
        const KeyAndValue split = SplitLocation(c.location, c.rowName);
        EXPECT_EQ(split.subKey, c.subKey) << c.location;
        EXPECT_EQ(split.valueName, c.value) << c.location;
    }
}

// The root must match as a whole word, in whatever letter case, and a backslash must follow it: a
// bare HKEY_CURRENT_USER names no value and gives None. The short form HKCU is not accepted
// either. None is what keeps a row's value out of reach of the deletion.
TEST(Location, OnlyTheUserAndMachineHivesAreRemovable) {
    struct Case {
        const wchar_t* location;
        Hive hive;
    };
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\K\\v", Hive::CurrentUser},
        {L"hkey_current_user\\K\\v", Hive::CurrentUser},
        {L"HKEY_LOCAL_MACHINE\\K\\v", Hive::LocalMachine},
        {L"Hkey_Local_Machine\\v", Hive::LocalMachine},
        {L"HKEY_USERS\\.DEFAULT\\K\\v", Hive::None},
        {L"HKEY_CLASSES_ROOT\\K\\v", Hive::None},
        {L"HKCU\\K\\v", Hive::None},
        {L"HKEY_CURRENT_USER", Hive::None},
    };
    for (const Case& c : cases) EXPECT_EQ(RemovableHiveOf(c.location), c.hive) << c.location;
}

TEST(Location, StartupPlaceOfEachKindOfFinding) {
    const std::wstring services = kServicesLocation;
    // A service needs both the services key and a last part equal to the row's name, so badsvc
    // with the name "other" is a plain Value, as is ImagePath one level deeper. Without a registry
    // root, a drive or a double backslash means a startup folder, and a single leading backslash
    // means a task. In the last row the name is the program's, not the value's, and the place is
    // still Value.
    const struct {
        std::wstring location, valueName;
        StartupPlace place;
    } cases[] = {
        {services + L"\\badsvc", L"badsvc", StartupPlace::Service},
        {L"hkey_local_machine\\system\\currentcontrolset\\services\\badsvc", L"badsvc",
         StartupPlace::Service},
        {services + L"\\badsvc", L"other", StartupPlace::Value},
        {services + L"\\badsvc\\ImagePath", L"ImagePath", StartupPlace::Value},
        {L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp", L"a.lnk",
         StartupPlace::StartupEntry},
        {L"\\\\server\\share\\Startup", L"a.exe", StartupPlace::StartupEntry},
        {L"\\Microsoft\\Updater", L"Updater", StartupPlace::Task},
        {L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\a", L"a",
         StartupPlace::Value},
        {L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution "
         L"Options\\taskmgr.exe\\Debugger",
         L"taskmgr.exe", StartupPlace::Value},
    };
    for (const auto& c : cases) EXPECT_EQ(StartupPlaceOf(c.location, c.valueName), c.place) << c.location;
}

// A debugger is read as a command line: only the machine's Image File
// Execution Options, one program's key, its "Debugger".
TEST(Location, IsDebuggerValueOnlyForOneProgramsDebugger) {
    // Written without a root, because the hive is passed apart. Exactly one non-empty name must
    // follow this key: the key alone, a trailing backslash with nothing after it, and a second
    // level below taskmgr.exe are all refused. The row with X appended shows that a mere common
    // prefix is not enough.
    const std::wstring options =
        L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
    const struct {
        Hive hive;
        std::wstring subKey, valueName;
        bool debugger;
    } cases[] = {
        {Hive::LocalMachine, options + L"\\taskmgr.exe", L"Debugger", true},
        {Hive::LocalMachine,
         L"SOFTWARE\\microsoft\\windows nt\\currentversion\\image file execution options\\regedit.exe",
         L"debugger", true},
        {Hive::CurrentUser, options + L"\\taskmgr.exe", L"Debugger", false},
        {Hive::LocalMachine, options + L"\\taskmgr.exe", L"GlobalFlag", false},
        {Hive::LocalMachine, options, L"Debugger", false},
        {Hive::LocalMachine, options + L"\\", L"Debugger", false},
        {Hive::LocalMachine, options + L"\\taskmgr.exe\\more", L"Debugger", false},
        {Hive::LocalMachine, options + L"X\\taskmgr.exe", L"Debugger", false},
        {Hive::LocalMachine, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Debugger", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDebuggerValue(c.hive, c.subKey, c.valueName), c.debugger)
            << c.subKey << L" " << c.valueName;
}

// The word is matched as a whole, not bit by bit. So 38, which is 2 + 4 + 32, has its own text
// HSA, while 39 is spelled out, and 128 with 8192 added is N/A although the bit for Normal is set.
TEST(VirusReport, AttributeTextNamesOnlyExactWords) {
    struct Case {
        std::optional<uint32_t> word;
        const wchar_t* text;
    };
    const Case cases[] = {
        {1, L"Read Only"},
        {2, L"Hidden"},
        {3, L"Read Only + Hidden"},
        {4, L"System"},
        {5, L"Read Only + System"},
        {6, L"Hidden + System"},
        {7, L"Read Only + Hidden + System"},
        {32, L"Archive"},
        {33, L"Read Only + Archive"},
        {34, L"Hidden + Archive"},
        {35, L"Read Only + Hidden + Archive"},
        {36, L"System + Archive"},
        {37, L"Read Only + System + Archive"},
        {38, L"HSA"},
        {39, L"Read Only + Hidden + System + Archive"},
        {128, L"Normal"},
        {0, L"N/A"},
        {16, L"N/A"},            // a folder
        {32 | 2048, L"N/A"},     // compressed
        {128 | 8192, L"N/A"},    // not indexed
        {std::nullopt, L"N/A"},  // not readable
    };
    // An empty optional cannot be dereferenced, so the message shows 0xFFFFFFFF in its place; the
    // number plays no part in the comparison.
    for (const Case& c : cases) EXPECT_EQ(AttributeText(c.word), c.text) << (c.word ? *c.word : 0xFFFFFFFF);
}

TEST(VirusReport, RegistryPlaceTextNamesEachPlace) {
    const std::wstring run = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::wstring options =
        L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
    const std::wstring startup =
        L"C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    // Only a plain value loses its name: h\i is cut as one name, leaving the Run key and not
    // Run\h. A debugger, a service, a startup folder and a task keep their Location whole, even
    // where it ends with the row's name, as for badsvc.
    const struct {
        std::wstring location, valueName, text;
    } cases[] = {
        {run + L"\\abc", L"abc", run},
        {run + L"\\", L"", run},
        {run + L"\\h\\i", L"h\\i", run},
        {options + L"\\taskmgr.exe\\Debugger", L"taskmgr.exe", options + L"\\taskmgr.exe\\Debugger"},
        {std::wstring(kServicesLocation) + L"\\badsvc", L"badsvc",
         std::wstring(kServicesLocation) + L"\\badsvc"},
        {startup, L"Photos.lnk", startup},
        {L"\\Folder\\Updater", L"Updater", L"\\Folder\\Updater"},
    };
    for (const auto& c : cases) EXPECT_EQ(RegistryPlaceText(c.location, c.valueName), c.text) << c.location;
}

// The cut is at the last backslash, so the dot in the folder a.b does no harm, and a path that
// ends with a backslash has an empty name.
TEST(VirusReport, FileNameOf) {
    EXPECT_EQ(FileNameOf(L"C:\\a.b\\virus.exe"), L"virus.exe");
    EXPECT_EQ(FileNameOf(L"virus.exe"), L"virus.exe");
    EXPECT_EQ(FileNameOf(L"C:\\dir\\"), L"");
}

TEST(VirusReport, AListSampleByItsNameWithTheListsSize) {
    ReportInput input;
    // The last field marks a sample that comes from a list. Its text is a name and not a path, so
    // the backslash in Win.Trojan\Agent:1 must survive, while the first sample is cut to
    // virus.exe. Missing attributes give N/A and do not drop the sample.
    input.samples = {{L"C:\\s\\virus.exe", 10, 32, false},
                     {L"Win.Trojan\\Agent:1", 1234, std::nullopt, true}};
    const std::wstring report = BuildVirusReport(input);
    EXPECT_NE(
        report.find(L"      [+] virus.exe\r\n            [-] Size: 10 Bytes\r\n            [-] Attributes: "
                    L"Archive\r\n"),
        std::wstring::npos);
    EXPECT_NE(report.find(L"      [+] Win.Trojan\\Agent:1\r\n            [-] Size: 1234 Bytes\r\n"
                          L"            [-] Attributes: N/A\r\n"),
              std::wstring::npos);
}

// The report as the UTF-8 bytes a fixture holds.
std::string Utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        // Each wchar_t is encoded by itself, in one to three bytes, which covers the texts used
        // here.
        const auto c = static_cast<uint32_t>(w);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Five high bits, then six low ones: U+0111 gives C4 91.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bits, then six and six: U+1ED9 gives E1 BB 99.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Fixture(const std::string& name) {
    // Binary mode keeps the CR LF line ends as stored; text mode on Windows would turn them into
    // LF and the comparison would fail.
    std::ifstream in(std::string(PURGEX_REMOVAL_FIXTURES) + "/" + name, std::ios::binary);
    // A fixture that cannot be opened is reported here by name; the function still returns, with
    // an empty string.
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Time and date enter the report as given texts, so its bytes do not depend on the clock or the
// locale of the machine.
ReportInput BaseInput() {
    ReportInput input;
    input.timeText = L"10:31:07 AM";
    input.dateText = L"12/15/2024";
    return input;
}

TEST(VirusReport, LayoutWithEveryKindOfFinding) {
    ReportInput input = BaseInput();
    // A missing size drops a sample even when its attributes are known; a size of 0 is a real size
    // and is a separate case. The name with U+0111 and U+1ED9 takes Utf8 through its two-byte and
    // three-byte branches.
    input.samples = {
        {L"D:\\samples\\virus.exe", 1234, 38},
        {L"D:\\samples\\gone.exe", std::nullopt, 32},  // no longer readable: left out
        {L"C:\\x\\\u0111\u1ed9c.scr", 100000000, 39},
        {L"noslash.exe", 0, std::nullopt},
    };
    // Here the value name comes first and the Location second. The empty name with a trailing
    // backslash is a key's default value.
    input.registry = {
        {L"Shell", L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Shell"},
        {L"", L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\"},
    };
    input.processes = {L"D:\\samples\\virus.exe"};
    input.files = {L"D:\\a\\virus.exe", L"D:\\b\\virus.exe"};
    EXPECT_EQ(Utf8(BuildVirusReport(input)), Fixture("report_full.txt"));
}

TEST(VirusReport, NoFindingsLeavesOnlyTheHeadings) {
    ReportInput input = BaseInput();
    // Samples are what was searched for, not findings, so one is given while the other lists stay
    // empty.
    input.samples = {{L"D:\\samples\\virus.exe", 1234, 128}};
    EXPECT_EQ(Utf8(BuildVirusReport(input)), Fixture("report_no_findings.txt"));
}

TEST(RepairTable, TextsWritten) {
    // The quotes keep a path with spaces as one argument, and %* hands on the remaining arguments.
    EXPECT_EQ(std::wstring(kOpenCommand), L"\"%1\" %*");
    // The separator is added only where the folder lacks one, and the comma at the end belongs to
    // the text.
    EXPECT_EQ(LogonProgramText(L"C:\\WINDOWS\\system32"), L"C:\\WINDOWS\\system32\\userinit.exe,");
    EXPECT_EQ(LogonProgramText(L"E:\\Win\\System32\\"), L"E:\\Win\\System32\\userinit.exe,");
    // The table must hold this action exactly once; a row lost or doubled fails here.
    size_t logonPrograms = 0;
    for (const RepairOperation& op : kRepairOperations)
        if (op.action == RepairAction::SetLogonProgram) ++logonPrograms;
    EXPECT_EQ(logonPrograms, 1u);
}

}  // namespace
}  // namespace purgex
