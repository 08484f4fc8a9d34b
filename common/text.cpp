/*
 * Converts text between UTF-16 and byte code pages, and words numbers and system errors as wide
 * text. Both code page converters call the platform twice, first to learn the length and then to
 * fill a string of that size, and the ANSI pair forwards to them. System error texts are fetched
 * raw, trimmed at the end, then passed through the insert filler. No state is kept between calls.
 */
#include "common/text.h"

#include <windows.h>

namespace suite {

std::string ToCodePage(std::wstring_view text, unsigned codePage) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // With an explicit length the platform adds no terminator, so `needed` is exactly the string's
    // size. Empty input has already returned, since a length of 0 is an error to this call.
    const int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string bytes(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

std::wstring FromCodePage(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    // A failed conversion gives the same empty string as empty input; callers cannot tell them
    // apart.
    if (needed <= 0) return {};
    std::wstring text(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), needed);
    return text;
}

std::string ToAnsi(std::wstring_view text) {
    return ToCodePage(text, CP_ACP);
}

std::wstring FromAnsi(std::string_view bytes) {
    return FromCodePage(bytes, CP_ACP);
}

std::wstring WidenAscii(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

std::wstring Decimal(unsigned long value) {
    wchar_t digits[24];
    // Filled from the end backwards: 305 stores 5, then 0, then 3, and `p` ends on the 3. The loop
    // tests last, so 0 still yields one digit.
    wchar_t* p = digits + 24;
    do {
        *--p = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::wstring(p, digits + 24);
}

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Each insert of a system text ("%1", or "%1!s!" with its format) becomes
// `subject`. Done by hand rather than by the system's formatting, which would
// read a typed insert ("%1!d!") from a text argument.
std::wstring FillInserts(const std::wstring& text, std::wstring_view subject) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Copied as they stand: a percent sign at the very end, one before a non-digit, and "%0",
        // which is no insert number.
        if (text[i] != L'%' || i + 1 == text.size() || !IsDigit(text[i + 1]) || text[i + 1] == L'0') {
            out += text[i];
            continue;
        }
        // For "%1!s!" at 0, `end` moves to 2, the closing mark is found at 4, and `end` becomes 5.
        // `i` is then set to 4, so the loop's increment continues at 5.
        size_t end = i + 1;
        while (end < text.size() && IsDigit(text[end])) ++end;
        if (end < text.size() && text[end] == L'!') {
            const size_t close = text.find(L'!', end + 1);
            if (close != std::wstring::npos) end = close + 1;
        }
        out.append(subject.begin(), subject.end());
        i = end - 1;
    }
    return out;
}

}  // namespace

std::wstring SystemErrorText(unsigned long code, std::wstring_view subject) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address through this argument, hence
    // the cast; LocalFree releases it. IGNORE_INSERTS leaves "%1" in the text for FillInserts.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return FillInserts(text, subject);
}

}  // namespace suite
