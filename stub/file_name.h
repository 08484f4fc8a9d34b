// The name a restore writes under. The name stored in a locked file comes
// from a file anyone can edit, so only its last component is used, with the
// characters a file name cannot hold replaced, and names that would not give
// an ordinary file in the target folder are refused. Portable.
#pragma once

#include <string>
#include <string_view>

namespace latchkin {

enum class NameVerdict {
    Usable,
    Empty,    // nothing left, or only dots and spaces ("", ".", "..")
    Device,   // CON, NUL, COM1, LPT1 ... with or without an extension
    TooLong,  // more than a file name may hold
};

struct RestoreName {
    NameVerdict verdict = NameVerdict::Empty;
    std::wstring name;  // the name to write under, when Usable
};

RestoreName SafeRestoreName(std::wstring_view stored);

// Why a name is refused, to follow "The file could not be restored: ";
// `stored` is the name as the locked file holds it.
std::wstring NameRefusalText(NameVerdict verdict, std::wstring_view stored);

}  // namespace latchkin
