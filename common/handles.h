// One small non-copyable owner per kind of platform handle, so that every
// handle is closed on every path out of the routine that opened it: kernel
// objects, keys, GDI objects and device contexts, hooks, services, COM
// pointers.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <oleauto.h>
#include <unknwn.h>
#include <wincrypt.h>
#include <winsvc.h>

#include <string>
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
// A device context made for drawing off screen (CreateCompatibleDC).
struct MemoryDC {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DeleteDC(h); }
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
// The service manager and the services opened through it.
struct Service {
    using Handle = SC_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { CloseServiceHandle(h); }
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
using MemoryDC = UniqueResource<traits::MemoryDC>;
using ServiceHandle = UniqueResource<traits::Service>;  // the manager or a service

// A memory device context compatible with `dc` (the screen when nullptr).
inline MemoryDC MakeMemoryDC(HDC dc = nullptr) {
    return MemoryDC(CreateCompatibleDC(dc));
}

// A window's device context (the screen's for nullptr), given back to the
// window when this ends.
class WindowDC {
public:
    explicit WindowDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// An object (font, bitmap, brush, pen) selected into a device context for as
// long as this lives; the one it replaced is selected back at the end.
// Nothing is selected for a null object or context.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object)
        : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A COM interface pointer, released when this ends.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(Interface* p) : p_(p) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }

    Interface* get() const { return p_; }
    Interface* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset(Interface* p = nullptr) {
        if (p_) p_->Release();
        p_ = p;
    }
    // For the out-parameter of CoCreateInstance and QueryInterface.
    Interface** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

private:
    Interface* p_ = nullptr;
};

// A COM text (BSTR), freed when this ends; made from a wide text, or
// filled through put() by a method that hands one out.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const std::wstring& text)
        : p_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(p_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return p_; }
    std::wstring text() const { return p_ ? std::wstring(p_, SysStringLen(p_)) : std::wstring(); }
    BSTR* put() {
        SysFreeString(p_);
        p_ = nullptr;
        return &p_;
    }

private:
    BSTR p_ = nullptr;
};

}  // namespace suite
