// Conversions between the platform's UTF-16 text and the ANSI code page, as
// the platform makes them. The single-byte texts of a locked file have their
// own conversion (uniui/single_byte.h).
#pragma once

#include <string>
#include <string_view>

namespace suite {

// Each character through a code page; one it cannot represent becomes the
// code page's substitute character.
std::string ToCodePage(std::wstring_view text, unsigned codePage);
std::wstring FromCodePage(std::string_view bytes, unsigned codePage);

// The same through the ANSI code page.
std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view bytes);

// ASCII-only texts (digests, fixed captions) widen without a code page.
std::wstring WidenAscii(std::string_view ascii);

// The number in decimal digits, without the library's printf formatting
// (which the stub's compact build leaves out).
std::wstring Decimal(unsigned long value);

// The system's text for an error code, without its trailing line break; empty
// when the system has none. Each program words the rest around it. Some texts
// hold a placeholder for what failed ("%1 is not a valid application."): it
// becomes `subject`, so no placeholder is ever shown.
std::wstring SystemErrorText(unsigned long code, std::wstring_view subject = L"the file");

}  // namespace suite
