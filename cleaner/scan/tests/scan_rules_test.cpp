#include "cleaner/scan/scan_rules.h"

#include <gtest/gtest.h>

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

TEST(ScanRules, ExtensionPattern) {
    EXPECT_EQ(ExtensionPattern(L"EXE"), L"*.EXE");
    EXPECT_EQ(ExtensionPattern(L""), L"*.");  // files without an extension
    EXPECT_EQ(ExtensionPattern(L"B\\VIRUS"), L"*.B\\VIRUS");
}

struct DataCase {
    uint32_t type;
    std::vector<uint8_t> data;
    std::string expected;
};

TEST(ScanRules, RegistryDataText) {
    const std::vector<DataCase> cases = {
        {regtype::kSz, {'a', 'b', 0, 'c', 0}, "ab"},
        {regtype::kSz, {'n', 'o', 'n', 'u', 'l'}, "nonul"},
        {regtype::kExpandSz, {'%', 'W', '%', 0}, "%W%"},
        {regtype::kMultiSz, {'o', 'n', 'e', 0, 't', 'w', 'o', 0, 0}, "one"},
        {regtype::kSz, {0xE9, 0}, "\xE9"},
        {regtype::kSz, {}, ""},
        {regtype::kBinary, {0x00, 0x0A, 0xFF}, "00 0A FF "},
        {regtype::kBinary, {}, ""},
        {regtype::kDword, {0x01, 0x00, 0x00, 0x00}, "0001"},
        {regtype::kDword, {0x78, 0x56, 0x34, 0x12}, "12345678"},
        {regtype::kDword, {0x0A, 0xB0, 0x00, 0xFF}, "FF0B0A"},
        {regtype::kDword, {0x05}, "5"},
        {regtype::kNone, {1, 2}, " Khong xac dinh duoc !"},
        {regtype::kDwordBigEndian, {0, 0, 0, 1}, " Khong xac dinh duoc !"},
        {regtype::kQword, {1, 0, 0, 0, 0, 0, 0, 0}, " Khong xac dinh duoc !"},
        {regtype::kLink, {}, " Khong xac dinh duoc !"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegistryDataText(c.type, c.data), c.expected) << "type " << c.type << " -> " << c.expected;
}

}  // namespace
}  // namespace purgex
