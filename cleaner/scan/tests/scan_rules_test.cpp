#include "cleaner/scan/scan_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace purgex {
namespace {

struct TextCase {
    std::wstring input;
    std::wstring expected;
};

TEST(ScanRules, ExtensionOf) {
    const std::vector<TextCase> cases = {
        {L"C:\\X\\virus.exe", L"exe"},
        {L"C:\\A.B\\VIRUS", L"B\\VIRUS"},  // a dot in a folder counts when the name has none
        {L"X.", L""},
        {L"C:\\X\\VIRUS", L"C:\\X\\VIRUS"},  // no dot: the whole text
        {L"a.tar.gz", L"gz"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.input), c.expected) << c.input;
}

TEST(ScanRules, ValueToPath) {
    const std::vector<TextCase> cases = {
        {L"\"C:\\Pro gram\\v.exe\" /run -x", L"C:\\Pro gram\\v.exe"},
        {L"C:\\v.exe /run", L"C:\\v.exe /run"},  // unquoted arguments stay part of the path
        {L"%WINDIR%\\v.exe", L"%WINDIR%\\v.exe"},
        {L"\"C:\\open\\v.exe", L"C:\\open\\v.exe"},  // no closing quote: the rest
        {L"\"\"", L""},
        {L"\"", L""},
        {L"", L""},
        {L" \"C:\\v.exe\"", L" \"C:\\v.exe\""},  // only a leading quote counts
    };
    for (const auto& c : cases) EXPECT_EQ(ValueToPath(c.input), c.expected) << c.input;
}

TEST(ScanRules, SameIgnoringAsciiCase) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    };
    const Case cases[] = {
        {L"HKEY_Current_User", L"hkey_current_user", true},
        {L"Run", L"Run ", false},
        {L"", L"", true},
        {L"[a]", L"[A]", true},
        {L"@", L"`", false},                          // neighbours of the letters are no letters
        {L"\u00E9t\u00E9", L"\u00C9T\u00C9", false},  // only ASCII letters are folded
    };
    for (const Case& c : cases) EXPECT_EQ(SameIgnoringAsciiCase(c.a, c.b), c.same) << c.a << L" " << c.b;
}

TEST(ScanRules, TrimNullAndQualifyPath) {
    EXPECT_EQ(TrimNull(std::wstring(L"name\0junk\0", 10)), L"name");
    EXPECT_EQ(TrimNull(L"whole"), L"whole");
    EXPECT_EQ(TrimNull(std::wstring(L"\0x", 2)), L"");

    EXPECT_EQ(QualifyPath(L"C:"), L"C:\\");
    EXPECT_EQ(QualifyPath(L"C:\\"), L"C:\\");
    EXPECT_EQ(QualifyPath(L"D:\\a\\b"), L"D:\\a\\b\\");
}

TEST(ScanRules, DriveRootSkipsDriveA) {
    const std::vector<TextCase> cases = {
        {L"C:\\", L"C:\\"}, {L"d: [DATA]", L"D:\\"}, {L"z:", L"Z:\\"},
        {L"A:\\", L""},     {L"a: [floppy]", L""},   {L"C", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveRoot(c.input), c.expected) << c.input;
}

TEST(ScanRules, ParseProcessId) {
    struct Case {
        const wchar_t* text;
        bool ok;
        uint32_t pid;
    };
    const Case cases[] = {{L"1234", true, 1234},     {L"4294967295", true, 4294967295u},
                          {L"4294967296", false, 0}, {L"", false, 0},
                          {L"-4", false, 0},         {L" 4", false, 0},
                          {L"4x", false, 0},         {L"99999999999", false, 0}};
    for (const Case& c : cases) {
        uint32_t pid = 0;
        EXPECT_EQ(ParseProcessId(c.text, pid), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(pid, c.pid) << c.text;
        }
    }
}

TEST(ScanRules, ExtensionPattern) {
    EXPECT_EQ(ExtensionPattern(L"EXE"), L"*.EXE");
    EXPECT_EQ(ExtensionPattern(L""), L"*.");  // files without an extension
    EXPECT_EQ(ExtensionPattern(L"B\\VIRUS"), L"*.B\\VIRUS");
}

struct DataCase {
    uint32_t type;
    std::vector<uint8_t> data;
    std::wstring expected;
};

// Text as the Unicode calls give it: UTF-16 little-endian.
std::vector<uint8_t> Utf16(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

TEST(ScanRules, RegistryDataText) {
    std::vector<uint8_t> odd = Utf16(u"ab");
    odd.push_back('c');  // half a character at the end
    const std::vector<DataCase> cases = {
        {regtype::kSz, Utf16(std::u16string(u"ab\0c\0", 5)), L"ab"},
        {regtype::kSz, Utf16(u"nonul"), L"nonul"},
        {regtype::kExpandSz, Utf16(std::u16string(u"%W%\0", 4)), L"%W%"},
        {regtype::kMultiSz, Utf16(std::u16string(u"one\0two\0\0", 9)), L"one"},
        {regtype::kSz, Utf16(std::u16string(u"D:\\uni\\\u75C5\u6BD2.vxq\0", 15)),
         L"D:\\uni\\\u75C5\u6BD2.vxq"},
        {regtype::kSz, odd, L"ab"},
        {regtype::kSz, {}, L""},
        {regtype::kBinary, {0x00, 0x0A, 0xFF}, L"00 0A FF "},
        {regtype::kBinary, {}, L""},
        {regtype::kDword, {0x01, 0x00, 0x00, 0x00}, L"0001"},
        {regtype::kDword, {0x78, 0x56, 0x34, 0x12}, L"12345678"},
        {regtype::kDword, {0x0A, 0xB0, 0x00, 0xFF}, L"FF0B0A"},
        {regtype::kDword, {0x05}, L"5"},
        {regtype::kNone, {1, 2}, L" Khong xac dinh duoc !"},
        {regtype::kDwordBigEndian, {0, 0, 0, 1}, L" Khong xac dinh duoc !"},
        {regtype::kQword, {1, 0, 0, 0, 0, 0, 0, 0}, L" Khong xac dinh duoc !"},
        {regtype::kLink, {}, L" Khong xac dinh duoc !"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(RegistryDataText(cases[i].type, cases[i].data), cases[i].expected) << "case " << i;
}

// The removal reads a value again before deleting it, and deletes it only
// while it still names the row's file as the scan would read it.
TEST(ScanRules, ValueNamesFile) {
    const std::wstring file = L"C:\\Temp\\virus.exe";
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> data;
        bool names;
    };
    const std::vector<Case> cases = {
        {"unchanged", regtype::kSz, Utf16(u"C:\\Temp\\virus.exe"), true},
        {"quoted with arguments, as found", regtype::kSz, Utf16(u"\"C:\\Temp\\virus.exe\" /s"), true},
        {"an expandable string", regtype::kExpandSz, Utf16(std::u16string(u"C:\\Temp\\virus.exe\0x", 19)),
         true},
        {"pointed at another file", regtype::kSz, Utf16(u"C:\\Program Files\\Tool\\tool.exe"), false},
        {"arguments added, unquoted", regtype::kSz, Utf16(u"C:\\Temp\\virus.exe /s"), false},
        {"another letter case", regtype::kSz, Utf16(u"c:\\temp\\VIRUS.exe"), false},
        {"no longer text", regtype::kBinary, Utf16(u"C:\\Temp\\virus.exe"), false},
        {"emptied", regtype::kSz, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueNamesFile(c.type, c.data.data(), c.data.size(), file), c.names) << c.what;
    EXPECT_FALSE(ValueNamesFile(regtype::kSz, nullptr, 0, L""));  // a row without a path deletes nothing
}

// A 32-bit build on 64-bit Windows must not read the machine keys in the
// 32-bit view and delete in the 64-bit one: every key is opened in the 64-bit
// view in either build, and the 32-bit view's keys are named by their path
// there, so that a Location names one key for the scan and the removal.
TEST(ScanRules, OneRegistryViewForTheScanAndTheRemoval) {
    constexpr uint32_t kKeyRead = 0x20019, kKeySetValue = 0x0002, kKeyAllAccess = 0xF003F;
    for (uint32_t rights : {kKeyRead, kKeySetValue, kKeyAllAccess}) {
        EXPECT_EQ(RegistryAccess(rights) & ~kRegistry64BitView, rights);
        EXPECT_EQ(RegistryAccess(rights) & 0x0300u, 0x0100u);  // KEY_WOW64_64KEY, never KEY_WOW64_32KEY
    }
    const std::wstring prefix = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    for (size_t i = 0; i < 3; ++i) {
        const std::wstring native = kStartupKeys[2 + i];
        const std::wstring wow = kStartupKeys32BitView[i];
        ASSERT_EQ(native.rfind(prefix, 0), 0u) << i;
        EXPECT_EQ(wow, prefix + L"WOW6432Node\\" + native.substr(prefix.size())) << i;
    }
}

}  // namespace
}  // namespace purgex

namespace purgex {
namespace {

TEST(ScanRules, CommandProgramFindsTheProgramAsTheSystemDoes) {
    const std::vector<std::wstring> files = {L"C:\\Program Files\\v\\up.exe", L"C:\\Program",
                                             L"C:\\v\\copy.exe"};
    const auto isFile = [&](const std::wstring& path) {
        return std::find(files.begin(), files.end(), path) != files.end();
    };
    const struct {
        const wchar_t* command;
        const wchar_t* program;
    } cases[] = {
        {L"\"C:\\v\\copy.exe\" -k netsvcs", L"C:\\v\\copy.exe"},
        {L"\"C:\\v\\open", L"C:\\v\\open.exe"},
        {L"C:\\v\\copy.exe -k netsvcs", L"C:\\v\\copy.exe"},
        {L"C:\\v\\copy.exe", L"C:\\v\\copy.exe"},
        {L"  C:\\v\\copy.exe /s", L"C:\\v\\copy.exe"},
        {L"\\??\\C:\\v\\copy.exe", L"C:\\v\\copy.exe"},
        // A file at the first part of an unquoted path with spaces is never
        // started without an extension: the path's own program is.
        {L"C:\\Program Files\\v\\up.exe /q", L"C:\\Program Files\\v\\up.exe"},
        {L"C:\\nothing here\\x.exe -a", L"C:\\nothing here\\x.exe -a"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandProgram(c.command, isFile), c.program) << c.command;
}

// Each piece with ".exe" when its name has no extension, as it is when it
// has one: a file C:\Program.exe takes over every unquoted
// "C:\Program Files\..." command, a file C:\Program never does.
TEST(ScanRules, CommandProgramAddsExeAsTheSystemDoes) {
    const struct {
        std::vector<std::wstring> files;
        const wchar_t* command;
        const wchar_t* program;
    } cases[] = {
        {{L"C:\\Program.exe", L"C:\\Program Files\\v\\up.exe"},
         L"C:\\Program Files\\v\\up.exe -k",
         L"C:\\Program.exe"},
        {{L"C:\\Program", L"C:\\Program Files\\v\\up.exe"},
         L"C:\\Program Files\\v\\up.exe -k",
         L"C:\\Program Files\\v\\up.exe"},
        {{L"C:\\Program", L"C:\\Program.exe"}, L"C:\\Program Files\\v\\up.exe", L"C:\\Program.exe"},
        {{L"C:\\v\\copy", L"C:\\v\\copy.exe"}, L"C:\\v\\copy", L"C:\\v\\copy.exe"},
        {{L"C:\\v\\copy"}, L"\"C:\\v\\copy\" -k", L"C:\\v\\copy.exe"},
        {{L"C:\\v\\copy"}, L"C:\\v\\copy", L"C:\\v\\copy.exe"},
        {{L"C:\\Program Files\\v\\up.exe"},
         L"C:\\Program Files\\v\\up.exe -k",
         L"C:\\Program Files\\v\\up.exe"},
        {{L"C:\\Program Files\\v.exe"}, L"C:\\Program Files\\v dir\\up.exe", L"C:\\Program Files\\v.exe"},
        {{L"C:\\v\\copy.exe"}, L"C:\\v\\copy -k", L"C:\\v\\copy.exe"},
        {{L"C:\\v\\copy.exe"}, L"C:\\v\\copy", L"C:\\v\\copy.exe"},
        {{L"C:\\v\\copy.exe"}, L"\"C:\\v\\copy\" -k", L"C:\\v\\copy.exe"},
        {{L"C:\\v\\copy.exe"}, L"\\??\\C:\\v\\copy", L"C:\\v\\copy.exe"},
        // A dot in a folder's name is no extension.
        {{L"C:\\v.d\\copy.exe"}, L"C:\\v.d\\copy /s", L"C:\\v.d\\copy.exe"},
        // A name with an extension, even an empty one, is never given ".exe".
        {{L"C:\\v\\copy.com.exe", L"C:\\v\\copy..exe"}, L"C:\\v\\copy.com -k", L"C:\\v\\copy.com -k"},
        {{L"C:\\v\\copy..exe"}, L"C:\\v\\copy. -k", L"C:\\v\\copy. -k"},
        {{L".exe"}, L"", L""},
    };
    for (const auto& c : cases) {
        const auto isFile = [&](const std::wstring& path) {
            return std::find(c.files.begin(), c.files.end(), path) != c.files.end();
        };
        EXPECT_EQ(CommandProgram(c.command, isFile), c.program) << c.command;
    }
}

// The removal's check of a place by its text alone, once the file is gone:
// the program cut as the scan cut it, no other.
TEST(ScanRules, CommandNamesFileByTheTextAlone) {
    const struct {
        const wchar_t* command;
        const wchar_t* file;
        bool names;
    } cases[] = {
        {L"D:\\v\\copy.exe", L"D:\\v\\copy.exe", true},
        {L"D:\\v\\copy.exe -k netsvcs", L"D:\\v\\copy.exe", true},
        {L"\"D:\\my files\\copy.exe\" /s", L"D:\\my files\\copy.exe", true},
        {L"D:\\my files\\copy.exe /s", L"D:\\my files\\copy.exe", true},
        {L"\\??\\D:\\v\\copy.exe", L"D:\\v\\copy.exe", true},
        {L"D:\\v\\copy.exe.bak", L"D:\\v\\copy.exe", false},  // a longer name
        {L"D:\\v\\other.exe -k", L"D:\\v\\copy.exe", false},
        {L"\"D:\\v\\copy.exe -k\"", L"D:\\v\\copy.exe", false},  // quoted: the whole inside
        {L"d:\\v\\copy.exe", L"D:\\v\\copy.exe", false},         // exact, as the scan's path
        {L"", L"", false},
        {L"D:\\v\\copy.exe", L"", false},
        {L"C:\\Program Files\\v\\up.exe -k", L"C:\\Program.exe", true},
        {L"C:\\Program Files\\v\\up.exe -k", L"C:\\Program Files\\v\\up.exe", true},
        {L"\"D:\\v\\copy\" /s", L"D:\\v\\copy.exe", true},
        {L"D:\\v\\copy.com", L"D:\\v\\copy.com.exe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandNamesFile(c.command, c.file), c.names) << c.command;
}

TEST(ScanRules, PolicyRunKeysAreTheUsersTheMachinesAndItsThirtyTwoBitView) {
    const std::wstring tail = L"Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
    EXPECT_EQ(std::wstring(kPolicyRunKeys[0]), L"HKEY_CURRENT_USER\\Software\\" + tail);
    EXPECT_EQ(std::wstring(kPolicyRunKeys[1]), L"HKEY_LOCAL_MACHINE\\SOFTWARE\\" + tail);
    EXPECT_EQ(std::wstring(kPolicyRunKeys[2]), L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\" + tail);
}

}  // namespace
}  // namespace purgex
