#include "cleaner/scripted_scan.h"

#include <windows.h>

#include <shellapi.h>

#include "cleaner/frm_main.h"
#include "cleaner/removal/text_file.h"
#include "cleaner/sample_list.h"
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

// The samples the command line names, in its order, into the window; false
// (after telling why) when a sample or list cannot be used at all.
bool LoadSources(frmMain& window, const CommandLine& line) {
    for (const SampleSource& source : line.sources) {
        if (!source.list) {
            const NewSample taken = ReadNewSample(source.path);
            if (taken.refusal != SampleRefusal::None) {
                Tell(source.path + L": " + RefusalMessage(taken.refusal), true, line.quiet);
                return false;
            }
            window.AddReadSample(taken.sample);
            continue;
        }
        const ListFile list = ReadListFile(source.path);
        if (!list.read) {
            Tell(source.path + L": " + kListUnreadableMessage, true, line.quiet);
            return false;
        }
        // A list with some bad lines still gives its good ones, as in the
        // window.
        const std::wstring refused = RefusedLinesMessage(list.reading);
        if (!refused.empty()) Tell(source.path + L": " + refused, false, line.quiet);
        window.AddListedSamples(list.reading.samples);
    }
    if (window.SampleCount() == 0) {
        Tell(kNoSampleMessage, true, line.quiet);
        return false;
    }
    return true;
}

// The end of the scan: the report, the removal, and the exit code.
int FinishScan(frmMain& window, const CommandLine& line) {
    int code = window.FoundCount() > 0 ? kExitFound : kExitClean;
    bool reportFailed = false;
    if (!line.report.empty() && !WriteTextFile(line.report, window.ReportText())) {
        Tell(line.report + L": " + kSaveFailedMessage, true, line.quiet);
        reportFailed = true;
    }
    if (line.remove) {
        RepairChoice repairs;
        repairs.system = repairs.hosts = repairs.autorun = line.repair;
        const RemovalResult result = window.RemoveFound(repairs);
        if (!result.storeProblem.empty()) Tell(result.storeProblem, true, line.quiet);
        if (code == kExitFound && (result.abandoned || window.FoundCount() > 0)) code = kExitNotRemoved;
    }
    return reportFailed ? kExitBadArguments : code;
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
    frmMain window;
    // Closing the window before the scan is done: nothing can be said of
    // what it would have found or removed.
    window.SetEvents({[] { PostQuitMessage(kExitNotRemoved); }, nullptr,
                      [&window, &line, &afterScan] {
                          if (afterScan) afterScan();
                          PostQuitMessage(FinishScan(window, line));
                      }});
    if (!window.Create(line.quiet ? SW_HIDE : show)) return kExitBadArguments;
    if (!line.drives.empty()) window.SetDrives(line.drives);
    if (!LoadSources(window, line) || !window.StartScanNow()) return kExitBadArguments;
    return suite::RunMessageLoop();
}

}  // namespace purgex
