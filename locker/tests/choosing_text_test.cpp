// Path parts and the password meter, on the cases that decide their rules.
#include <gtest/gtest.h>

#include "locker/password_quality.h"
#include "locker/path_parts.h"

namespace {

TEST(PathParts, NameAndTypeComeFromTheLastMark) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* type;
    };
    const Case cases[] = {
        {L"C:\\docs\\report.doc", L"report.doc", L"doc"},
        {L"C:\\docs\\A.EXE", L"A.EXE", L"EXE"},
        {L"C:\\docs\\archive.tar.gz", L"archive.tar.gz", L"gz"},
        {L"C:\\my.docs\\README", L"README", L"docs\\README"},  // a folder's dot counts
        {L"README", L"README", L"README"},                     // no mark at all: the whole path
        {L"C:\\docs\\", L"", L"C:\\docs\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sealdex::GetFileName(c.path), c.name);
        EXPECT_EQ(sealdex::GetFileType(c.path), c.type);
    }
    EXPECT_EQ(sealdex::FileSizeCaption(1234), L"1234 Bytes");
}

TEST(PasswordQuality, RatesByLengthAndKindsOfCharacters) {
    struct Case {
        const char* text;
        int quality;
    };
    const Case cases[] = {
        {"", 0},
        {"abcd", 0},    // fewer than 5 characters
        {"abcabc", 0},  // one piece repeated
        {"aaaaa", 0},
        {"abcdef", 18},                             // 6 lower-case letters
        {"abcdeF", 22},                             // 18 * 1.2 = 21.6
        {"abcdeF1", 35},                            // 21 * 1.2 = 25.2 -> 25; * 1.4 = 35
        {"abcab", 15},                              // the last, shorter piece differs: not a repetition
        {"ab#cd", 22},                              // 15 * 1.5 = 22.5, half to even
        {"abc#efg", 32},                            // 21 * 1.5 = 31.5, half to even
        {"ab[cd", 15},                              // codes 91-96 do not count as signs
        {"ab cd", 22},                              // a space does
        {"12345", 15},                              // digits without letters add nothing
        {"abc\xE9z", 22},                           // a code above 122
        {"900150983CD24FB0D6963F7D28E17F72", 100},  // a key file's fingerprint text
    };
    for (const Case& c : cases) EXPECT_EQ(sealdex::PasswordQuality(c.text), c.quality) << c.text;
    EXPECT_EQ(sealdex::PasswordQuality(std::string(100000, 'a') + "b"), 100);
}

}  // namespace
