/*
 * Reduces the outcome of a scan to one exit code and lays out the same outcome as report text,
 * reading it without changing it.
 */
#include "cleaner/scripted_outcome.h"

#include <vector>

#include "cleaner/command_line.h"

namespace purgex {

int ExitCodeOf(const ScriptedOutcome& outcome) {
    if (outcome.reportFailed) return kExitBadArguments;
    // A removal that leaves nothing falls through to the tests below, and as found still counts
    // what the scan saw, it ends in kExitFound unless a file went unread.
    if (outcome.removalRan && (outcome.abandoned || outcome.stayed.Count() > 0)) return kExitNotRemoved;
    if (!outcome.gaps.unread.empty()) return kExitIncomplete;
    if (outcome.found > 0) return kExitFound;
    return kExitClean;
}

namespace {

constexpr wchar_t kHeading[] = L"      [+] ";
constexpr wchar_t kItem[] = L"            [-] ";

}  // namespace

std::wstring ScriptedReportSection(const ScriptedOutcome& outcome) {
    // Each line gets its break in front, so the first empty one ends the report's last line and
    // two blank lines follow before the title.
    std::vector<std::wstring> lines = {L"", L"", L"[o] Purgex /scan:"};
    if (outcome.removalRan) {
        const Findings& stayed = outcome.stayed;
        // One operand must be a std::wstring, since two wide character arrays cannot be joined
        // with +.
        lines.push_back(kHeading + std::wstring(L"Stayed after the removal: ") +
                        std::to_wstring(stayed.Count()));
        for (const RegistryFinding& f : stayed.registry) lines.push_back(kItem + f.location);
        for (const ProcessFinding& f : stayed.processes) lines.push_back(kItem + f.executablePath);
        for (const FileFinding& f : stayed.files) lines.push_back(kItem + f.path);
    }
    lines.push_back(kHeading + std::wstring(L"Folders that could not be listed: ") +
                    std::to_wstring(outcome.gaps.unlistedCount));
    // Only the first path is kept, however high the count.
    if (outcome.gaps.unlistedCount > 0) lines.push_back(kItem + outcome.gaps.firstUnlisted);
    lines.push_back(kHeading + std::wstring(L"Files of a sample's size that could not be read: ") +
                    std::to_wstring(outcome.gaps.unread.size()));
    for (const std::wstring& path : outcome.gaps.unread) lines.push_back(kItem + path);
    std::wstring text;
    for (const std::wstring& line : lines) text += L"\r\n" + line;
    return text;
}

}  // namespace purgex
