// Reads a locked file back with the stub's own reading, and restores
// its content; every locked file a test makes goes through this.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "stub/unlock.h"
#include "ui_test_support.h"
#include "uniui/single_byte.h"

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
    latchkin::OpenedLock opened = latchkin::OpenLock(bytes.data(), bytes.size());
    if (opened.status != latchkin::LoadStatus::Loaded) {
        ADD_FAILURE() << (opened.status == latchkin::LoadStatus::Tampered ? "the description check fails"
                                                                          : "no description or no content");
        return out;
    }
    const std::string t = uniui::ToSingleByte(password);
    EXPECT_TRUE(latchkin::PasswordAccepted(opened.info, t));
    out.hint = opened.info.hint;
    out.fileName = opened.info.fileName;
    out.icon = opened.info.icon;
    out.enciphered = opened.info.enciphered;
    lockcore::Work work;
    latchkin::RecoveredContent recovered =
        latchkin::RecoverContent(*opened.description, opened.info, t, work);
    EXPECT_TRUE(recovered.ok) << recovered.error;
    out.content = std::move(recovered.bytes);
    return out;
}

}  // namespace locktest
