#include "common/fingerprint.h"

#include <algorithm>

#include <windows.h>

#include <wincrypt.h>

#include "common/handles.h"
#include "common/native_path.h"

namespace suite {

FileContent ReadFileContent(const std::wstring& path, uint64_t maxBytes) {
    FileContent content;
    auto failed = [&content](DWORD error) {
        content.bytes.clear();
        content.error = error;
        return content;
    };
    UniqueHandle file(CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return failed(GetLastError());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return failed(GetLastError());
    if (size.QuadPart < 0) return failed(ERROR_INVALID_DATA);
    if (size.QuadPart == 0) {
        content.complete = true;  // an empty file is read completely: it has nothing
        return content;
    }
    if (static_cast<uint64_t>(size.QuadPart) > std::min<uint64_t>(maxBytes, kMaxWholeRead))
        return failed(ERROR_FILE_TOO_LARGE);

    const DWORD wanted = static_cast<DWORD>(size.QuadPart);
    content.bytes.resize(wanted);
    DWORD got = 0;
    if (!ReadFile(file.get(), content.bytes.data(), wanted, &got, nullptr)) return failed(GetLastError());
    content.bytes.resize(got);
    content.complete = got == wanted;
    if (!content.complete) content.error = ERROR_HANDLE_EOF;  // it shrank while it was read
    return content;
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
    return ReadFileContent(path).bytes;
}

CryptContext OpenDigestProvider() {
    CryptContext provider;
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
    static const BYTE kNothing = 0;
    const BYTE* data = bytes.empty() ? &kNothing : bytes.data();
    if (!CryptHashData(hash.get(), data, static_cast<DWORD>(bytes.size()), 0)) return {};

    DWORD size = 0;
    DWORD sizeLength = sizeof(size);
    if (!CryptGetHashParam(hash.get(), HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &sizeLength, 0))
        return {};
    BYTE value[256] = {};
    DWORD valueLength = sizeof(value);
    if (size > sizeof(value) || !CryptGetHashParam(hash.get(), HP_HASHVAL, value, &valueLength, 0)) return {};

    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (DWORD i = 0; i < size; ++i) {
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
    if (!content.complete) return std::nullopt;
    std::string digest = DigestText(content.bytes);
    if (digest.empty()) return std::nullopt;
    return digest;
}

KeyFileDigest DigestKeyFile(const std::wstring& path) {
    const FileContent content = ReadFileContent(path);
    if (!content.complete) return {{}, KeyFileRefusal::Unreadable};
    if (content.bytes.empty()) return {{}, KeyFileRefusal::Empty};
    std::string digest = DigestText(content.bytes);
    if (digest.empty()) return {{}, KeyFileRefusal::NoDigest};
    return {std::move(digest), KeyFileRefusal::None};
}

}  // namespace suite
