// The single-byte texts of a locked file on the Vietnamese code page and on
// a Western one: exact bytes, the trip back, and what cannot survive.
#include "uniui/single_byte.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using uniui::FromSingleByte;
using uniui::ToSingleByteExact;

TEST(SingleByte, VietnameseThroughTheDecomposedForm) {
    struct Case {
        const wchar_t* text;
        const char* bytes;  // tone marks: 0xCC grave, 0xEC acute, 0xDE tilde, 0xD2 hook, 0xF2 dot below
    };
    const Case cases[] = {
        {L"Ti\u1EBFng Vi\u1EC7t.txt", "Ti\xEA\xECng Vi\xEA\xF2t.txt"},
        {L"m\u1EADt kh\u1EA9u", "m\xE2\xF2t kh\xE2\xD2u"},
        {L"\u0111\u01B0\u1EE3c", "\xF0\xFD\xF5\xF2\x63"},
        {L"G\u1EE3i \u00FD: qu\u00EA nh\u00E0, s\u1ED1 nh\u00E0 ba m\u01B0\u01A1i",
         "G\xF5\xF2i y\xEC: qu\xEA nha\xCC, s\xF4\xEC nha\xCC ba m\xFD\xF5i"},
        {L"\u00C3 \u1EF8", "A\xDE Y\xDE"},
    };
    for (const Case& c : cases) {
        const auto bytes = ToSingleByteExact(c.text, uniui::kVietnameseCodePage);
        ASSERT_TRUE(bytes) << c.bytes;
        EXPECT_EQ(*bytes, c.bytes);
        EXPECT_EQ(FromSingleByte(*bytes, uniui::kVietnameseCodePage), c.text);
    }
}

TEST(SingleByte, WhatCannotComeBackExactlyIsRefused) {
    struct Case {
        const wchar_t* text;
        unsigned codePage;
        bool survives;
    };
    const Case cases[] = {
        {L"caf\u00E9", 1252, true},     {L"Ti\u1EBFng", 1252, false},  // no decomposed form on a Western page
        {L"\u65E5\u672C", 1258, false},                                // not in the page at all
        {L"a\u0301", 1258, false},  // decomposed already: it would come back composed
        {L"\u0103", 1252, false},   // best fit would make it a plain a
        {L"caf\u00E9", 1258, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToSingleByteExact(c.text, c.codePage).has_value(), c.survives) << c.codePage;
}

}  // namespace
