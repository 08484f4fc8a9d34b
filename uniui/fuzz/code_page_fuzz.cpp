// Stored names and hints read through the code page tables and as UTF-8:
// any bytes convert, and what converts comes back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "uniui/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const unsigned page : {1252u, 1258u, 874u}) {
        const std::u16string text = uniui::TextFromSingleByte(bytes, page);
        if (uniui::SingleByteText(text, page).size() > 2 * size)
            std::abort();  // a decomposed tone at most doubles
        if (uniui::EncodeCodePage(uniui::DecodeCodePage(bytes, page), page).size() != size) std::abort();
    }
    if (const auto text = uniui::Utf16FromUtf8(bytes))
        if (uniui::Utf8FromUtf16(*text) != bytes) std::abort();
    return 0;
}
