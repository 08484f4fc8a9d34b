// The switched captions and the bilingual messages, as the user sees them.
#include <gtest/gtest.h>

#include <set>

#include "locker/language.h"

namespace {

using sealdex::Language;

TEST(Language, EveryCaptionSwitchesToItsVietnameseLetters) {
    // What the Vietnamese column must show once converted.
    const wchar_t* const shown[sealdex::kSwitchedCaptionCount] = {
        L"Ch\u1ECDn file \u0111\u1EC3 kh\u00F3a",
        L"T\u00EAn file:",
        L"K\u00EDch th\u01B0\u1EDBc:",
        L"Ki\u1EC3u file:",
        L"Kh\u00F3a b\u1EB1ng Key File",
        L"Kh\u00F3a b\u1EB1ng m\u1EADt kh\u1EA9u",
        L"Ch\u1ECDn Key File",
        L"M\u1EADt kh\u1EA9u",
        L"Nh\u1EADp l\u1EA1i m\u1EADt kh\u1EA9u",
        L"G\u1EE3i \u00FD",
        L"\u0110\u1ED9 an to\u00E0n",
        L"Xem m\u1EADt kh\u1EA9u",
        L"M\u00E3 h\u00F3a",
        L"Kh\u00F3a",
        L"Tho\u00E1t",
        L"D\u1EEBng",
        L"T\u00F9y ch\u1ECDn m\u00E3 h\u00F3a",
        L"Kh\u00F4ng m\u00E3 h\u00F3a file (Nhanh)",
        L"M\u00E3 h\u00F3a file (An to\u00E0n)",
        L"M\u00E3 h\u00F3a m\u1EA1nh (AES-256)",
        L"\u0110\u1ED1i v\u1EDBi file b\u1ECB kh\u00F3a",
        L"X\u00F3a file g\u1ED1c sau khi kh\u00F3a",
        L"Gi\u1EED l\u1EA1i file g\u1ED1c sau khi kh\u00F3a",
        L"H\u1ECFi \u00FD ki\u1EBFn.",
        L"T\u00E1c gi\u1EA3:",
        L"Ch\u01B0\u01A1ng tr\u00ECnh \u0111\u01B0\u1EE3c vi\u1EBFt d\u1EF1a tr\u00EAn \u00FD "
        L"t\u01B0\u1EDFng c\u1EE7a:",
        L"G\u1EEDi l\u1EDDi c\u1EA3m \u01A1n \u0111\u1EBFn:",
        L"Trang ch\u1EE7",
        L"M\u1EDF file \u0111\u00E3 kh\u00F3a",
    };
    std::set<sealdex::SwitchedCaption> controls;
    for (int i = 0; i < sealdex::kSwitchedCaptionCount; ++i) {
        const auto& row = sealdex::kSwitchedCaptions[i];
        EXPECT_EQ(static_cast<int>(row.control), i) << "table order";
        controls.insert(row.control);
        EXPECT_EQ(sealdex::CaptionText(row, Language::Vietnamese), shown[i]) << row.english;
    }
    EXPECT_EQ(controls.size(), 29u);
    EXPECT_EQ(sealdex::LanguageBoxCaption(), L"Ti\u1EBFng Vi\u1EC7t");
}

TEST(Language, MessagesFollowTheLanguage) {
    const auto en = sealdex::InLanguage(sealdex::kKeyFileWarning, Language::English);
    EXPECT_FALSE(en.localisedBox);
    EXPECT_EQ(en.style, 4u);
    EXPECT_EQ(en.title, L"Warning ! ");

    // The line break stays where it is; both sentences are converted.
    const auto vi = sealdex::InLanguage(sealdex::kKeyFileWarning, Language::Vietnamese);
    EXPECT_TRUE(vi.localisedBox);
    const size_t br = vi.text.find(L"\r\n");
    ASSERT_NE(br, std::wstring::npos);
    EXPECT_EQ(vi.text.substr(br), L"\r\nB\u1EA1n c\u00F3 mu\u1ED1n ti\u1EBFp t\u1EE5c kh\u00F4ng?");
    EXPECT_EQ(vi.text.substr(br - 10, 10), L"kh\u00F3a \u0111\u01B0\u1EE3c.");

    const auto first = sealdex::InLanguage(sealdex::kChooseFileFirst, Language::English);
    EXPECT_EQ(first.title, L"Sealdex");
    EXPECT_EQ(sealdex::InLanguage(sealdex::kChooseFileFirst, Language::Vietnamese).title, L"");
    EXPECT_EQ(sealdex::InLanguage(sealdex::kDeleteSourceQuestion, Language::Vietnamese).text,
              L"B\u1EA1n c\u00F3 mu\u1ED1n x\u00F3a file g\u1ED1c hay kh\u00F4ng?");
    EXPECT_EQ(sealdex::InLanguage(sealdex::kAlteredProgram, Language::Vietnamese).text,
              L"Ch\u01B0\u01A1ng tr\u00ECnh trong file b\u1ECB kh\u00F3a n\u00E0y kh\u00F4ng ph\u1EA3i "
              L"l\u00E0 ch\u01B0\u01A1ng tr\u00ECnh do Sealdex t\u1EA1o ra. \u0110\u1EEBng ch\u1EA1y "
              L"n\u00F3; Sealdex v\u1EABn c\u00F3 th\u1EC3 m\u1EDF n\u1ED9i dung c\u1EE7a n\u00F3.");
}

}  // namespace
