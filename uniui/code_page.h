// The Windows single-byte code pages without the platform: each UTF-16 unit
// to its byte exactly as WideCharToMultiByte gives it (flags 0, so with the
// platform's best fit: "ă" becomes "a" on a Western page) and each byte back
// as MultiByteToWideChar gives it, from tables made by the platform itself
// (code_page_tables.inc). With them a reader on another system makes the
// single-byte texts of a locked file as the locking machine did. Portable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace uniui {

// 874 (Thai) and 1250 to 1258.
bool IsKnownCodePage(unsigned codePage);

// Each unit to one byte; a unit the page cannot hold, a surrogate included,
// becomes "?". Empty for an unknown page.
std::string EncodeCodePage(std::u16string_view text, unsigned codePage);
std::u16string DecodeCodePage(std::string_view bytes, unsigned codePage);

// A locked file's single-byte text as the locker makes it on that page: on
// the Vietnamese page (1258) through the decomposed form, and read back
// composed (uniui/single_byte.h does the same through the platform).
std::string SingleByteText(std::u16string_view text, unsigned codePage);
std::u16string TextFromSingleByte(std::string_view bytes, unsigned codePage);

// UTF-8 and UTF-16. Nothing for bytes that are not UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included); a lone surrogate becomes
// U+FFFD on the way back, as the platform's conversion makes it.
std::optional<std::u16string> Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace uniui
