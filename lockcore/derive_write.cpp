// What only a lock derives: the stub compares against these, never makes them.
#include <string>

#include "lockcore/build_settings.h"
#include "lockcore/derive.h"
#include "lockcore/md5.h"
#include "lockcore/scramble.h"

namespace lockcore {

std::string PasswordDigest(std::string_view passwordText) {
    return MD5OfText(passwordText);
}

std::string CheckValue(std::string_view passwordDigest) {
    return ScrambleText(passwordDigest, settings::kNameShift);
}

std::string SizeText(uint64_t size) {
    return std::to_string(size);
}

}  // namespace lockcore
