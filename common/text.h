// Conversions between the platform's UTF-16 text and the single-byte texts
// of the ANSI code page, used the same way by the locker and the stub.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace suite {

// Each character through the ANSI code page; one it cannot represent becomes
// the code page's substitute character.
std::string ToAnsi(std::wstring_view text);
// The single-byte text only when every character survives the trip through
// the code page and back; nothing when one would become a substitute.
std::optional<std::string> ToAnsiExact(std::wstring_view text);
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
