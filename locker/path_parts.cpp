/*
 * Cuts file names and types out of paths as plain text, without touching the disk.
 */
#include "locker/path_parts.h"

namespace sealdex {

namespace {

std::wstring After(std::wstring_view path, wchar_t mark) {
    const size_t at = path.rfind(mark);
    // A mark in last place makes at + 1 equal to the size, which substr accepts, giving an empty
    // text.
    return std::wstring(at == std::wstring_view::npos ? path : path.substr(at + 1));
}

}  // namespace

std::wstring GetFileName(std::wstring_view path) {
    return After(path, L'\\');
}

std::wstring GetFileType(std::wstring_view path) {
    return After(path, L'.');
}

std::wstring FileSizeCaption(uint64_t bytes) {
    return std::to_wstring(bytes) + L" Bytes";
}

}  // namespace sealdex
