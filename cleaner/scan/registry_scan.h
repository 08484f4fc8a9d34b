// Registry phase of a scan on this machine, and the registry and command
// readings the removal shares with it.
#pragma once

#include <windows.h>

#include <string>

#include "cleaner/scan/findings.h"
#include "cleaner/scan/sample_match.h"
#include "cleaner/scan/scan_rules.h"

namespace purgex {

// The logon findings, those of each start-up key, then those of the other
// places programs start from (policy Run keys, Image File Execution Options
// debuggers, services, Startup folders, scheduled tasks), each to the sink
// as it is found (ScanStartupPlaces on the machine itself). Lets no events
// run.
void ScanRegistry(const SampleMatcher& matcher, ScanSink& sink);

// A command line as the system reads it before looking for its program:
// environment variables expanded, "\SystemRoot\" and a path without a drive
// taken from the system's folder, as the service manager does.
std::wstring ExpandedCommand(const std::wstring& command);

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

// A REG_SZ value's text up to its first NUL; the empty text for any other
// type or any failure. Read in the view RegistryAccess names.
std::wstring ReadRegString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName);

}  // namespace purgex
