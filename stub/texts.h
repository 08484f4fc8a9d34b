// The stub's texts, each written once. They are English, except the hint's
// Vietnamese prefix, built from its code points.
#pragma once

namespace latchkin::texts {

// With inline, the sources that include this share one array instead of each holding a copy.
inline constexpr wchar_t kProgramTitle[] = L"Latchkin";
inline constexpr wchar_t kLockMessage[] =
    L"This file has been locked by Sealdex\r\nPlease enter your password to run this file.";
// Ends in a space because the hint follows directly. The escapes keep the text independent of the
// source file's encoding.
inline constexpr wchar_t kHintPrefix[] = L"G\u1EE3i \u00DD: ";

inline constexpr wchar_t kChooseKey[] = L"Choose key to open";
inline constexpr wchar_t kPasswordPrompt[] = L"or type password here";
inline constexpr wchar_t kRun[] = L"Run";
inline constexpr wchar_t kSave[] = L"Save";

// Used for a changed description at load, and for a strong lock also after kPasswordOk, when a
// chunk fails its check.
inline constexpr wchar_t kTamperedText[] = L"File's data has been changed!\r\nCan't open file";
inline constexpr wchar_t kTamperedTitle[] = L"Nice try! ;)";
inline constexpr wchar_t kPasswordFailed[] = L"Password Failed!";
inline constexpr wchar_t kPasswordFailedTitle[] = L"!";
inline constexpr wchar_t kPasswordOk[] = L"Password OK!";

inline constexpr wchar_t kKeyFileTitle[] = L"Select Key File to Open this file";
inline constexpr wchar_t kKeyFileFolder[] = L"c:\\";
inline constexpr wchar_t kFolderPrompt[] = L"C:\\";

inline constexpr wchar_t kErrorTitle[] = L"Error";
inline constexpr wchar_t kKeyFileUnreadable[] = L"The key file cannot be read.";
inline constexpr wchar_t kKeyFileEmpty[] = L"The key file is empty, so it cannot be a key.";
// Ends in a colon and a space so that a reason can follow on the same line.
inline constexpr wchar_t kRestoreFailed[] = L"The file could not be restored: ";
// Starts with the line break, so it can be added straight after a reason.
inline constexpr wchar_t kNothingChanged[] = L"\r\nThe locked file is unchanged; you can try again.";
// A file of the temporary name beside the target, which is never replaced.
inline constexpr wchar_t kPendingTaken[] = L"a file named \"";
// The text placed between the two halves runs straight into kvr, and this half closes the quote
// opened by kPendingTaken.
inline constexpr wchar_t kPendingTakenEnd[] = L"kvr\" is already in that folder. Please move or rename it.";
inline constexpr wchar_t kNotOpened[] = L"The file was restored, but Windows could not open it:\r\n";

}  // namespace latchkin::texts
