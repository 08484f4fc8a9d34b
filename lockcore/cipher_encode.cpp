// Encoding in memory: the filler and the CipherImage around a file's HE3
// form. Only the locker encodes, so the stub never links this file.
#include <algorithm>

#include "lockcore/build_settings.h"
#include "lockcore/cipher.h"
#include "lockcore/cipher_parts.h"
#include "lockcore/he3.h"

namespace lockcore {

using namespace cipher_parts;

void FileCipher::EncryptSpan(uint8_t* data, size_t length) {
    Run<false>(data, length);
}

uint8_t FileCipher::NextKeyByte() {
    // The key byte is what encrypting 0 gives; the feedback must stay as it was.
    uint8_t byte = 0;
    const unsigned f = f_;
    Run<false>(&byte, 1);
    f_ = f;
    return byte;
}

uint8_t FileCipher::EncryptByte(uint8_t plain) {
    Run<false>(&plain, 1);
    return plain;
}

// ---- extension ----

std::string FileExtensionOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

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

namespace {

// Compresses `data` in place and makes the frame around it; `cipher` is left
// where the HE3 form begins, and frame.check holds the check bytes plain.
CipherResult Pack(std::vector<uint8_t>& data, std::string_view extension, std::string_view key, Work& work,
                  ImageFrame& frame, FileCipher& cipher) {
    if (key.empty()) return Result(CipherStatus::EncodeFailed, "The key is empty");
    if (data.empty()) return Result(CipherStatus::EncodeFailed, "The source file is empty");
    if (data.size() > kMaxSourceBytes)
        return Result(CipherStatus::EncodeFailed, "The source file is too large");

    const He3Status packed = HuffmanEncode(data, work);
    if (packed != He3Status::Ok || work.AbortRequested()) return Result(CipherStatus::EncodeStopped);

    const std::vector<uint8_t> filler = MakeFiller();
    const size_t m = filler.size();
    frame.check[0] = filler[m - 2];
    frame.check[1] = filler[m - 1];

    frame.head.assign(kCipherImageHeader, kCipherImageHeader + kCipherHeaderLength);
    frame.head.insert(frame.head.end(), filler.begin(), filler.end());
    frame.head.insert(frame.head.end(), extension.begin(), extension.end());
    frame.head.push_back(0);

    cipher.InitCipher(key, settings::kFixedCipherKey);
    cipher.EncryptSpan(frame.head.data() + kCipherHeaderLength, frame.head.size() - kCipherHeaderLength);
    return Result(CipherStatus::Ok);
}

// Enciphers form[from..to) of the n bytes of the HE3 form, with a checkpoint
// at every kCheckpointBytes of it, however the form is cut.
CipherResult EncipherForm(FileCipher& cipher, uint8_t* form, size_t from, size_t to, size_t n, Work& work) {
    for (size_t pos = from; pos < to;) {
        const size_t into = pos % kCheckpointBytes;
        if (into == 0) {
            if (work.ProcessEventsAndCheckAbort()) return Result(CipherStatus::EncodeStopped);
            work.Progress(ProgressAt(56, 44, pos, n - 1));
        }
        const size_t count = std::min(to - pos, kCheckpointBytes - into);
        cipher.EncryptSpan(form + pos, count);
        pos += count;
    }
    return Result(CipherStatus::Ok);
}

}  // namespace

CipherResult cipher_parts::EncodeInPlace(std::vector<uint8_t>& data, std::string_view extension,
                                         std::string_view key, Work& work, ImageFrame& frame) {
    FileCipher cipher;
    CipherResult result = Pack(data, extension, key, work, frame, cipher);
    if (!result.ok()) return result;
    // The HE3 form is at least the 4 bytes of its identification.
    result = EncipherForm(cipher, data.data(), 0, data.size(), data.size(), work);
    if (result.ok()) cipher.EncryptSpan(frame.check, 2);
    return result;
}

CipherResult ImageEncoding::Start(std::vector<uint8_t>& data, std::string_view extension,
                                  std::string_view key, Work& work) {
    ImageFrame frame;
    CipherResult result = Pack(data, extension, key, work, frame, cipher_);
    if (!result.ok()) return result;
    head_ = frame.head.size();
    form_ = data.size();
    done_ = head_;
    std::vector<uint8_t> image;
    image.reserve(head_ + form_ + 2);
    image.insert(image.end(), frame.head.begin(), frame.head.end());
    image.insert(image.end(), data.begin(), data.end());
    image.insert(image.end(), frame.check, frame.check + 2);
    data = std::vector<uint8_t>();
    data.swap(image);
    return result;
}

CipherResult ImageEncoding::EncipherTo(std::vector<uint8_t>& image, size_t end, Work& work) {
    end = std::min(end, image.size());
    if (end <= done_) return Result(CipherStatus::Ok);
    const size_t formEnd = std::min(end, head_ + form_);
    if (done_ < formEnd) {
        const CipherResult result =
            EncipherForm(cipher_, image.data() + head_, done_ - head_, formEnd - head_, form_, work);
        if (!result.ok()) return result;
        done_ = formEnd;
    }
    // The check bytes follow the form in the same stream.
    cipher_.EncryptSpan(image.data() + done_, end - done_);
    done_ = end;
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
    ImageEncoding encoding;
    CipherResult result = encoding.Start(data, extension, key, work);
    if (result.ok()) result = encoding.EncipherTo(data, data.size(), work);
    return result;
}

}  // namespace lockcore
