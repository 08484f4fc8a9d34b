// Values derived from the password text. T: password text (typed
// password, or the key file's fingerprint), H: hint, F: file name, Z: size
// text, P: password digest. All are single-byte texts; "+" joins them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lockcore {

// P = MD5OfText(T).
std::string PasswordDigest(std::string_view passwordText);

// Value of sPassword: ScrambleText(P, kNameShift).
std::string CheckValue(std::string_view passwordDigest);

// K = ScrambleText(MD5OfText(T + H + F), kNameShift); never stored.
std::string ContentKey(std::string_view passwordText, std::string_view hint, std::string_view fileName);

// N = ScrambleText(MD5OfText(P + H + F + Z), kNameShift): the content entry's
// name and the value of the size entry.
std::string ContentEntryName(std::string_view passwordDigest, std::string_view hint,
                             std::string_view fileName, std::string_view sizeText);

// True when MD5OfText(T') == UnscrambleStoredText(check value, kNameShift).
bool PasswordMatches(std::string_view candidatePasswordText, std::string_view storedCheckValue);

// Z: decimal digits, no sign, spaces or separators.
std::string SizeText(uint64_t size);

}  // namespace lockcore
