#include "uniui/single_byte.h"

#include <windows.h>

#include "uniui/vietnamese_letters.h"

namespace uniui {

namespace {

UINT Resolved(unsigned codePage) {
    return codePage == kSystemCodePage ? GetACP() : codePage;
}

std::string Narrow(std::wstring_view text, UINT codePage) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string bytes(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

std::wstring Widen(std::string_view bytes, UINT codePage) {
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring text(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), needed);
    return text;
}

}  // namespace

std::string ToSingleByte(std::wstring_view text, unsigned codePage) {
    const UINT page = Resolved(codePage);
    if (page == kVietnameseCodePage) return Narrow(DecomposeVietnamese(text), page);
    return Narrow(text, page);
}

std::optional<std::string> ToSingleByteExact(std::wstring_view text, unsigned codePage) {
    // The trip back catches both a substitute and a best-fit mapping (a letter
    // with a breve quietly becoming a plain one); asking the conversion for
    // "used default" instead would fail outright on a UTF-8 code page.
    std::string bytes = ToSingleByte(text, codePage);
    if (FromSingleByte(bytes, codePage) != text) return std::nullopt;
    return bytes;
}

std::wstring FromSingleByte(std::string_view bytes, unsigned codePage) {
    const UINT page = Resolved(codePage);
    if (page == kVietnameseCodePage) return ComposeVietnamese(Widen(bytes, page));
    return Widen(bytes, page);
}

}  // namespace uniui
