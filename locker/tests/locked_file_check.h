// Reads a locked file back with the core, as the stub would, and restores
// its content; every locked file a test makes goes through this.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "lockcore/locked_file.h"
#include "ui_test_support.h"

namespace locktest {

struct Restored {
    std::vector<uint8_t> content;
    std::string hint, fileName;
    bool enciphered = false;
    lockcore::Picture icon;
};

// Fails the test when the file does not read back, its check fails, the
// password does not match or the content does not decode.
inline Restored Restore(const std::wstring& lockedPath, const std::wstring& password,
                        const std::vector<uint8_t>& stub) {
    Restored out;
    const std::vector<uint8_t> bytes = testsupport::ReadAll(lockedPath);
    EXPECT_TRUE(bytes.size() > stub.size() && std::equal(stub.begin(), stub.end() - 1, bytes.begin()))
        << "the stub image heads the file";
    const auto description = lockcore::ReadDescription(bytes.data(), bytes.size());
    if (!description) {
        ADD_FAILURE() << "no description";
        return out;
    }
    EXPECT_TRUE(lockcore::DescriptionCheckPasses(*description));
    const std::string t = suite::ToAnsi(password);
    EXPECT_TRUE(
        lockcore::PasswordMatches(t, description->ReadText(lockcore::EntryName(lockcore::kPasswordEntry))));
    out.hint = lockcore::ReadStoredText(*description, lockcore::kHintEntry);
    out.fileName = lockcore::ReadStoredText(*description, lockcore::kFileNameEntry);
    out.icon = description->ReadPicture(lockcore::EntryName(lockcore::kFileIconEntry));
    const auto located = lockcore::LocateContent(*description);
    if (!located) {
        ADD_FAILURE() << "no content";
        return out;
    }
    out.enciphered = located->enciphered;
    out.content = *located->content;
    if (out.enciphered) {
        lockcore::Work work;
        const auto decoded =
            lockcore::DecodeBytes(out.content, lockcore::ContentKey(t, out.hint, out.fileName), work);
        EXPECT_TRUE(decoded.ok()) << decoded.errorText;
    }
    return out;
}

}  // namespace locktest
