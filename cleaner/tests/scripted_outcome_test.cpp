/*
 * Checks how the outcome of a scripted run becomes an exit code and a section of report text. The
 * first test builds one ScriptedOutcome per table row and compares ExitCodeOf with the expected
 * code, so the rows together fix which condition wins when several hold. The second compares the
 * whole text of ScriptedReportSection for a filled outcome, then looks for single headings in that
 * of a default one.
 */
#include "cleaner/scripted_outcome.h"

#include <gtest/gtest.h>

#include <string>

#include "cleaner/command_line.h"

namespace purgex {
namespace {

TEST(ScriptedOutcome, CodesAreTakenInTheOrderThreeTwoFourOneZero) {
    ScanGaps unread;
    unread.AddUnread(L"D:\\locked.exe");
    ScanGaps unlisted;
    unlisted.AddUnlisted(L"D:\\System Volume Information\\");
    Findings stayed;
    stayed.files.push_back({L"D:\\held.exe"});

    // Rows with several conditions set fix the precedence: a failed report outranks everything,
    // then something that stayed or an abandoned removal, then an unread candidate, then a find.
    // Unlisted folders never alter the code, and a find still counts after all of it was removed.
    const struct {
        const char* what;
        bool reportFailed;
        size_t found;
        bool removalRan, abandoned;
        Findings stayed;
        ScanGaps gaps;
        int code;
    } cases[] = {
        {"nothing found", false, 0, false, false, {}, {}, kExitClean},
        {"folders not listed change nothing", false, 0, false, false, {}, unlisted, kExitClean},
        {"found", false, 2, false, false, {}, unlisted, kExitFound},
        {"found and all removed", false, 2, true, false, {}, {}, kExitFound},
        {"a candidate not read", false, 0, false, false, {}, unread, kExitIncomplete},
        {"found, and a candidate not read", false, 2, true, false, {}, unread, kExitIncomplete},
        {"something stayed", false, 2, true, false, stayed, {}, kExitNotRemoved},
        {"something stayed, and a candidate not read", false, 2, true, false, stayed, unread,
         kExitNotRemoved},
        {"the removal cut short", false, 2, true, true, {}, {}, kExitNotRemoved},
        {"the report not written", true, 2, true, false, stayed, unread, kExitBadArguments},
    };
    for (const auto& c : cases) {
        ScriptedOutcome outcome;
        outcome.reportFailed = c.reportFailed;
        outcome.found = c.found;
        outcome.removalRan = c.removalRan;
        outcome.abandoned = c.abandoned;
        outcome.stayed = c.stayed;
        outcome.gaps = c.gaps;
        // EXPECT lets the loop go on after a mismatch, so the row's text is needed to tell which
        // case failed.
        EXPECT_EQ(ExitCodeOf(outcome), c.code) << c.what;
    }
}

TEST(ScriptedOutcome, TheReportSectionNamesWhatStayedAndWhatWasNotLookedAt) {
    ScriptedOutcome outcome;
    outcome.removalRan = true;
    outcome.stayed.registry.push_back({L"v", L"D:\\v.exe", L"HKEY_CURRENT_USER\\Run\\v"});
    outcome.stayed.files.push_back({L"D:\\held.exe"});
    // One folder is added twice: three calls must give a count of 2 and two rows, in the order
    // first added.
    for (const wchar_t* folder : {L"D:\\a\\", L"D:\\b\\", L"D:\\a\\"}) outcome.gaps.AddUnlisted(folder);
    outcome.gaps.AddUnread(L"D:\\locked.exe");
    // One registry entry and one file make the 2 that stayed. The registry entry comes first and
    // is shown by its third string, not by its name or file.
    EXPECT_EQ(ScriptedReportSection(outcome),
              L"\r\n\r\n\r\n[o] Purgex /scan:\r\n"
              L"      [+] Stayed after the removal: 2\r\n"
              L"            [-] HKEY_CURRENT_USER\\Run\\v\r\n"
              L"            [-] D:\\held.exe\r\n"
              L"      [+] Folders that could not be listed: 2\r\n"
              L"            [-] D:\\a\\\r\n"
              L"      [+] Files of a sample's size that could not be read: 1\r\n"
              L"            [-] D:\\locked.exe");

    // Without a removal there is nothing to say of what stayed.
    const std::wstring clean = ScriptedReportSection(ScriptedOutcome{});
    EXPECT_EQ(clean.find(L"Stayed"), std::wstring::npos);
    // The folder heading is still written with a count of 0, while the one for what stayed depends
    // on removalRan.
    EXPECT_NE(clean.find(L"Folders that could not be listed: 0\r\n"), std::wstring::npos) << clean;
}

}  // namespace
}  // namespace purgex
