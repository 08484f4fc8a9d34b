// The worked example of lockcore/FORMAT.md ("Strong lock"), made again from
// its inputs through the platform's PBKDF2 and AES-GCM and the real writer,
// and compared byte for byte with the document (copied beside the test), the
// whole locked file included, then read back as the stub reads it. A failure
// prints the bytes the document should hold.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>

#include "common/strong_crypto.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "stub/unlock.h"
#include "ui_test_support.h"

namespace latchkin {
namespace {

using Bytes = std::vector<uint8_t>;

// The example's inputs, as the document gives them.
constexpr char kPassword[] = "secret";
constexpr char kName[] = "Th\xC6\xB0.txt";  // "Thư.txt"
constexpr char kHint[] = "No hint!";
constexpr char kContent[] = "Strong lock, worked example.\n";

std::string Hex(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        if (i) text += (i % 16) ? " " : "\n";
        text += digits[p[i] >> 4];
        text += digits[p[i] & 15];
    }
    return text;
}
std::string Hex(const Bytes& b) {
    return Hex(b.data(), b.size());
}

// The bytes of every ```hex NAME block: pairs of hexadecimal digits, anything
// after a "#" on a line being a comment.
std::map<std::string, Bytes> HexBlocks(const std::string& document) {
    std::map<std::string, Bytes> blocks;
    std::istringstream in(document);
    std::string line, name;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line.rfind("```hex ", 0) == 0) {
            inside = true;
            name = line.substr(7);
            blocks[name];
            continue;
        }
        if (inside && line.rfind("```", 0) == 0) {
            inside = false;
            continue;
        }
        if (!inside) continue;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) blocks[name].push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return blocks;
}

TEST(StrongFormat, TheWorkedExampleIsTrue) {
    lockcore::StrongHead head;
    head.iterations = lockcore::kStrongMinIterations;
    head.chunkBytes = 16;
    for (uint8_t i = 0; i < 16; ++i) head.salt[i] = i;
    for (uint8_t i = 0; i < 8; ++i) head.prefix[i] = static_cast<uint8_t>(0xA0 + i);
    head.name = kName;
    head.hint = kHint;
    uint8_t key[lockcore::kStrongKeyBytes];
    ASSERT_TRUE(suite::Pbkdf2Sha256(kPassword, sizeof kPassword - 1, head.salt, sizeof head.salt,
                                    head.iterations, key, sizeof key));
    suite::AesGcm aead;
    ASSERT_TRUE(aead.SetKey(key));
    Bytes form(kContent, kContent + sizeof kContent - 1);
    lockcore::Work work;
    ASSERT_EQ(lockcore::HuffmanEncode(form, work), lockcore::He3Status::Ok);
    head.formBytes = form.size();
    ASSERT_TRUE(lockcore::SealKeyCheck(head, aead));
    const Bytes headBytes = lockcore::ComposeStrongHead(head);
    const Bytes data = lockcore::SealStrongData(head, form, aead, work).value_or(Bytes{});

    const Bytes document = testsupport::ReadAll(testsupport::OwnFolder() + L"\\FORMAT.md");
    ASSERT_FALSE(document.empty());
    std::map<std::string, Bytes> blocks = HexBlocks(std::string(document.begin(), document.end()));
    EXPECT_EQ(blocks["strong-key"], Bytes(key, key + sizeof key)) << Hex(key, sizeof key);
    EXPECT_EQ(blocks["strong-form"], form) << Hex(form);
    EXPECT_EQ(blocks["strong-head"], headBytes) << Hex(headBytes);
    EXPECT_EQ(blocks["strong-data"], data) << Hex(data);

    // The whole locked file, made by the writer from a stand-in stub image
    // and a 2 x 2 icon, and read back by the stub's own reading.
    const Bytes stub = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00};
    lockcore::Picture icon;
    icon.format = lockcore::Picture::Format::Bgra32;
    icon.width = icon.height = 2;
    icon.bytes = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
                  0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes file = lockcore::ComposeLockedFile(stub, lockcore::BuildStrongDescription(head, data, icon))
                           .value_or(Bytes{});
    EXPECT_EQ(blocks["strong-file"], file) << Hex(file);
    const Bytes& shownFile = blocks["strong-file"];
    const OpenedLock opened = OpenLock(shownFile.data(), shownFile.size());
    ASSERT_EQ(opened.status, LoadStatus::Loaded);
    EXPECT_TRUE(opened.info.strong);
    EXPECT_EQ(opened.info.fileName, kName);
    EXPECT_EQ(opened.info.icon, icon);
    EXPECT_TRUE(lockcore::KeyCheckPasses(opened.info.strongHead, aead));
    EXPECT_TRUE(HeadProven(*opened.description, opened.info, aead));

    // The document's own bytes read back to the content under its key.
    lockcore::StrongHead read;
    const Bytes& shownHead = blocks["strong-head"];
    ASSERT_TRUE(lockcore::ParseStrongHead(shownHead.data(), shownHead.size(), read));
    EXPECT_TRUE(lockcore::KeyCheckPasses(read, aead));
    Bytes shownData = blocks["strong-data"];
    ASSERT_EQ(lockcore::OpenStrongData(read, shownData, aead, work), lockcore::StrongOpen::Ok);
    ASSERT_EQ(lockcore::HuffmanDecode(shownData, work), lockcore::He3Status::Ok);
    EXPECT_EQ(std::string(shownData.begin(), shownData.end()), kContent);
}

}  // namespace
}  // namespace latchkin
