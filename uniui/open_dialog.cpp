#include "uniui/open_dialog.h"

#include <windows.h>

#include <commdlg.h>

#include <vector>

namespace uniui {

namespace {

using namespace std::string_literals;

OpenDialogAnswer g_answer = nullptr;

// Long enough for any path the platform can open.
constexpr DWORD kPathCapacity = 32768;

}  // namespace

OpenDialogRequest WithDefaults(OpenDialogRequest request, const OpenDialogDefaults& defaults) {
    if (request.filter.empty()) request.filter = L"All Files (*.*)\0*.*\0"s;
    // The dialog reads pairs up to an empty one: the last pair must end in NUL.
    if (request.filter.back() != L'\0') request.filter.push_back(L'\0');
    if (request.initialFolder.empty()) request.initialFolder = defaults.initialFolder;
    if (request.title.empty()) request.title = defaults.title;
    return request;
}

std::wstring ShowOpenDialog(const OpenDialogRequest& asked, const OpenDialogDefaults& defaults) {
    const OpenDialogRequest request = WithDefaults(asked, defaults);
    if (g_answer) return g_answer(request);

    std::vector<wchar_t> file(kPathCapacity, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hInstance = GetModuleHandleW(nullptr);
    dialog.lpstrFilter = request.filter.c_str();  // c_str adds the NUL that ends the list
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = kPathCapacity;
    dialog.lpstrInitialDir = request.initialFolder.c_str();
    dialog.lpstrTitle = request.title.c_str();
    // The program's current folder stays where it was; only existing files can be chosen.
    dialog.Flags = request.flags | OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) return {};
    return std::wstring(file.data());  // up to the first NUL
}

OpenDialogAnswer SetOpenDialogAnswer(OpenDialogAnswer answer) {
    const OpenDialogAnswer before = g_answer;
    g_answer = answer;
    return before;
}

}  // namespace uniui
