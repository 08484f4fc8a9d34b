// The few pieces of the C++ runtime the stub defines itself. The library's
// own throw helpers and allocation operators raise exceptions, and linking
// them brings the whole exception and locale machinery into every locked
// file. The stub is built without exceptions and never catches one, so where
// the library would throw, the stub ends with a message instead: only an
// allocation beyond the machine's memory or a broken internal check can get
// here, and the locked file is never changed by a restore that did not finish.
//
// Defining every helper of the library's throw file keeps that file out of
// the link altogether; a helper missing here shows as a duplicate definition
// at link time rather than as silent growth.
#include <windows.h>

#include <bits/functexcept.h>  // the helpers' declarations, to match them exactly
#include <cstdlib>
#include <new>

#include "stub/texts.h"

namespace {

constexpr wchar_t kOutOfMemory[] = L"There is not enough memory to open this file.";
constexpr wchar_t kInternalError[] = L"Latchkin stopped because an internal check failed.";

[[noreturn]] void Stop(const wchar_t* text) {
    MessageBoxW(nullptr, text, latchkin::texts::kProgramTitle, MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(3);
}

}  // namespace

namespace std {

void __throw_bad_alloc() {
    Stop(kOutOfMemory);
}
void __throw_bad_array_new_length() {
    Stop(kOutOfMemory);
}
void __throw_length_error(const char*) {
    Stop(kOutOfMemory);
}
void __throw_bad_exception() {
    Stop(kInternalError);
}
void __throw_bad_cast() {
    Stop(kInternalError);
}
void __throw_bad_typeid() {
    Stop(kInternalError);
}
void __throw_logic_error(const char*) {
    Stop(kInternalError);
}
void __throw_domain_error(const char*) {
    Stop(kInternalError);
}
void __throw_invalid_argument(const char*) {
    Stop(kInternalError);
}
void __throw_out_of_range(const char*) {
    Stop(kInternalError);
}
void __throw_out_of_range_fmt(const char*, ...) {
    Stop(kInternalError);
}
void __throw_runtime_error(const char*) {
    Stop(kInternalError);
}
void __throw_range_error(const char*) {
    Stop(kInternalError);
}
void __throw_overflow_error(const char*) {
    Stop(kInternalError);
}
void __throw_underflow_error(const char*) {
    Stop(kInternalError);
}
void __throw_future_error(int) {
    Stop(kInternalError);
}
void __throw_bad_function_call() {
    Stop(kInternalError);
}

// The containers' bounds checks, which the stub keeps on.
void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept {
    Stop(kInternalError);
}

}  // namespace std

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    Stop(kOutOfMemory);
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
