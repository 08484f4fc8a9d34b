// What the stub derives too: the content key, the content entry's name and
// the password check. derive_write.cpp has what only a lock derives.
#include "lockcore/derive.h"

#include "lockcore/build_settings.h"
#include "lockcore/md5.h"
#include "lockcore/scramble.h"

namespace lockcore {

std::string ContentKey(std::string_view passwordText, std::string_view hint, std::string_view fileName) {
    std::string joined;
    joined.reserve(passwordText.size() + hint.size() + fileName.size());
    joined.append(passwordText).append(hint).append(fileName);
    return ScrambleText(MD5OfText(joined), settings::kNameShift);
}

std::string ContentEntryName(std::string_view passwordDigest, std::string_view hint,
                             std::string_view fileName, std::string_view sizeText) {
    std::string joined;
    joined.reserve(passwordDigest.size() + hint.size() + fileName.size() + sizeText.size());
    joined.append(passwordDigest).append(hint).append(fileName).append(sizeText);
    return ScrambleText(MD5OfText(joined), settings::kNameShift);
}

bool PasswordMatches(std::string_view candidatePasswordText, std::string_view storedCheckValue) {
    return MD5OfText(candidatePasswordText) == UnscrambleStoredText(storedCheckValue, settings::kNameShift);
}

}  // namespace lockcore
