// The platform's letter case for the browser's portable rules: every script,
// not only A-Z, as the file system and the platform's comparison see it.
#pragma once

namespace purgex {

// Hands the platform's case tables to the browser's rules; made once, on the
// first call, and kept for the life of the program.
void UsePlatformLetterCase();

}  // namespace purgex
