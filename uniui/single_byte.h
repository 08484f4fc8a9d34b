// The single-byte texts of a locked file (its name, hint and password, from
// which the keys are made): converted through a code page, the system's
// unless another is named, one byte for most characters. Vietnamese Windows'
// code page (1258) holds most toned letters only as a base letter followed by
// a combining tone mark, and the platform's conversion does not decompose, so
// on that page texts go through the decomposed form and come back composed:
// "Tiếng Việt" keeps its name there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace uniui {

constexpr unsigned kSystemCodePage = 0;
constexpr unsigned kVietnameseCodePage = 1258;

// A character the code page cannot hold becomes its substitute, or a letter
// close to it.
std::string ToSingleByte(std::wstring_view text, unsigned codePage = kSystemCodePage);
// Only when the text comes back exactly as it was: nothing when a character
// would be lost or changed.
std::optional<std::string> ToSingleByteExact(std::wstring_view text, unsigned codePage = kSystemCodePage);
std::wstring FromSingleByte(std::string_view bytes, unsigned codePage = kSystemCodePage);

}  // namespace uniui
