#include "cleaner/scripted_scan.h"

#include <windows.h>

#include <shellapi.h>

#include "cleaner/frm_main.h"
#include "cleaner/removal/removal.h"
#include "cleaner/removal/report_facts.h"
#include "cleaner/removal/text_file.h"
#include "cleaner/removal/virus_report.h"
#include "cleaner/sample_list.h"
#include "cleaner/scan/disk_scan.h"
#include "cleaner/scan/process_scan.h"
#include "cleaner/scan/registry_scan.h"
#include "cleaner/scripted_outcome.h"
#include "common/file_find.h"
#include "common/message_loop.h"

namespace purgex {

namespace {

// To the standard error, as UTF-8, when the program was given one (a
// script's console or a pipe); false when there is none.
bool WriteToStandardError(const std::wstring& text) {
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
    const std::wstring line = text + L"\r\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes <= 0) return false;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes, nullptr,
                        nullptr);
    DWORD written = 0;
    return WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) && written > 0;
}

void Tell(const std::wstring& text, bool error, bool quiet) {
    if (WriteToStandardError(text) || quiet) return;
    MessageBoxW(nullptr, text.c_str(), error ? L"Error" : L"Purgex",
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

constexpr wchar_t kSampleNeverMatchesMessage[] =
    L"larger than 5,000,000 bytes, the most a scan reads of a file: no copy of it can be found";

// The samples the command line names, in its order; false (after telling
// why) when a sample or list cannot be used at all. A sample or list line
// larger than any candidate the scan reads could never match.
bool LoadSources(const CommandLine& line, std::vector<Sample>& samples) {
    for (const SampleSource& source : line.sources) {
        if (!source.list) {
            const std::optional<uint64_t> size = suite::FileSize(source.path);
            if (size && *size > kMaxCandidateSize) {
                Tell(source.path + L": " + kSampleNeverMatchesMessage, true, line.quiet);
                return false;
            }
            const NewSample taken = ReadNewSample(source.path);
            if (taken.refusal != SampleRefusal::None) {
                Tell(source.path + L": " + RefusalMessage(taken.refusal), true, line.quiet);
                return false;
            }
            samples.push_back(taken.sample);
            continue;
        }
        const ListFile list = ReadListFile(source.path, kMaxCandidateSize);
        if (!list.read) {
            Tell(source.path + L": " + kListUnreadableMessage, true, line.quiet);
            return false;
        }
        // A list with some bad lines still gives its good ones, as in the
        // window.
        const std::wstring refused = RefusedLinesMessage(list.reading);
        if (!refused.empty()) Tell(source.path + L": " + refused, false, line.quiet);
        for (Sample& sample : NewListedSamples(samples, list.reading.samples))
            samples.push_back(std::move(sample));
    }
    if (samples.empty()) {
        Tell(kNoSampleMessage, true, line.quiet);
        return false;
    }
    return true;
}

// The removal as the kill runs it, with the command line's repairs; what it
// dealt with is gone from wherever the findings are kept.
using Removal = std::function<RemovalResult(const RepairChoice&)>;

// The end of a scan: the report's text as the window shows it, taken now;
// the removal, only when something was found; then the report file, with its
// own section, and the exit code.
int FinishScan(const CommandLine& line, const std::vector<Sample>& samples, const Findings& found,
               const ScanGaps& gaps, const Removal& remove) {
    ReportInput input = ReportInputOf(samples, found);
    const ReportClock clock = CurrentReportClock();
    input.timeText = clock.time;
    input.dateText = clock.date;
    const std::wstring report = BuildVirusReport(input);

    ScriptedOutcome outcome;
    outcome.found = found.Count();
    outcome.gaps = gaps;
    if (line.remove && outcome.found > 0) {
        RepairChoice repairs;
        repairs.system = repairs.hosts = repairs.autorun = line.repair;
        repairs.onlyAfterRemoval = true;
        const RemovalResult result = remove(repairs);
        // The store could not keep anything: nothing was removed, and why is told.
        if (!result.storeProblem.empty()) Tell(result.storeProblem, true, line.quiet);
        outcome.removalRan = true;
        outcome.abandoned = result.abandoned;
        outcome.stayed = FindingsKept(found, result);
    }
    if (!line.report.empty() && !WriteTextFile(line.report, report + ScriptedReportSection(outcome))) {
        Tell(line.report + L": " + kSaveFailedMessage, true, line.quiet);
        outcome.reportFailed = true;
    }
    return ExitCodeOf(outcome);
}

// With /quiet: the phases one after the other, without a window or its
// animations, the findings kept as they come.
int RunWithoutWindow(const CommandLine& line, const std::vector<Sample>& samples,
                     const std::function<void()>& afterScan) {
    const std::vector<std::wstring> drives = line.drives.empty() ? suite::DriveEntries() : line.drives;
    const SampleMatcher matcher(samples);
    FindingRecorder scan;
    ScanRegistry(matcher, scan);
    ScanProcesses(matcher, scan);
    SuspendFoundProcesses(scan.findings.processes, scan);
    SearchDrives(drives, WalkedExtensions(SampleExtensions(samples), line.anyName), matcher, scan);
    if (afterScan) afterScan();
    return FinishScan(line, samples, scan.findings, scan.gaps, [&](const RepairChoice& repairs) {
        KillRequest request = KillRequestOf(samples, scan.findings);
        request.drives = drives;
        request.repairs = repairs;
        return RunKill(request, scan);
    });
}

// The window's own scan, shown, and its removal; closing the window before
// the scan is done gives kExitNotRemoved.
int RunInWindow(const CommandLine& line, const std::vector<Sample>& samples, int show,
                const std::function<void()>& afterScan) {
    frmMain window;
    // Closing the window before the scan is done: nothing can be said of
    // what it would have found or removed.
    window.SetEvents({[] { PostQuitMessage(kExitNotRemoved); }, nullptr,
                      [&window, &line, &afterScan] {
                          if (afterScan) afterScan();
                          // Copied: the removal takes the rows it dealt with out of the window.
                          const Findings found = window.found();
                          PostQuitMessage(FinishScan(line, window.Samples(), found, window.gaps(),
                                                     [&window](const RepairChoice& repairs) {
                                                         return window.RemoveFound(repairs);
                                                     }));
                      }});
    if (!window.Create(show)) return kExitBadArguments;
    if (!line.drives.empty()) window.SetDrives(line.drives);
    window.SetAnyName(line.anyName);
    window.AddSamples(samples);
    if (!window.StartScanNow()) return kExitBadArguments;
    return suite::RunMessageLoop();
}

// A drive named on the command line must be there: walking one that is not
// would say "nothing found" of a drive nobody looked at.
bool DrivesReady(const CommandLine& line) {
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS);
    for (const std::wstring& drive : line.drives) {
        const std::wstring root = drive + L"\\";
        if (GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) {
            Tell(drive + L" " + kSampleDriveNotReadyMessage, true, line.quiet);
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::wstring> ProgramArguments() {
    std::vector<std::wstring> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

int RunCommandLine(const CommandLine& line, bool quiet, int show, std::function<void()> afterScan) {
    if (!line.error.empty()) {
        Tell(line.error + L"\r\n\r\n" + kUsageText, true, quiet);
        return kExitBadArguments;
    }
    if (line.help) {
        Tell(kUsageText, false, quiet);
        return kExitClean;
    }
    if (!DrivesReady(line)) return kExitBadArguments;
    std::vector<Sample> samples;
    if (!LoadSources(line, samples)) return kExitBadArguments;
    if (line.quiet) return RunWithoutWindow(line, samples, afterScan);
    return RunInWindow(line, samples, show, afterScan);
}

}  // namespace purgex
