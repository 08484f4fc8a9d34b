// The stub's texts, each written once. They are English, except the hint's
// Vietnamese prefix, built from its code points.
#pragma once

namespace latchkin::texts {

constexpr wchar_t kProgramTitle[] = L"Latchkin";
constexpr wchar_t kLockMessage[] =
    L"This file has been locked by Sealdex\r\nPlease enter your password to run this file.";
constexpr wchar_t kHintPrefix[] = L"G\u1EE3i \u00DD: ";

constexpr wchar_t kChooseKey[] = L"Choose key to open";
constexpr wchar_t kPasswordPrompt[] = L"or type password here";
constexpr wchar_t kRun[] = L"Run";
constexpr wchar_t kSave[] = L"Save";

constexpr wchar_t kTamperedText[] = L"File's data has been changed!\r\nCan't open file";
constexpr wchar_t kTamperedTitle[] = L"Nice try! ;)";
constexpr wchar_t kPasswordFailed[] = L"Password Failed!";
constexpr wchar_t kPasswordFailedTitle[] = L"!";
constexpr wchar_t kPasswordOk[] = L"Password OK!";

constexpr wchar_t kKeyFileTitle[] = L"Select Key File to Open this file";
constexpr wchar_t kKeyFileFolder[] = L"c:\\";
constexpr wchar_t kFolderPrompt[] = L"C:\\";

constexpr wchar_t kErrorTitle[] = L"Error";
constexpr wchar_t kKeyFileUnreadable[] = L"The key file cannot be read.";
constexpr wchar_t kKeyFileEmpty[] = L"The key file is empty, so it cannot be a key.";
constexpr wchar_t kRestoreFailed[] = L"The file could not be restored: ";
constexpr wchar_t kNothingChanged[] = L"\r\nThe locked file is unchanged; you can try again.";
// A file of the temporary name beside the target, which is never replaced.
constexpr wchar_t kPendingTaken[] = L"a file named \"";
constexpr wchar_t kPendingTakenEnd[] = L"kvr\" is already in that folder. Please move or rename it.";
constexpr wchar_t kNotOpened[] = L"The file was restored, but Windows could not open it:\r\n";

}  // namespace latchkin::texts
