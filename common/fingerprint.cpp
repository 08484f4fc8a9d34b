/*
 * Computes MD5 digests as hexadecimal text through the system's cryptographic provider. The file
 * functions read the content first and pass its bytes to DigestText, which opens a provider for
 * the call or uses the caller's. An empty text stands for a failed digest, and the stricter file
 * functions turn it into no value or a refusal.
 */
#include "common/fingerprint.h"

#include <windows.h>

#include <wincrypt.h>

#include "common/handles.h"
#include "common/whole_file.h"

namespace suite {

CryptContext OpenDigestProvider() {
    CryptContext provider;
    // CRYPT_VERIFYCONTEXT asks for no stored keys, so hashing works without a key container for
    // the user.
    if (!CryptAcquireContextW(provider.put(), nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT))
        return {};
    return provider;
}

std::string DigestText(const std::vector<uint8_t>& bytes) {
    return DigestText(OpenDigestProvider(), bytes);
}

std::string DigestText(const CryptContext& provider, const std::vector<uint8_t>& bytes) {
    if (!provider) return {};
    CryptHash hash;
    if (!CryptCreateHash(provider.get(), CALG_MD5, 0, 0, hash.put())) return {};
    // An empty vector may give a null pointer, so empty input points at this byte with length 0,
    // and the byte itself is not hashed.
    static const BYTE kNothing = 0;
    const BYTE* data = bytes.empty() ? &kNothing : bytes.data();
    if (!CryptHashData(hash.get(), data, static_cast<DWORD>(bytes.size()), 0)) return {};

    DWORD size = 0;
    DWORD sizeLength = sizeof(size);
    if (!CryptGetHashParam(hash.get(), HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &sizeLength, 0))
        return {};
    BYTE value[256] = {};
    DWORD valueLength = sizeof(value);
    // The size is checked before the value is fetched; for MD5 it is 16, which makes 32 digits.
    if (size > sizeof(value) || !CryptGetHashParam(hash.get(), HP_HASHVAL, value, &valueLength, 0)) return {};

    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (DWORD i = 0; i < size; ++i) {
        // High half first: the byte 0x3A becomes "3" and then "A".
        text.push_back(kHex[value[i] >> 4]);
        text.push_back(kHex[value[i] & 0x0F]);
    }
    return text;
}

std::string FileFingerprint(const std::wstring& path) {
    return DigestText(ReadWholeFile(path));
}

std::optional<std::string> CompleteFileFingerprint(const std::wstring& path) {
    FileContent content = ReadFileContent(path);
    // A partly read file would give a digest of other content. A file that is empty but fully read
    // still gets one here, unlike in DigestKeyFile.
    if (!content.complete) return std::nullopt;
    std::string digest = DigestText(content.bytes);
    if (digest.empty()) return std::nullopt;
    return digest;
}

KeyFileDigest DigestKeyFile(const std::wstring& path) {
    const FileContent content = ReadFileContent(path);
    // Comes before the test for emptiness, so that a failed read with no bytes is not reported as
    // an empty file.
    if (!content.complete) return {{}, KeyFileRefusal::Unreadable};
    if (content.bytes.empty()) return {{}, KeyFileRefusal::Empty};
    std::string digest = DigestText(content.bytes);
    if (digest.empty()) return {{}, KeyFileRefusal::NoDigest};
    return {std::move(digest), KeyFileRefusal::None};
}

}  // namespace suite
