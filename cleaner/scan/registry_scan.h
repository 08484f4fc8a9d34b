// Registry phase of a scan: the logon shell and logon program entries, then
// the values of the start-up keys whose program file is a sample.
#pragma once

#include <windows.h>

#include <string>

#include "cleaner/scan/sample_match.h"
#include "cleaner/scan/scan_rules.h"
#include "common/controls.h"

namespace purgex {

// Rows of LVREG: value name, file path, location (key text, "\", name).
// Empties LVREG, adds the logon findings, those of each start-up key, then
// those of the other places programs start from (policy Run keys, Image
// File Execution Options debuggers, services, Startup folders, scheduled
// tasks), and checks every row.
void ScanRegistry(suite::ListView LVREG, const SampleMatcher& matcher);

// "Shell" then "Userinit": a row when the system's own file of the entry
// ("C:\WINDOWS\explorer.exe", "C:\WINDOWS\system32\userinit.exe") is a sample.
void CheckWinlogon(suite::ListView LVREG, const SampleMatcher& matcher);

// Appends the findings of one key of kStartupKeys.
void ListStartupValues(const std::wstring& keyText, suite::ListView LVREG, const SampleMatcher& matcher);

// The other start-up places, in the order the scan lists them.
void ListPolicyRunValues(suite::ListView LVREG, const SampleMatcher& matcher);  // registry_places.cpp
void ListDebuggerValues(suite::ListView LVREG, const SampleMatcher& matcher);   // registry_places.cpp
void ListServices(suite::ListView LVREG, const SampleMatcher& matcher);         // registry_places.cpp
void ListStartupFolders(suite::ListView LVREG, const SampleMatcher& matcher);   // startup_folder_scan.cpp
void ListScheduledTasks(suite::ListView LVREG, const SampleMatcher& matcher);   // task_scan.cpp

// The program a command line starts (CommandProgram), environment
// variables expanded first; a service's image given from the system folder
// ("System32\drivers\x.sys", "\SystemRoot\...") is taken from there.
std::wstring ProgramOfCommand(const std::wstring& command);

// Whether the command line still starts `filePath` as ProgramOfCommand
// found it, read by its text alone (CommandNamesFile), so that it holds
// after the file itself is deleted.
bool CommandStartsFile(const std::wstring& command, const std::wstring& filePath);

// A REG_SZ or REG_EXPAND_SZ value's text up to its first NUL, as it is
// stored (not expanded); the empty text for any other type or any failure.
// Read in the view RegistryAccess names.
std::wstring ReadRegText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName);

// The predefined key a Location's root names: HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER only, nullptr for any other text.
HKEY RootNamed(const std::wstring& name);

// A REG_SZ value's text up to its first NUL; the empty text for any other
// type or any failure. Read in the view RegistryAccess names.
std::wstring ReadRegString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName);

}  // namespace purgex
