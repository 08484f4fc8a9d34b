// The password-quality meter and its repetition test. Both work on the
// password as the locker stores it: single-byte codes of the system's code page.
#pragma once

#include <string_view>

namespace sealdex {

// False for a text of fewer than 5 characters and for one made of a single
// piece repeated (a last, shorter piece does not count as a repetition).
bool KeyNotRepeating(std::string_view text);

// 3 points a character, times 1.2 for both cases, 1.4 for digits with
// letters, 1.5 for other signs; each product rounded half to even; at most
// 100; 0 for a short or repeating text. Information only.
int PasswordQuality(std::string_view text);

}  // namespace sealdex
