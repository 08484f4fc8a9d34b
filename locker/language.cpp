/*
 * Holds the locker's captions and messages as constant tables and turns them into wide text at the
 * moment they are shown. Vietnamese goes through the VNI converter, while English and all message
 * titles are plain ASCII and are only widened. InLanguage and InEnglish give the same MessageText,
 * so a caller needs to look only at its flag to pick the message box. Nothing is cached: each call
 * builds new strings.
 */
#include "locker/language.h"

#include "uniui/vni.h"

namespace sealdex {

// The digits are VNI marks on the letter before them: in "d9e63", 9 makes đ, 6 makes ê and 3 adds
// the hook, giving "để". The array's size is fixed by kSwitchedCaptionCount, so a surplus row does
// not compile, but a missing one leaves null texts at the end, which CaptionText cannot take.
// Change the enum, the count and the rows together.
const CaptionRow kSwitchedCaptions[kSwitchedCaptionCount] = {
    {SwitchedCaption::SelectFile, "Choose file to lock", "Cho5n file d9e63 kho1a"},
    {SwitchedCaption::FileNameLabel, "File name:", "Te6n file:"},
    {SwitchedCaption::SizeLabel, "Size:", "Ki1ch thu7o71c:"},
    {SwitchedCaption::FileTypeLabel, "File type:", "Kie63u file:"},
    {SwitchedCaption::ByKeyFile, "Lock by key file", "Kho1a ba82ng Key File"},
    {SwitchedCaption::ByPassword, "Lock by password", "Kho1a ba82ng ma65t kha63u"},
    {SwitchedCaption::ChooseKeyFile, "Choose key file", "Cho5n Key File"},
    {SwitchedCaption::PasswordLabel, "Password", "Ma65t kha63u"},
    {SwitchedCaption::RetypeLabel, "Retype password", "Nha65p la5i ma65t kha63u"},
    {SwitchedCaption::HintLabel, "Hints", "Go75i y1"},
    {SwitchedCaption::QualityLabel, "Password Quality", "D9o65 an toa2n"},
    {SwitchedCaption::ViewPassword, "View password", "Xem ma65t kha63u"},
    {SwitchedCaption::ProgressText, "Encrypt", "Ma4 ho1a"},
    {SwitchedCaption::Lock, "Lock", "Kho1a"},
    {SwitchedCaption::Exit, "Exit", "Thoa1t"},
    {SwitchedCaption::Stop, "Stop", "Du72ng"},
    {SwitchedCaption::EncryptFrame, "Encrypt option", "Tu2y cho5n ma4 ho1a"},
    {SwitchedCaption::DontEncrypt, "Don't encrypt file (Fast)", "Kho6ng ma4 ho1a file (Nhanh)"},
    {SwitchedCaption::Encrypt, "Encrypt file (Security)", "Ma4 ho1a file (An toa2n)"},
    {SwitchedCaption::StrongEncrypt, "Strong encryption (AES-256)", "Ma4 ho1a ma5nh (AES-256)"},
    {SwitchedCaption::LockedFileFrame, "With Locked File", "D9o61i vo71i file bi5 kho1a"},
    {SwitchedCaption::DeleteOriginal, "Delete original file after lock", "Xo1a file go61c sau khi kho1a"},
    {SwitchedCaption::KeepOriginal, "Keep original file.", "Giu73 la5i file go61c sau khi kho1a"},
    {SwitchedCaption::AskUser, "Ask user", "Ho3i y1 kie61n."},
    {SwitchedCaption::AuthorLabel, "Author:", "Ta1c gia3:"},
    {SwitchedCaption::IdeaLabel,
     "Based on idea of:", "Chu7o7ng tri2nh d9u7o75c vie61t du75a tre6n y1 tu7o73ng cu3a:"},
    {SwitchedCaption::ThanksLabel, "Great Thank To:", "Gu73i lo72i ca3m o7n d9e61n:"},
    {SwitchedCaption::HomePage, "Home Page", "Trang chu3"},
    {SwitchedCaption::OpenLocked, "Open locked file", "Mo73 file d9a4 kho1a"},
};

// Adjacent literals are joined with nothing between them, so each piece must carry its own
// trailing space.
const BilingualMessage kKeyFileWarning = {
    "Do not use the file going to be locked as key or it will never be opened\r\nDo you want to continue?",
    kStyleYesNo,
    "Warning ! ",
    "Kho6ng d9u7o75c su73 du5ng ca1c file se4 bi5 kho1a d9e63 la2m key file! Ne61u kho6ng, no1 se4 kho6ng "
    "bao "
    "gio72 co1 the63 mo73a kho1a d9u7o75c.\r\nBa5n co1 muo61n tie61p tu5c kho6ng?",
    kStyleYesNo,
    "Warning ! ",
};

// The two titles differ in effect: the null English one becomes the program's title, the empty
// Vietnamese one stays empty.
const BilingualMessage kChooseFileFirst = {
    "Choose file to be locked, then choose key file",
    kStyleOk,
    nullptr,
    "Cho5n file d9e63 kho1a tru7o71c, sau d9o1 mo71i cho5n key file!",
    kStyleOk,
    "",
};

const BilingualMessage kDeleteSourceQuestion = {
    "Do you want to delete original file?",        kStyleYesNo, "OK?",
    "Ba5n co1 muo61n xo1a file go61c hay kho6ng?", kStyleYesNo, "OK?",
};

// MB_OK | MB_ICONWARNING.
const BilingualMessage kAlteredProgram = {
    "The program inside this locked file is not the one Sealdex writes. Do not run it; Sealdex can still "
    "open "
    "its content.",
    kStyleOk | 0x30,
    "Warning ! ",
    "Chu7o7ng tri2nh trong file bi5 kho1a na2y kho6ng pha3i la2 chu7o7ng tri2nh do Sealdex ta5o ra. D9u72ng "
    "cha5y no1; Sealdex va64n co1 the63 mo73 no65i dung cu3a no1.",
    kStyleOk | 0x30,
    "Warning ! ",
};

// MB_YESNO | MB_ICONSTOP for the one question; the others have OK alone.
const EnglishMessage kPleaseSelectFile = {"Please select file!", kStyleOk, "Error!"};
const EnglishMessage kPasswordError = {"Password error!", kStyleOk, "Error!"};
// No default button is named in the style, so Yes, the first one, answers to Enter.
const EnglishMessage kShortPassword = {"Password is short! Do you want continue to lock file?",
                                       kStyleYesNo | 0x10, "!"};
const EnglishMessage kFileNotFound = {"File not found!", kStyleOk, "!"};
// The null title is replaced by kProgramTitle in InEnglish.
const EnglishMessage kLockedBefore = {"File has been locked before! Can't lock it again!", kStyleOk, nullptr};
const EnglishMessage kLockedSuccessfully = {"File locked successfully!", kStyleOk, "OK!"};

namespace {

// Widens byte by byte, which is right only for codes up to 127: where char is signed, a byte 0xE9
// would become 0xFFE9. Accented text therefore belongs in the VNI fields. The pointer must not be
// null, as its length is measured.
std::wstring Ascii(const char* text) {
    const std::string_view view(text);
    return std::wstring(view.begin(), view.end());
}

}  // namespace

// Any language other than Vietnamese falls back to English.
std::wstring CaptionText(const CaptionRow& row, Language language) {
    return language == Language::Vietnamese ? uniui::VniToUnicode(row.vni) : Ascii(row.english);
}

// In "Vie65t", 6 turns e into ê and 5 puts the dot below, which gives "Việt".
std::wstring LanguageBoxCaption() {
    return uniui::VniToUnicode("Tie61ng Vie65t");
}

MessageText InLanguage(const BilingualMessage& message, Language language) {
    // The Vietnamese title is used without a null check, so every BilingualMessage needs one, if
    // only an empty string. It is widened and not converted, so VNI digits in it would be shown as
    // digits.
    if (language == Language::Vietnamese)
        return {uniui::VniToUnicode(message.vni), message.vniStyle, Ascii(message.vniTitle), true};
    // Only a null title is replaced; an empty one passes through unchanged.
    return {Ascii(message.english), message.englishStyle,
            Ascii(message.englishTitle ? message.englishTitle : kProgramTitle), false};
}

// The last field is always false, which sends these messages to the standard box whatever the
// chosen language.
MessageText InEnglish(const EnglishMessage& message) {
    return {Ascii(message.text), message.style, Ascii(message.title ? message.title : kProgramTitle), false};
}

}  // namespace sealdex
