// A scan run from the command line ("Purgex.exe /scan ..."): the main
// window's own phases, rules and results, started without a click. The
// window shows the scan and closes itself; with /quiet the phases run with
// no window at all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cleaner/command_line.h"

namespace purgex {

// The program's arguments, from the Unicode command line (quoted paths with
// spaces, any script), without the program's own name.
std::vector<std::wstring> ProgramArguments();

// Runs what the parsed command line asks for (`line.scan` or `line.help`, or
// bad arguments) and gives the exit code (scripted_outcome.h). `show` is how
// the window is shown without /quiet. Messages go to the standard error when
// the program has one, otherwise into a message box unless /quiet. The
// removal runs only when something was found, and its repairs only when it
// removed something; the report file is written after it.
// `afterScan`, when given, runs once the scan is done, before the report
// and the removal (tests change the machine there).
int RunCommandLine(const CommandLine& line, bool quiet, int show, std::function<void()> afterScan = nullptr);

}  // namespace purgex
