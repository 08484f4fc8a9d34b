#include "uniui/single_byte.h"

#include <windows.h>

#include "common/text.h"
#include "uniui/vietnamese_letters.h"

namespace uniui {

namespace {

UINT Resolved(unsigned codePage) {
    return codePage == kSystemCodePage ? GetACP() : codePage;
}

}  // namespace

std::string ToSingleByte(std::wstring_view text, unsigned codePage) {
    const UINT page = Resolved(codePage);
    if (page == kVietnameseCodePage) return suite::ToCodePage(DecomposeVietnamese(text), page);
    return suite::ToCodePage(text, page);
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
    if (page == kVietnameseCodePage) return ComposeVietnamese(suite::FromCodePage(bytes, page));
    return suite::FromCodePage(bytes, page);
}

}  // namespace uniui
