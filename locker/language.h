// The locker's two languages: the captions that the language check box
// switches, and the messages shown in the user's language. Vietnamese texts
// are kept in the VNI typing convention and converted where they are shown.
#pragma once

#include <cstdint>
#include <string>

namespace sealdex {

enum class Language { English, Vietnamese };

// The controls whose captions switch, in the order they are set.
enum class SwitchedCaption : uint8_t {
    SelectFile,       // cmdSelectFile
    FileNameLabel,    // Label1
    SizeLabel,        // Label22
    FileTypeLabel,    // Label33
    ByKeyFile,        // optKeyfile
    ByPassword,       // optPass
    ChooseKeyFile,    // cmdFileKey
    PasswordLabel,    // label55
    RetypeLabel,      // label66
    HintLabel,        // label77
    QualityLabel,     // label99
    ViewPassword,     // lblViewPass
    ProgressText,     // Bar1
    Lock,             // cmdLock
    Exit,             // cmdExit
    Stop,             // cmdStop
    EncryptFrame,     // fm1
    DontEncrypt,      // optNo
    Encrypt,          // optYes
    StrongEncrypt,    // optStrong
    LockedFileFrame,  // fm2
    DeleteOriginal,   // opt1
    KeepOriginal,     // opt2
    AskUser,          // opt3
    AuthorLabel,      // ll1
    IdeaLabel,        // ll2
    ThanksLabel,      // ll3
    HomePage,         // cmdGotoHomePages
    OpenLocked,       // cmdOpenLocked
};
constexpr int kSwitchedCaptionCount = 29;

struct CaptionRow {
    SwitchedCaption control;
    const char* english;
    const char* vni;
};
extern const CaptionRow kSwitchedCaptions[kSwitchedCaptionCount];

// The caption in the language, Vietnamese converted to Unicode.
std::wstring CaptionText(const CaptionRow& row, Language language);

// The language check box's own caption, "Tiếng Việt", never switched.
std::wstring LanguageBoxCaption();

// A message shown in the user's language: English through the standard
// message box, Vietnamese through the localised one. A null title stands
// for the program's title; an empty one for the platform's default.
struct BilingualMessage {
    const char* english;
    unsigned englishStyle;  // MB_ flags
    const char* englishTitle;
    const char* vni;
    unsigned vniStyle;
    const char* vniTitle;
};
constexpr unsigned kStyleOk = 0;     // MB_OK
constexpr unsigned kStyleYesNo = 4;  // MB_YESNO
extern const BilingualMessage kKeyFileWarning;
extern const BilingualMessage kChooseFileFirst;
extern const BilingualMessage kDeleteSourceQuestion;
// Before the password, when the program at the head of a locked file is not
// a stub this version writes.
extern const BilingualMessage kAlteredProgram;

// One shown text: its text, MB_ style and title, ready for the message box.
struct MessageText {
    std::wstring text;
    unsigned style;
    std::wstring title;
    bool localisedBox;  // through the localised box
};
MessageText InLanguage(const BilingualMessage& message, Language language);

// Messages that are English in both languages, through the standard box.
struct EnglishMessage {
    const char* text;
    unsigned style;     // MB_ flags
    const char* title;  // null: the program's title
};
extern const EnglishMessage kPleaseSelectFile;
extern const EnglishMessage kPasswordError;
extern const EnglishMessage kShortPassword;
extern const EnglishMessage kFileNotFound;
extern const EnglishMessage kLockedBefore;
extern const EnglishMessage kLockedSuccessfully;
MessageText InEnglish(const EnglishMessage& message);

constexpr char kProgramTitle[] = "Sealdex";

}  // namespace sealdex
