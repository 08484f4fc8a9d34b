// System32 as the 64-bit system names it. A 32-bit program on 64-bit Windows
// finds SysWOW64 under that name: the system redirects its file calls. The
// cleaner must see the real folder, where 64-bit programs (and copies of
// them) live, yet turning the redirection off would also send every DLL its
// windows load to the wrong folder. So paths stay as the user and the
// 64-bit system see them, and the file layer hands the platform
// NativePath(path), which names the real System32 as Sysnative.
#pragma once

#include <string>

namespace suite {

// From now on this process's file calls see the real System32 (only a
// 32-bit process on 64-bit Windows changes anything). The cleaner asks for
// it at its start; Sealdex and Latchkin keep the view their file dialogs
// give them.
void SeeNativeSystemFolder();

// True for a 32-bit process on 64-bit Windows.
bool RunsUnderWow64();

#ifdef SUITE_COMPACT_BUILD
// The stub never asks for the native view, and every byte counts there.
inline const std::wstring& NativePath(const std::wstring& path) {
    return path;
}
#else
// The path the platform's file calls take for `path`.
std::wstring NativePath(const std::wstring& path);
#endif

// The rule itself: a path in `windowsFolder`'s System32 (or that folder),
// letter case ignored and also behind "\\?\", named through Sysnative; any
// other path as it is.
std::wstring ThroughSysnative(const std::wstring& path, const std::wstring& windowsFolder);

}  // namespace suite
