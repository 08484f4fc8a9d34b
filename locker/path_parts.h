// The parts of a path that the locker shows and stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sealdex {

// The text after the last backslash; the whole path when there is none.
std::wstring GetFileName(std::wstring_view path);

// The text after the last dot of the whole path; the whole path when there
// is none. A dot in a folder name counts.
std::wstring GetFileType(std::wstring_view path);

// The size as the file information shows it: "1234 Bytes".
std::wstring FileSizeCaption(uint64_t bytes);

}  // namespace sealdex
