/*
 * Gives tests files and programs that do not outlive them: a scratch folder is emptied before use
 * and removed by its destructor, and a started program is ended and its handles closed the same
 * way. Declare a program after the folder it runs from, so that it ends before the folder is
 * removed. Waits for a window or a readable image path go through PumpUntil, which keeps this
 * thread's messages running, while WaitForExit blocks without running them.
 */
#include "ui_test_support.h"

#include <algorithm>

#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/native_path.h"
#include "common/process_identity.h"
#include "common/ui.h"
#include "common/whole_file.h"
#include "window_driver.h"

namespace testsupport {

namespace {

bool DriveMapped(wchar_t letter) {
    // Bit 0 stands for A:, so L'D' tests bit 3 (mask 8). The letter must be a capital.
    return (GetLogicalDrives() & (1u << (letter - L'A'))) != 0;
}

std::wstring ScratchRoot() {
    if (DriveMapped(L'D')) return L"D:\\scratch";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring root = temp;
    // GetTempPathW ends its path with a backslash, which would be doubled by the join below.
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    return root + L"\\scratch";
}

void CreateFolders(const std::wstring& path) {
    // Starts past the "D:\\" of a full path and creates from the top down, since CreateDirectoryW
    // makes one level only: D:\\scratch\\a gives D:\\scratch at i = 10, then D:\\scratch\\a at the
    // end. A level that exists just fails, and the loop goes on.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
}

}  // namespace

ScratchFolder::ScratchFolder(const std::wstring& name) {
    path_ = ScratchRoot() + L"\\" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    // The process id keeps test programs running at once apart, but Windows reuses ids, so a
    // folder left by a run that was cut short may bear the same name.
    RemoveTree(path_);
    CreateFolders(path_);
}

ScratchFolder::~ScratchFolder() {
    RemoveTree(path_);
}

std::wstring ScratchFolder::Write(const std::wstring& relative, const std::vector<uint8_t>& bytes) const {
    const std::wstring full = path_ + L"\\" + relative;
    const size_t slash = full.find_last_of(L'\\');
    CreateFolders(full.substr(0, slash));
    suite::WriteWholeFile(full, bytes);
    return full;
}

std::wstring ScratchFolder::Write(const std::wstring& relative, const std::string& text) const {
    return Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

void RemoveTree(const std::wstring& path) {
    for (const suite::FoundEntry& entry : suite::FindEntries(path + L"\\*")) {
        // Following these two would recurse into the same folder again and into its parent.
        if (entry.name == L"." || entry.name == L"..") continue;
        const std::wstring child = path + L"\\" + entry.name;
        // DeleteFileW refuses a read-only file, so the attributes are cleared first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.folder())
            RemoveTree(child);
        else
            DeleteFileW(child.c_str());
    }
    // Works only on an empty folder, so it comes after the children.
    RemoveDirectoryW(path.c_str());
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const suite::FoundEntry& entry : suite::FindEntries(folder + L"\\*"))
        if (entry.name != L"." && entry.name != L"..") names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
    return suite::ReadWholeFile(path);
}

std::wstring OwnFolder() {
    return suite::OwnProgramFolder();
}

void MakeFoldersFor(const std::wstring& file) {
    // Unlike CreateFolders, the last part is not made, as it is the file's own name: C:\\a\\b.txt
    // makes C:\\a only.
    for (size_t i = 3; i < file.size(); ++i)
        if (file[i] == L'\\') CreateDirectoryW(suite::NativePath(file.substr(0, i)).c_str(), nullptr);
}

std::vector<uint8_t> SleeperVirus(size_t size, const std::wstring& sleeper) {
    std::vector<uint8_t> bytes = ReadAll(OwnFolder() + L"\\" + sleeper);
    if (bytes.empty() || (size && bytes.size() > size)) return {};
    // Zero bytes after the end of a program file do not stop it from running. With `size` 0, a
    // sleeper of 10000 bytes becomes 10777.
    bytes.resize(size ? size : bytes.size() + 777, 0);
    return bytes;
}

RunningProgram::RunningProgram(const std::wstring& exePath, const std::wstring& arguments) {
    // The quotes keep a path with spaces as one argument. The string is not const because
    // CreateProcessW may write to its command line buffer.
    std::wstring commandLine = L"\"" + exePath + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(suite::NativePath(exePath).c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return;
    process_ = pi.hProcess;
    thread_ = pi.hThread;
    id_ = pi.dwProcessId;
}

RunningProgram::~RunningProgram() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        // TerminateProcess returns before the process is gone; until then its program file cannot
        // be deleted. The wait is limited to 5 seconds.
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(thread_);
    CloseHandle(process_);
}

bool RunningProgram::WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
    if (exitCode) GetExitCodeProcess(process_, exitCode);
    return true;
}

bool RunningProgram::WaitUntilImageReadable(DWORD timeoutMs) const {
    return PumpUntil([this] { return !suite::ProcessImagePath(id_).empty(); }, timeoutMs);
}

DWORD RunningProgram::SuspendCount() const {
    // Gives the count before this call: 0 for a running thread, or -1 as a DWORD on failure. Only
    // a suspension that succeeded is taken back, as a stray resume would undo someone else's.
    const DWORD previous = SuspendThread(thread_);
    if (previous != static_cast<DWORD>(-1)) ResumeThread(thread_);
    return previous;
}

HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs) {
    HWND window = nullptr;
    // Only once shown: a window is created hidden, then sized and shown.
    PumpUntil(
        [&] {
            window = FindWindowW(nullptr, caption.c_str());
            return window && IsWindowVisible(window);
        },
        timeoutMs);
    // After a time-out `window` may hold one that was found but never shown, so visibility is
    // checked again.
    return window && IsWindowVisible(window) ? window : nullptr;
}

}  // namespace testsupport
