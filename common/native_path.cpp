/*
 * Rewrites paths into the real System32 so that they go through the Sysnative alias, and leaves
 * the others alone. SeeNativeSystemFolder stores the Windows folder once; NativePath reads it on
 * each call and hands it to ThroughSysnative, which does the comparing. While the stored folder is
 * empty, paths pass through unchanged.
 */
#include "common/native_path.h"

#include <windows.h>

namespace suite {

namespace {

// The Windows folder when the native view was asked for under WoW64; empty
// otherwise. Set once at the program's start, before any other thread.
std::wstring& MappedWindowsFolder() {
    static std::wstring folder;
    return folder;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Letter case ignored, and either separator the same as the other.
bool SameText(const wchar_t* a, const wchar_t* b, size_t length) {
    std::wstring x(a, length), y(b, length);
    for (std::wstring* text : {&x, &y})
        for (wchar_t& c : *text)
            if (IsSeparator(c)) c = L'\\';
    return CompareStringOrdinal(x.data(), static_cast<int>(length), y.data(), static_cast<int>(length),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

bool RunsUnderWow64() {
#ifdef _WIN64
    return false;
#else
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

void SeeNativeSystemFolder() {
    if (!RunsUnderWow64()) return;
    wchar_t folder[MAX_PATH] = {};
    // A result of MAX_PATH or more is the size needed, not a length written, and zero is a
    // failure; in both cases the folder stays empty and no path is rewritten.
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) MappedWindowsFolder().assign(folder, length);
}

#ifndef SUITE_COMPACT_BUILD
std::wstring NativePath(const std::wstring& path) {
    const std::wstring& windows = MappedWindowsFolder();
    return windows.empty() ? path : ThroughSysnative(path, windows);
}
#endif

std::wstring ThroughSysnative(const std::wstring& path, const std::wstring& windowsFolder) {
    static const wchar_t kLong[] = L"\\\\?\\";
    static const wchar_t kSystem[] = L"System32";
    constexpr size_t kLongLength = 4, kSystemLength = 8;
    size_t windowsLength = windowsFolder.size();
    while (windowsLength > 0 && IsSeparator(windowsFolder[windowsLength - 1])) --windowsLength;
    if (windowsLength == 0) return path;

    // For "C:\Windows\System32\a.dll" and "C:\Windows", start is 0, system is 0 + 10 + 1 = 11 and
    // end is 19, giving "C:\Windows\Sysnative\a.dll". A long-path prefix moves all three on by 4.
    const size_t start = path.compare(0, kLongLength, kLong) == 0 ? kLongLength : 0;
    const size_t system = start + windowsLength + 1;
    const size_t end = system + kSystemLength;
    // The length test comes first because the later ones read up to end. The last one keeps out a
    // longer name such as "System32x".
    if (path.size() < end || !SameText(path.data() + start, windowsFolder.data(), windowsLength) ||
        !IsSeparator(path[system - 1]) || !SameText(path.data() + system, kSystem, kSystemLength) ||
        (path.size() > end && !IsSeparator(path[end])))
        return path;
    return path.substr(0, system) + L"Sysnative" + path.substr(end);
}

}  // namespace suite
