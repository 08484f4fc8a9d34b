#include "cleaner/browser/letter_case.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "cleaner/browser/browser_text.h"

namespace purgex {

namespace {

// Maps `count` units from `first` on with LCMapStringEx, unit by unit in
// meaning (upper and lower case keep the length of UTF-16 text). Surrogates
// stand for no letter alone and keep their value.
void MapRange(DWORD flags, const wchar_t* source, wchar_t* target, size_t count) {
    constexpr size_t kBlock = 0x800;
    for (size_t start = 0; start < count; start += kBlock) {
        const int n = static_cast<int>(std::min(kBlock, count - start));
        const wchar_t first = source[start];
        if (first >= 0xD800 && first <= 0xDFFF) {
            std::copy_n(source + start, n, target + start);
            continue;
        }
        if (LCMapStringEx(LOCALE_NAME_INVARIANT, flags, source + start, n, target + start, n, nullptr,
                          nullptr, 0) == n)
            continue;
        // A block the platform would not map as a whole: unit by unit.
        for (int i = 0; i < n; ++i) {
            wchar_t c = source[start + i];
            if (LCMapStringEx(LOCALE_NAME_INVARIANT, flags, &c, 1, &target[start + i], 1, nullptr, nullptr,
                              0) != 1)
                target[start + i] = c;
        }
    }
}

struct CaseTables {
    std::unique_ptr<wchar_t[]> upper{new wchar_t[kCaseTableSize]};
    std::unique_ptr<wchar_t[]> order{new wchar_t[kCaseTableSize]};

    CaseTables() {
        std::unique_ptr<wchar_t[]> units(new wchar_t[kCaseTableSize]);
        for (size_t c = 0; c < kCaseTableSize; ++c) units[c] = static_cast<wchar_t>(c);
        // The same upper-case table as the ordinal comparison with case
        // ignored (CompareStringOrdinal), so that two names are one exactly
        // when the platform says so.
        MapRange(LCMAP_UPPERCASE, units.get(), upper.get(), kCaseTableSize);
        MapRange(LCMAP_LOWERCASE, upper.get(), order.get(), kCaseTableSize);
    }
};

}  // namespace

void UsePlatformLetterCase() {
    static const CaseTables tables;
    UseCaseTables(tables.upper.get(), tables.order.get());
}

}  // namespace purgex
