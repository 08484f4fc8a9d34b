/*
 * Runs SafeRestoreName over a table of stored names and compares both the verdict and the cleaned
 * name, then checks the wording NameRefusalText gives for two of the refusals. In the table a
 * usable row ends as one plain name component, and a refused row ends with an empty name, so a
 * caller cannot go on with half a name by mistake.
 */
#include "stub/file_name.h"

#include <gtest/gtest.h>

namespace latchkin {
namespace {

// The name is cut to its last component before it is judged: "..\Com1" becomes "Com1", which is
// then refused as a device whatever its case. The device rule looks at the part before the first
// dot, so "lpt9.tar.gz" is refused while "COM10" and "CONSOLE.txt" pass. The longest usable name
// is 255 characters.
TEST(SafeRestoreName, KeepsOnlyAnOrdinaryNameInTheTargetFolder) {
    const struct {
        std::wstring stored;
        NameVerdict verdict;
        std::wstring name;
    } cases[] = {
        {L"report.doc", NameVerdict::Usable, L"report.doc"},
        {L"G\u1EE3i \u00FD.txt", NameVerdict::Usable, L"G\u1EE3i \u00FD.txt"},
        // Only the last component: no climbing out, no other drive.
        {L"..\\..\\Windows\\evil.exe", NameVerdict::Usable, L"evil.exe"},
        {L"C:\\Windows\\win.ini", NameVerdict::Usable, L"win.ini"},
        {L"a/b/c.txt", NameVerdict::Usable, L"c.txt"},
        {L"\\\\server\\share\\x.bin", NameVerdict::Usable, L"x.bin"},
        // Characters a name cannot hold, drive-relative names and streams.
        {L"C:evil.txt", NameVerdict::Usable, L"C_evil.txt"},
        {L"file.txt:hidden", NameVerdict::Usable, L"file.txt_hidden"},
        {L"a<b>c|d?e*f\"g", NameVerdict::Usable, L"a_b_c_d_e_f_g"},
        {std::wstring(L"tab\tnew\nnul") + L'\0' + L"x", NameVerdict::Usable, L"tab_new_nul_x"},
        // Trailing dots and spaces would be dropped by the platform.
        {L"report.doc. . ", NameVerdict::Usable, L"report.doc"},
        {L"", NameVerdict::Empty, L""},
        {L".", NameVerdict::Empty, L""},
        {L"..", NameVerdict::Empty, L""},
        {L" . .. ", NameVerdict::Empty, L""},
        {L"folder\\", NameVerdict::Empty, L""},
        {L"..\\..", NameVerdict::Empty, L""},
        {L"CON", NameVerdict::Device, L""},
        {L"con.txt", NameVerdict::Device, L""},
        {L"NUL .doc", NameVerdict::Device, L""},
        {L"..\\Com1", NameVerdict::Device, L""},
        {L"lpt9.tar.gz", NameVerdict::Device, L""},
        {L"CONIN$", NameVerdict::Device, L""},
        {L"COM\u00B9", NameVerdict::Device, L""},
        {L"CONSOLE.txt", NameVerdict::Usable, L"CONSOLE.txt"},
        {L"COM10", NameVerdict::Usable, L"COM10"},
        {L"nullable", NameVerdict::Usable, L"nullable"},
        {std::wstring(255, L'a'), NameVerdict::Usable, std::wstring(255, L'a')},
        {std::wstring(256, L'a'), NameVerdict::TooLong, L""},
    };
    for (const auto& c : cases) {
        // Verdict and name are compared separately, so a right verdict with a wrongly cleaned name
        // still fails.
        const RestoreName got = SafeRestoreName(c.stored);
        EXPECT_EQ(got.verdict, c.verdict) << c.stored.size();
        EXPECT_EQ(got.name, c.name) << c.stored.size();
    }
}

TEST(NameRefusalText, SaysWhyAndShowsOnlyTheStartOfALongName) {
    EXPECT_NE(NameRefusalText(NameVerdict::Device, L"CON").find(L"\"CON\" is the name of a device"),
              std::wstring::npos);
    // A name of 5000 characters must give a text under 200, short enough for a message box, that
    // still states the reason.
    const std::wstring text = NameRefusalText(NameVerdict::TooLong, std::wstring(5000, L'a'));
    EXPECT_LT(text.size(), 200u);
    EXPECT_NE(text.find(L"too long"), std::wstring::npos);
}

}  // namespace
}  // namespace latchkin
