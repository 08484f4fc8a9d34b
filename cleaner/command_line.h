// Purgex's command line for scripted cleaning: "/scan" with its options runs
// a scan without anyone clicking. Portable: no Windows headers, built and
// tested natively too.
#pragma once

#include <string>
#include <vector>

namespace purgex {

// Exit codes, as common scanners give them.
enum ExitCode : int {
    kExitClean = 0,         // nothing found
    kExitFound = 1,         // found (and, with /remove, all of it removed)
    kExitNotRemoved = 2,    // with /remove: found, and something stayed
    kExitBadArguments = 3,  // bad arguments, an unreadable sample or list, no sample
    kExitIncomplete = 4     // a file of a sample's size could not be read
};

struct SampleSource {
    bool list = false;  // a fingerprint list; otherwise a sample file
    std::wstring path;
};

struct CommandLine {
    bool scan = false;                  // false with no argument at all: the window as usual
    bool help = false;                  // "/?": the usage, nothing else
    std::vector<SampleSource> sources;  // in the order given
    std::vector<std::wstring> drives;   // "X:" upper-cased; empty: every drive
    bool remove = false;
    bool repair = false;
    std::wstring report;  // empty: no report written
    bool quiet = false;
    bool anyName = false;  // every file a candidate for file samples too, whatever its extension
    std::wstring error;    // not empty: the arguments are bad, and why
};

// The arguments after the program's name. Option names ignore ASCII letter
// case. Bad: an unknown option, an option without its value (a value that
// begins with "/" counts as none), "/?" with "/scan", a drive that
// is not a letter B to Z and a colon (A is never walked), "/report" twice,
// "/repair" without "/remove", options without "/scan", or "/scan" without
// any "/sample" or "/list".
CommandLine ParseCommandLine(const std::vector<std::wstring>& args);

// The usage text ("/?" and after bad arguments), lines split by CR LF.
extern const wchar_t kUsageText[];

}  // namespace purgex
