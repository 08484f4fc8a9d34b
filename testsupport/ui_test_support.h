// Helpers for Windows tests: scratch folders on the test drive, and starting
// a program under test and finding its windows. Driving a window is
// window_driver.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder for one test, removed with everything in it afterwards.
// Lives on the test drive (D:) when the runner mapped one, else in %TEMP%.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& child) const { return path_ + L"\\" + child; }
    // Writes a file (and its folders) below the scratch folder; gives its path.
    std::wstring Write(const std::wstring& relative, const std::vector<uint8_t>& bytes) const;
    std::wstring Write(const std::wstring& relative, const std::string& text) const;

private:
    std::wstring path_;
};

void RemoveTree(const std::wstring& path);

// The names in a folder, "." and ".." left out, in sorted order.
std::vector<std::wstring> NamesIn(const std::wstring& folder);

std::vector<uint8_t> ReadAll(const std::wstring& path);

// The folder of the running test executable (where the runner copied the
// files it was given).
std::wstring OwnFolder();

// Makes each folder above `file` that is missing.
void MakeFoldersFor(const std::wstring& file);

// The cleaner's stand-in virus: the harmless sleeper program beside the
// test (or the one named `sleeper`, such as the other build's), grown with
// zero bytes to `size` (or by 777 bytes when 0), so that the sleeper itself
// is no copy of it. Empty when the sleeper is not there or is larger than
// `size`.
std::vector<uint8_t> SleeperVirus(size_t size = 0, const std::wstring& sleeper = L"purgex_test_sleeper.exe");

// A program started for a test from its full path; ended by force if it is
// still running when the test is done.
class RunningProgram {
public:
    // `arguments` follow the quoted path on the program's command line. A
    // path in System32 names the real one, as the file layer's do.
    explicit RunningProgram(const std::wstring& exePath, const std::wstring& arguments = L"");
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return process_ != nullptr; }
    bool running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
    DWORD id() const { return id_; }
    HANDLE thread() const { return thread_; }  // the main thread
    // True when the program ended within the time; its exit code then.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    // Until its image path can be read, a scan cannot recognise the process;
    // a loaded machine may take a while to get there. Lets this thread's
    // messages run meanwhile; false when the time ran out.
    bool WaitUntilImageReadable(DWORD timeoutMs = 30000) const;
    // Suspending the main thread once more gives the previous count: at
    // least 1 when it was already suspended. The extra suspension is taken
    // back.
    DWORD SuspendCount() const;

private:
    HANDLE process_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD id_ = 0;
};

// Waits up to `timeoutMs` for a top-level window with this caption, letting
// this thread's messages run meanwhile.
HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs = 15000);

}  // namespace testsupport
