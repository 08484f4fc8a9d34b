// The file cipher: a byte stream cipher over three shuffled tables of prime
// sizes (463, 251, 181) with ciphertext feedback, and the CipherImage built
// with it around the HE3 form of a file.
//
// CipherImage (offsets from 0):
//   0        13     "SEALDEX FINAL", not enciphered and never compared
//   13       m      filler: m (32..255), then m - 1 random bytes
//   13 + m   e + 1  lower-case extension of the source path, then 0
//   ...      B      HE3 form of the file
//   end - 2  2      filler bytes m - 2 and m - 1 again (check bytes)
// Everything after the header is one continuous enciphered stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lockcore/he3.h"
#include "lockcore/work.h"

namespace lockcore {

enum class CipherStatus : int {
    Ok = 0,
    ChecksumMismatch = 5,  // the HE3 checksum of the decoded bytes does not match
    EncodeStopped = 11,
    EncodeFailed = 12,  // file or run-time error while encoding
    DecodeStopped = 21,
    DecodeFailed = 22,  // file or run-time error while decoding, or a rejected HE3 form
    BadImage = 23,      // too short for its filler, or the check bytes disagree
};

// What EncodeFile and DecodeFile record for their caller.
struct CipherResult {
    CipherStatus status = CipherStatus::Ok;
    std::string errorText;  // the platform's or HE3's text with 12 and 22, else the status text

    bool ok() const { return status == CipherStatus::Ok; }
};

// A fixed description of each status, for logs and for callers without a
// recorded text.
std::string CipherStatusText(CipherStatus status);

constexpr char kCipherImageHeader[] = "SEALDEX FINAL";
constexpr size_t kCipherHeaderLength = sizeof(kCipherImageHeader) - 1;  // h = 13

// The key stream state. One object per encoding or decoding; it is small
// (about 2 KB) and holds no resources.
class FileCipher {
public:
    static constexpr unsigned kSize1 = 463, kSize2 = 251, kSize3 = 181;

    // Sets the whole state from the key and the second key. An empty key
    // acts as the single byte 0 (callers refuse it before getting here).
    void InitCipher(std::string_view key, std::string_view secondKey);

    uint8_t NextKeyByte();
    uint8_t EncryptByte(uint8_t plain);
    uint8_t DecryptByte(uint8_t cipher);

    // The same as EncryptByte/DecryptByte over every byte of the span, in
    // place, with the state held in registers.
    void EncryptSpan(uint8_t* data, size_t length);
    void DecryptSpan(uint8_t* data, size_t length);

private:
    template <bool kDecrypt>
    void Run(uint8_t* data, size_t length);

    uint16_t t1_[kSize1];
    uint8_t t2_[kSize2];  // values below 251 and 181 fit a byte
    uint8_t t3_[kSize3];
    unsigned i1_ = 0, j1_ = 0, i2_ = 0, j2_ = 0, i3_ = 0, j3_ = 0;
    unsigned f_ = 0;  // last ciphertext byte
};

// A filler block of m bytes (32 <= m <= 255): m itself, then m - 1 random
// bytes passed sixteen times through the cipher under random keys.
std::vector<uint8_t> MakeFiller();

// The text after the last "." of the whole path, in lower case; empty when
// there is no dot or the path ends with one.
std::string FileExtensionOf(std::string_view path);

// The most bytes the CipherImage of `size` bytes can take with an extension
// of `extensionBytes`: the longest filler, and the HE3 form at its largest
// (a full table of the longest codes ahead of data that just did not grow).
uint64_t MaxCipherImageBytes(uint64_t size, size_t extensionBytes);

// In memory: replaces `data` (the file's bytes) by its CipherImage, storing
// `extension` as the file's extension. An empty `data` gives 12, as an empty
// source file does.
CipherResult EncodeBytes(std::vector<uint8_t>& data, std::string_view extension, std::string_view key,
                         Work& work);

// In memory: replaces `image` by the bytes it holds. On failure `image` holds
// unspecified bytes. The image is treated as hostile: no read outside it and
// no allocation beyond what HE3 can justify.
CipherResult DecodeBytes(std::vector<uint8_t>& image, std::string_view key, Work& work);

// A CipherImage made a stretch at a time, so that each stretch can be
// written as soon as it is enciphered: EncodeBytes in two steps.
class ImageEncoding {
public:
    // Compresses `data` and lays out its image in place, with only the part
    // before the HE3 form enciphered yet.
    CipherResult Start(std::vector<uint8_t>& data, std::string_view extension, std::string_view key,
                       Work& work);
    // Enciphers the image's next bytes, up to `end`, in place, with
    // EncodeBytes's events, progress and Stop.
    CipherResult EncipherTo(std::vector<uint8_t>& image, size_t end, Work& work);

private:
    FileCipher cipher_;
    size_t head_ = 0;  // bytes before the HE3 form
    size_t form_ = 0;  // of the HE3 form
    size_t done_ = 0;  // bytes of the image final
};

// A CipherImage given in pieces, in order, whose whole length is known before
// the first: the one decoder, which DecodeBytes runs over a whole image at
// once. However the image is cut, it gives DecodeBytes's status and bytes.
class ImageDecoder {
public:
    ImageDecoder(uint64_t imageBytes, std::string_view key, Work& work,
                 He3Decoder::Input input = He3Decoder::Input::Pieces);
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;
    // The image's next bytes, deciphered where they lie. False once the
    // result can only be a failure.
    bool Feed(uint8_t* data, size_t size);
    // After the last piece: what DecodeBytes gives for the whole image.
    CipherResult Finish();
    // As the HE3 decoder's (see He3Decoder), once the HE3 form has begun.
    std::vector<uint8_t>& Output();
    void DropOutput();
    // After Finish gave Ok: the file's bytes replace `image`.
    void MoveResultInto(std::vector<uint8_t>& image) {
        he3_->MoveResultInto(image, static_cast<size_t>(formAt_));
    }

private:
    enum class Part { Filler, Extension, Form, Check, Done };
    void Fail(CipherStatus status, const char* text = "") {
        if (failed_) return;
        failed_ = true;
        failure_ = status;
        failureText_ = text;
    }
    void EndExtension();

    FileCipher cipher_;
    Work& work_;
    const uint64_t size_;
    const He3Decoder::Input input_;
    CipherStatus failure_ = CipherStatus::Ok;  // once failed
    const char* failureText_ = "";
    bool failed_ = false;
    bool he3Failed_ = false;  // the HE3 form failed; the check bytes still come first
    Part part_ = Part::Filler;
    uint64_t at_ = 0;       // image offset of the next byte
    size_t fillerEnd_ = 0;  // offset after the filler
    uint8_t c1_ = 0, c2_ = 0;
    uint8_t check_[2] = {};
    uint64_t formAt_ = 0, form_ = 0;
    std::unique_ptr<He3Decoder> he3_;
    std::vector<uint8_t> none_;  // the output before the form has begun
};

// Reads `source`, writes its CipherImage to `destination`. The destination is
// written beside itself first and renamed into place only when complete; the
// source is never changed.
CipherResult EncodeFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                        std::string_view key, Work& work);

// Reads a CipherImage from `source` and writes the restored file to
// `destination`, only when every check passed.
CipherResult DecodeFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                        std::string_view key, Work& work);

}  // namespace lockcore
