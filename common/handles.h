// One small non-copyable owner per kind of platform handle, so that every
// handle is closed on every path out of the routine that opened it.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <wincrypt.h>

#include <utility>

namespace suite {

template <typename Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;

    UniqueResource() = default;
    explicit UniqueResource(Handle h) : h_(h) {}
    ~UniqueResource() { reset(); }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : h_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const { return h_; }
    explicit operator bool() const { return Traits::Valid(h_); }
    Handle release() { return std::exchange(h_, Traits::Invalid()); }
    void reset(Handle h = Traits::Invalid()) {
        if (Traits::Valid(h_)) Traits::Close(h_);
        h_ = h;
    }
    // For out-parameters of the platform's open functions.
    Handle* put() {
        reset();
        return &h_;
    }

private:
    Handle h_ = Traits::Invalid();
};

namespace traits {
// Files, processes, threads, snapshots, events: CloseHandle. Both NULL and
// INVALID_HANDLE_VALUE mean "none", since the platform uses either.
struct Kernel {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};
struct Find {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Valid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Handle h) { FindClose(h); }
};
struct Key {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};
struct CryptContext {
    using Handle = HCRYPTPROV;
    static Handle Invalid() { return 0; }
    static bool Valid(Handle h) { return h != 0; }
    static void Close(Handle h) { CryptReleaseContext(h, 0); }
};
struct CryptHash {
    using Handle = HCRYPTHASH;
    static Handle Invalid() { return 0; }
    static bool Valid(Handle h) { return h != 0; }
    static void Close(Handle h) { CryptDestroyHash(h); }
};
struct GdiObject {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};
struct Hook {
    using Handle = HHOOK;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { UnhookWindowsHookEx(h); }
};
struct Accelerators {
    using Handle = HACCEL;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DestroyAcceleratorTable(h); }
};
struct Module {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};
// Icons and cursors made at run time (not shared ones loaded by id).
struct Icon {
    using Handle = HICON;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DestroyIcon(h); }
};
struct ImageList {
    using Handle = HIMAGELIST;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ImageList_Destroy(h); }
};
}  // namespace traits

using UniqueHandle = UniqueResource<traits::Kernel>;  // file, process, thread, snapshot
using FindHandle = UniqueResource<traits::Find>;
using RegKey = UniqueResource<traits::Key>;
using CryptContext = UniqueResource<traits::CryptContext>;
using CryptHash = UniqueResource<traits::CryptHash>;
using GdiObject = UniqueResource<traits::GdiObject>;
using WindowsHook = UniqueResource<traits::Hook>;
using LoadedModule = UniqueResource<traits::Module>;
using OwnedIcon = UniqueResource<traits::Icon>;  // also cursors built from icons
using ImageListHandle = UniqueResource<traits::ImageList>;

}  // namespace suite
