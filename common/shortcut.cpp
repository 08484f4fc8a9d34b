/*
 * Reads and writes .lnk files through the shell's link object, which holds the target and
 * arguments, while its IPersistFile side loads and saves them. COM must be ready on the thread
 * before ShortcutTarget or MakeShortcut is called.
 */
#include "common/shortcut.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "common/handles.h"

namespace suite {

ComApartment::ComApartment() {
    // S_FALSE, for COM already set up in the same mode, also counts as success and needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE means COM is there in another mode: usable, but not ours
    // to close.
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    owned_ = SUCCEEDED(result);
    ready_ = owned_ || result == RPC_E_CHANGED_MODE;
}

ComApartment::~ComApartment() {
    if (owned_) CoUninitialize();
}

bool IsShortcutName(const std::wstring& path) {
    return path.size() >= 4 &&
           CompareStringOrdinal(path.c_str() + path.size() - 4, 4, L".lnk", 4, TRUE) == CSTR_EQUAL;
}

std::wstring ShortcutTarget(const std::wstring& shortcutPath) {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put_void())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) ||
        FAILED(file->Load(shortcutPath.c_str(), STGM_READ)))
        return {};
    wchar_t path[MAX_PATH] = {};
    // Compared with S_OK because GetPath gives S_FALSE, a success code, when the link has no path.
    if (link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK || !path[0]) return {};
    wchar_t expanded[MAX_PATH * 4] = {};
    const DWORD n = ExpandEnvironmentStringsW(path, expanded, MAX_PATH * 4);
    // The count includes the terminator; one above the buffer size means the text did not fit, and
    // the unexpanded path is returned.
    return n > 0 && n <= MAX_PATH * 4 ? std::wstring(expanded) : std::wstring(path);
}

bool MakeShortcut(const std::wstring& shortcutPath, const std::wstring& target,
                  const std::wstring& arguments) {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      link.put_void())) &&
           SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link->SetArguments(arguments.c_str())) &&
           SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void())) &&
           SUCCEEDED(file->Save(shortcutPath.c_str(), TRUE));
}

}  // namespace suite
