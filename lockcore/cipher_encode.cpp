// Encoding in memory: the filler and the CipherImage around a file's HE3
// form. Only the locker encodes, so the stub never links this file.
#include <algorithm>

#include "lockcore/build_settings.h"
#include "lockcore/cipher.h"
#include "lockcore/cipher_parts.h"
#include "lockcore/he3.h"

namespace lockcore {

using namespace cipher_parts;

std::mt19937& cipher_parts::Random() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

std::vector<uint8_t> MakeFiller() {
    std::mt19937& rng = Random();
    std::uniform_int_distribution<int> byteDist(0, 255);
    const auto randomByte = [&] { return static_cast<uint8_t>(byteDist(rng)); };
    const size_t m = std::uniform_int_distribution<size_t>(32, 255)(rng);

    std::vector<uint8_t> block(m);
    block[0] = static_cast<uint8_t>(m);
    for (size_t x = 1; x < m; ++x) block[x] = randomByte();
    FileCipher cipher;
    for (int pass = 1; pass <= 16; ++pass) {
        std::string key(16, '\0');
        for (char& c : key) c = static_cast<char>(randomByte());
        cipher.InitCipher(key, {});
        if (pass % 3 != 0)
            cipher.EncryptSpan(block.data() + 1, m - 1);
        else
            cipher.DecryptSpan(block.data() + 1, m - 1);
    }
    return block;
}

CipherResult cipher_parts::EncodeInPlace(std::vector<uint8_t>& data, std::string_view extension,
                                         std::string_view key, Work& work, ImageFrame& frame) {
    if (key.empty()) return Result(CipherStatus::EncodeFailed, "The key is empty");
    if (data.empty()) return Result(CipherStatus::EncodeFailed, "The source file is empty");
    if (data.size() > kMaxSourceBytes)
        return Result(CipherStatus::EncodeFailed, "The source file is too large");

    const He3Status packed = HuffmanEncode(data, work);
    if (packed != He3Status::Ok || work.AbortRequested()) return Result(CipherStatus::EncodeStopped);

    const std::vector<uint8_t> filler = MakeFiller();
    const size_t m = filler.size();
    const uint8_t c1 = filler[m - 2], c2 = filler[m - 1];

    frame.head.assign(kCipherImageHeader, kCipherImageHeader + kCipherHeaderLength);
    frame.head.insert(frame.head.end(), filler.begin(), filler.end());
    frame.head.insert(frame.head.end(), extension.begin(), extension.end());
    frame.head.push_back(0);

    FileCipher cipher;
    cipher.InitCipher(key, settings::kFixedCipherKey);
    cipher.EncryptSpan(frame.head.data() + kCipherHeaderLength, frame.head.size() - kCipherHeaderLength);

    const size_t n = data.size();  // at least the 4 bytes of the HE3 identification
    for (size_t pos = 0; pos < n; pos += kCheckpointBytes) {
        if (work.ProcessEventsAndCheckAbort()) return Result(CipherStatus::EncodeStopped);
        work.Progress(ProgressAt(56, 44, pos, n - 1));
        cipher.EncryptSpan(data.data() + pos, std::min(kCheckpointBytes, n - pos));
    }
    frame.check[0] = cipher.EncryptByte(c1);
    frame.check[1] = cipher.EncryptByte(c2);
    return Result(CipherStatus::Ok);
}

uint64_t MaxCipherImageBytes(uint64_t size, size_t extensionBytes) {
    // Header, the longest filler, the extension and its 0, the HE3 form, the two check bytes.
    return kCipherHeaderLength + 255 + extensionBytes + 1 + MaxHe3FormBytes(size) + 2;
}

CipherResult EncodeBytes(std::vector<uint8_t>& data, std::string_view extension, std::string_view key,
                         Work& work) {
    work.ClearAbort();
    WorkEnd end(work);
    ImageFrame frame;
    CipherResult result = EncodeInPlace(data, extension, key, work, frame);
    if (!result.ok()) return result;
    data.insert(data.begin(), frame.head.begin(), frame.head.end());
    data.insert(data.end(), frame.check, frame.check + 2);
    return result;
}

}  // namespace lockcore
