// OpenSSL's PBKDF2 and AES-256-GCM against the worked example of
// lockcore/FORMAT.md, and that example, laid out as the document says, opened
// by the tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "opener/open_command.h"
#include "opener/openssl_crypto.h"
#include "stub/tests/locked_file_fixture.h"

namespace opener {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of every ```hex NAME block, "#" starting a comment.
std::map<std::string, Bytes> HexBlocks(std::istream& in) {
    std::map<std::string, Bytes> blocks;
    std::string line, name;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line.rfind("```hex ", 0) == 0) {
            inside = true;
            name = line.substr(7);
            continue;
        }
        if (inside && line.rfind("```", 0) == 0) {
            inside = false;
            continue;
        }
        if (!inside) continue;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        while (words >> word) blocks[name].push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return blocks;
}

class Quiet : public Console {
public:
    std::string err;
    std::optional<std::string> ReadPassword(const std::string&) override { return std::nullopt; }
    void Out(const std::string&) override {}
    void Err(const std::string& text) override { err += text; }
};

TEST(OpensslCrypto, TheDocumentsWorkedExampleOpens) {
    std::ifstream document(FORMAT_MD);
    std::map<std::string, Bytes> blocks = HexBlocks(document);
    lockcore::StrongHead head;
    const Bytes& headBytes = blocks["strong-head"];
    ASSERT_TRUE(lockcore::ParseStrongHead(headBytes.data(), headBytes.size(), head));

    uint8_t key[lockcore::kStrongKeyBytes];
    ASSERT_TRUE(DeriveStrongKey("secret", head, key));
    EXPECT_EQ(Bytes(key, key + sizeof key), blocks["strong-key"]);
    OpensslAesGcm aead;
    ASSERT_TRUE(aead.SetKey(key));
    EXPECT_TRUE(lockcore::KeyCheckPasses(head, aead));
    Bytes data = blocks["strong-data"];
    lockcore::Work work;
    ASSERT_EQ(lockcore::OpenStrongData(head, data, aead, work), lockcore::StrongOpen::Ok);
    EXPECT_EQ(data, blocks["strong-form"]);

    // The description as the document lays it out, in a locked file.
    lockcore::LockedFileDescription description;
    description.Write(lockcore::kEncipheredEntry, lockcore::kStrongMarker);
    description.Write(lockcore::kStrongHeadEntry, headBytes);
    description.Write(lockcore::kStrongDataEntry, blocks["strong-data"]);
    char folder[] = "/tmp/sealdex-open-example.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string locked = std::string(folder) + "/example.exe", password = std::string(folder) + "/pw";
    const Bytes file = latchkin::testing::Compose(description);
    std::ofstream(locked, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::ofstream(password) << "secret\n";
    Quiet console;
    EXPECT_EQ(Main({locked, "--password-file", password}, console), kRestored) << console.err;
    std::ifstream restored(std::string(folder) + "/Th\xC6\xB0.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}), "Strong lock, worked example.\n");
    std::filesystem::remove_all(folder);
}

TEST(OpensslCrypto, SealedBytesOpenOnlyWithTheirTagNonceAndData) {
    uint8_t key[32] = {1, 2, 3};
    OpensslAesGcm aead;
    ASSERT_TRUE(aead.SetKey(key));
    const uint8_t nonce[12] = {9}, other[12] = {8};
    const uint8_t aad[5] = {'b', 'o', 'u', 'n', 'd'};
    Bytes plain(1000, 0x5A), data = plain;
    uint8_t tag[16];
    ASSERT_TRUE(aead.Seal(nonce, aad, sizeof aad, data.data(), data.size(), tag));
    EXPECT_NE(data, plain);
    Bytes copy = data;
    EXPECT_FALSE(aead.Open(other, aad, sizeof aad, copy.data(), copy.size(), tag));
    copy = data;
    EXPECT_FALSE(aead.Open(nonce, aad, sizeof aad - 1, copy.data(), copy.size(), tag));
    copy = data;
    copy[999] ^= 1;
    EXPECT_FALSE(aead.Open(nonce, aad, sizeof aad, copy.data(), copy.size(), tag));
    ASSERT_TRUE(aead.Open(nonce, aad, sizeof aad, data.data(), data.size(), tag));
    EXPECT_EQ(data, plain);

    OpensslSha256 sha;
    uint8_t digest[32];
    ASSERT_TRUE(sha.Update(reinterpret_cast<const uint8_t*>("abc"), 3));
    ASSERT_TRUE(sha.Final(digest));
    EXPECT_EQ(digest[0], 0xBA);  // SHA-256("abc") = ba7816bf...
    EXPECT_EQ(digest[31], 0xAD);
}

}  // namespace
}  // namespace opener
