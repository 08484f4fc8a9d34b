// The key stream, the status texts and decoding in memory: what the locker
// and the stub both need.
#include "lockcore/cipher.h"

#include <algorithm>

#include "lockcore/build_settings.h"
#include "lockcore/cipher_parts.h"
#include "lockcore/he3.h"

namespace lockcore {

namespace {

struct StatusText {
    CipherStatus status;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {CipherStatus::Ok, "Success"},
    {CipherStatus::ChecksumMismatch, "The checksum of the decoded data does not match"},
    {CipherStatus::EncodeStopped, "Encoding stopped by the user"},
    {CipherStatus::EncodeFailed, "The file could not be encoded"},
    {CipherStatus::DecodeStopped, "Decoding stopped"},
    {CipherStatus::DecodeFailed, "The file could not be decoded"},
    {CipherStatus::BadImage, "Wrong key or damaged data"},
};

}  // namespace

namespace cipher_parts {

CipherResult Result(CipherStatus status, std::string text) {
    if (text.empty()) text = CipherStatusText(status);
    return {status, std::move(text)};
}

int ProgressAt(int base, int span, uint64_t position, uint64_t last) {
    if (last == 0) return base + span;
    return base + static_cast<int>((2 * static_cast<uint64_t>(span) * position + last) / (2 * last));
}

}  // namespace cipher_parts

using namespace cipher_parts;

std::string CipherStatusText(CipherStatus status) {
    for (const auto& entry : kStatusTexts)
        if (entry.status == status) return entry.text;
    return "Unknown status";
}

// ---- key stream ----

void FileCipher::InitCipher(std::string_view key, std::string_view secondKey) {
    static const char kZero = 0;
    if (key.empty()) key = std::string_view(&kZero, 1);
    const auto k = [&](size_t x) { return static_cast<uint8_t>(key[x % key.size()]); };
    uint8_t a[17] = {}, b[23] = {};

    for (unsigned x = 0; x < kSize1; ++x) t1_[x] = static_cast<uint16_t>(x);
    unsigned j = 0;
    for (unsigned x = 0; x < kSize1; ++x) {
        const uint16_t t = t1_[x];
        j = (t + j + k(x)) % kSize1;
        t1_[x] = t1_[j];
        t1_[j] = t;
    }
    for (unsigned x = 0; x < kSize1; ++x) a[x % 17] ^= static_cast<uint8_t>(t1_[x] % 256);

    for (unsigned x = 0; x < kSize2; ++x) t2_[x] = static_cast<uint8_t>(x);
    for (unsigned x = 0; x < kSize2; ++x) {
        const uint8_t t = t2_[x];
        j = (j + t + a[x % 17]) % kSize2;
        t2_[x] = t2_[j];
        t2_[j] = t;
    }
    for (unsigned x = 0; x < kSize2; ++x) b[x % 23] ^= t2_[x];
    if (!secondKey.empty())
        for (unsigned x = 0; x < 23; ++x) b[x] ^= static_cast<uint8_t>(secondKey[x % secondKey.size()]);

    for (unsigned x = 0; x < kSize3; ++x) t3_[x] = static_cast<uint8_t>(x);
    for (unsigned x = 0; x < kSize3; ++x) {
        const uint8_t t = t3_[x];
        j = (j + t + b[x % 23]) % kSize3;
        t3_[x] = t3_[j];
        t3_[j] = t;
    }
    i1_ = j1_ = i2_ = j2_ = i3_ = j3_ = 0;
    f_ = 0;
}

void FileCipher::DecryptSpan(uint8_t* data, size_t length) {
    Run<true>(data, length);
}

uint8_t FileCipher::DecryptByte(uint8_t cipher) {
    Run<true>(&cipher, 1);
    return cipher;
}

// ---- images ----
//
// Reading an image runs once per image or piece: it is kept small (cold),
// the key stream it calls being the time it takes.

namespace {

CipherResult StatusOfHe3(He3Status status, CipherStatus stopped) {
    switch (status) {
        case He3Status::Ok:
            return Result(CipherStatus::Ok);
        case He3Status::Aborted:
            return Result(stopped);
        case He3Status::ChecksumMismatch:
            return Result(CipherStatus::ChecksumMismatch, He3ErrorText(status));
        case He3Status::BadIdentification:
        case He3Status::Corrupt:
            break;
    }
    return Result(CipherStatus::DecodeFailed, He3ErrorText(status));
}

}  // namespace

[[gnu::cold]] ImageDecoder::ImageDecoder(uint64_t imageBytes, std::string_view key, Work& work,
                                         He3Decoder::Input input)
    : work_(work), size_(imageBytes), input_(input) {
    if (key.empty())
        Fail(CipherStatus::DecodeFailed, "The key is empty");
    else if (size_ <= kCipherHeaderLength)
        Fail(CipherStatus::BadImage);
    else
        cipher_.InitCipher(key, settings::kFixedCipherKey);
}

// The extension's 0 was the byte before at_: the HE3 form follows, then the
// two check bytes.
[[gnu::cold]] void ImageDecoder::EndExtension() {
    if (size_ - at_ < 2) return Fail(CipherStatus::BadImage);
    formAt_ = at_;
    form_ = size_ - at_ - 2;
    he3_ = std::make_unique<He3Decoder>(form_, work_, input_);
    part_ = form_ > 0 ? Part::Form : Part::Check;
}

[[gnu::cold]] bool ImageDecoder::Feed(uint8_t* data, size_t size) {
    const size_t h = kCipherHeaderLength;
    size = static_cast<size_t>(std::min<uint64_t>(size, size_ - at_));
    uint8_t* form = nullptr;  // this piece's part of the HE3 form, once deciphered
    size_t formBytes = 0;
    while (size > 0 && !failed_) {
        if (part_ == Part::Form) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(size, formAt_ + form_ - at_));
            for (size_t done = 0; done < count;) {
                const uint64_t pos = at_ + done - formAt_;
                const size_t into = static_cast<size_t>(pos % kCheckpointBytes);
                if (into == 0) {
                    if (work_.ProcessEventsAndCheckAbort()) {
                        Fail(CipherStatus::DecodeStopped);
                        return false;
                    }
                    work_.Progress(ProgressAt(0, 50, pos, form_ - 1));
                }
                const size_t span = std::min(count - done, kCheckpointBytes - into);
                cipher_.DecryptSpan(data + done, span);
                done += span;
            }
            form = data;
            formBytes = count;
            at_ += count;
            data += count;
            size -= count;
            if (at_ == formAt_ + form_) part_ = Part::Check;
            continue;
        }
        // Everything around the form, a byte at a time; the header text is
        // never compared.
        const uint8_t raw = *data++;
        --size;
        if (at_++ < h) continue;
        const uint8_t byte = cipher_.DecryptByte(raw);
        if (at_ == h + 1) {
            // The filler's length m. A forged m below 3 leaves the missing
            // check bytes 0, and an m of 0 reads this byte again as the
            // extension's first.
            if (size_ - 1 < h + byte) {
                Fail(CipherStatus::BadImage);
            } else {
                fillerEnd_ = h + byte;
                part_ = byte >= 2 ? Part::Filler : Part::Extension;
                if (byte == 0 && cipher_.DecryptByte(raw) == 0) EndExtension();
            }
        } else if (part_ == Part::Filler) {  // only its last two bytes are kept
            c1_ = c2_;
            c2_ = byte;
            if (at_ == fillerEnd_) part_ = Part::Extension;
        } else if (part_ == Part::Extension) {  // skipped up to its 0
            if (byte == 0) EndExtension();
        } else if (part_ == Part::Check) {
            check_[at_ - formAt_ - form_ - 1] = byte;
            if (at_ == size_) {
                part_ = Part::Done;
                if (check_[0] != c1_ || check_[1] != c2_) Fail(CipherStatus::BadImage);
            }
        }
    }
    // The form is expanded once this piece's check bytes, if it holds them,
    // passed: a whole image's only after all of them.
    if (formBytes > 0 && !failed_ && !he3_->Feed(form, formBytes)) he3Failed_ = true;
    return !failed_ && !he3Failed_;
}

[[gnu::cold]] CipherResult ImageDecoder::Finish() {
    if (part_ == Part::Extension && at_ == size_)
        Fail(CipherStatus::DecodeFailed, "The data ends inside the stored extension");
    if (part_ != Part::Done && !he3Failed_) Fail(CipherStatus::DecodeFailed);  // not given whole
    if (failed_) return Result(failure_, failureText_);
    const He3Status unpacked = he3_->Finish();
    // A stop that came after HE3's last test still means nothing is written.
    if (unpacked == He3Status::Ok && work_.AbortRequested()) return Result(CipherStatus::DecodeStopped);
    return StatusOfHe3(unpacked, CipherStatus::DecodeStopped);
}

[[gnu::cold]] std::vector<uint8_t>& ImageDecoder::Output() {
    return he3_ ? he3_->Output() : none_;
}

[[gnu::cold]] void ImageDecoder::DropOutput() {
    if (he3_) he3_->DropOutput();
}

[[gnu::cold]] CipherResult cipher_parts::DecodeInPlace(std::vector<uint8_t>& image, std::string_view key,
                                                       Work& work) {
    ImageDecoder decoder(image.size(), key, work, He3Decoder::Input::Whole);
    decoder.Feed(image.data(), image.size());
    CipherResult result = decoder.Finish();
    if (result.ok()) decoder.MoveResultInto(image);
    return result;
}

[[gnu::cold]] CipherResult DecodeBytes(std::vector<uint8_t>& image, std::string_view key, Work& work) {
    work.ClearAbort();
    WorkEnd end(work);
    return DecodeInPlace(image, key, work);
}

}  // namespace lockcore
