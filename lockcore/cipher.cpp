#include "lockcore/cipher.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

#include "lockcore/build_settings.h"
#include "lockcore/he3.h"

namespace lockcore {
namespace fs = std::filesystem;

namespace {

// The header text is 13 bytes; HE3 stores lengths as signed 32-bit numbers,
// and the whole image must still fit the locked file's 32-bit lengths.
constexpr uint64_t kMaxSourceBytes = 0x7FFFFFFFu - (1u << 16);
constexpr size_t kCheckpointBytes = 5000;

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

CipherResult Result(CipherStatus status, std::string text = {}) {
    if (text.empty()) text = CipherStatusText(status);
    return {status, std::move(text)};
}

// For x < 2N, x mod N without a division.
template <unsigned N>
inline unsigned Reduce(unsigned x) {
    return x >= N ? x - N : x;
}

// Progress `base + span * position / last`, rounded half up; `last` may be 0.
int ProgressAt(int base, int span, uint64_t position, uint64_t last) {
    if (last == 0) return base + span;
    return base + static_cast<int>((2 * static_cast<uint64_t>(span) * position + last) / (2 * last));
}

std::string ErrnoText(const char* fallback) {
    const int code = errno;
    return code != 0 ? std::generic_category().message(code) : std::string(fallback);
}

std::mt19937& Random() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

}  // namespace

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

// The whole round in one loop with the indices in registers. Every sum is
// bounded, so each "mod" is one conditional subtraction (a conditional move,
// not a branch: the outcomes are random). When
// decrypting, the feedback byte is the input, known before the key byte.
template <bool kDecrypt>
void FileCipher::Run(uint8_t* data, size_t length) {
    uint16_t* const t1 = t1_;
    uint8_t* const t2 = t2_;
    uint8_t* const t3 = t3_;
    unsigned i1 = i1_, j1 = j1_, i2 = i2_, j2 = j2_, i3 = i3_, j3 = j3_, f = f_;
    for (size_t k = 0; k < length; ++k) {
        i1 = Reduce<kSize1>(i1 + 1);
        const unsigned a1 = t1[i1];
        j1 = Reduce<kSize1>(Reduce<kSize1>(a1 + j1) + f);  // f < 256 < 463
        const unsigned b1 = t1[j1];
        t1[i1] = static_cast<uint16_t>(b1);
        t1[j1] = static_cast<uint16_t>(a1);
        const unsigned d = t1[Reduce<kSize1>(a1 + b1)] & 255u;

        i2 = Reduce<kSize2>(i2 + 1);
        const unsigned a2 = t2[i2];
        j2 = Reduce<kSize2>(Reduce<kSize2>(a2 + j2) + Reduce<kSize2>(d));  // d may reach 255
        const unsigned b2 = t2[j2];
        t2[i2] = static_cast<uint8_t>(b2);
        t2[j2] = static_cast<uint8_t>(a2);
        const unsigned o = t2[Reduce<kSize2>(a2 + b2)];

        i3 = Reduce<kSize3>(i3 + 1);
        const unsigned a3 = t3[i3];
        j3 = Reduce<kSize3>(Reduce<kSize3>(a3 + j3) + Reduce<kSize3>(o));  // o may reach 250
        const unsigned b3 = t3[j3];
        t3[i3] = static_cast<uint8_t>(b3);
        t3[j3] = static_cast<uint8_t>(a3);
        const unsigned w = t3[Reduce<kSize3>(a3 + b3)];

        const unsigned in = data[k];
        const unsigned out = in ^ ((d + o + w) & 255u);
        data[k] = static_cast<uint8_t>(out);
        f = kDecrypt ? in : out;
    }
    i1_ = i1, j1_ = j1, i2_ = i2, j2_ = j2, i3_ = i3, j3_ = j3, f_ = f;
}

void FileCipher::EncryptSpan(uint8_t* data, size_t length) {
    Run<false>(data, length);
}
void FileCipher::DecryptSpan(uint8_t* data, size_t length) {
    Run<true>(data, length);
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

uint8_t FileCipher::DecryptByte(uint8_t cipher) {
    Run<true>(&cipher, 1);
    return cipher;
}

// ---- filler and extension ----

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

std::string FileExtensionOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// ---- images ----

namespace {

// The pieces of an image around the enciphered body, so that a file can be
// written from them without joining everything in one more buffer.
struct ImageFrame {
    std::vector<uint8_t> head;  // header text, then the enciphered filler and extension
    uint8_t check[2] = {};      // the two enciphered check bytes
};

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

// Compresses and enciphers `data` in place; the abort flag is not cleared.
CipherResult EncodeInPlace(std::vector<uint8_t>& data, std::string_view extension, std::string_view key,
                           Work& work, ImageFrame& frame) {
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

// Deciphers and expands `image` in place; the abort flag is not cleared.
CipherResult DecodeInPlace(std::vector<uint8_t>& image, std::string_view key, Work& work) {
    if (key.empty()) return Result(CipherStatus::DecodeFailed, "The key is empty");
    const size_t h = kCipherHeaderLength;
    const size_t size = image.size();
    if (size <= h) return Result(CipherStatus::BadImage);
    uint8_t* const a = image.data();

    FileCipher cipher;
    cipher.InitCipher(key, settings::kFixedCipherKey);
    const size_t m = cipher.DecryptByte(a[h]);
    if (size - 1 < h + m) return Result(CipherStatus::BadImage);

    // The filler is only read for its last two bytes; a forged m below 3
    // leaves the missing ones 0.
    uint8_t c1 = 0, c2 = 0;
    if (m >= 2) {
        cipher.DecryptSpan(a + h + 1, m - 1);
        c2 = a[h + m - 1];
        if (m >= 3) c1 = a[h + m - 2];
    }

    size_t g = h + m;  // the stored extension is skipped up to its 0
    for (;;) {
        if (g >= size) return Result(CipherStatus::DecodeFailed, "The data ends inside the stored extension");
        if (cipher.DecryptByte(a[g++]) == 0) break;
    }
    if (size - g < 2) return Result(CipherStatus::BadImage);

    const size_t body = size - g - 2;
    for (size_t p = 0; p < body; p += kCheckpointBytes) {
        if (work.ProcessEventsAndCheckAbort()) return Result(CipherStatus::DecodeStopped);
        work.Progress(ProgressAt(0, 50, p, body - 1));
        const size_t count = std::min(kCheckpointBytes, body - p);
        // Moves the body to the front as it goes; g > 0, so nothing unread is overwritten.
        std::copy(a + g + p, a + g + p + count, a + p);
        cipher.DecryptSpan(a + p, count);
    }
    const uint8_t x1 = cipher.DecryptByte(a[size - 2]);
    const uint8_t x2 = cipher.DecryptByte(a[size - 1]);
    if (x1 != c1 || x2 != c2) return Result(CipherStatus::BadImage);

    image.resize(body);
    const CipherResult unpacked = StatusOfHe3(HuffmanDecode(image, work), CipherStatus::DecodeStopped);
    if (!unpacked.ok()) return unpacked;
    // A stop that came after HE3's last test still means nothing is written.
    if (work.AbortRequested()) return Result(CipherStatus::DecodeStopped);
    return unpacked;
}

// ---- files ----

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (size > kMaxSourceBytes) {
        error = "The file is too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = ErrnoText("The file cannot be opened");
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<uintmax_t>(in.gcount()) != size) {
        error = ErrnoText("The file cannot be read");
        return false;
    }
    return true;
}

// A file written beside its destination and renamed over it when complete;
// removed if it is never committed, so a failure leaves the old file alone.
class PendingFile {
public:
    explicit PendingFile(fs::path destination) : destination_(std::move(destination)) {
        std::uniform_int_distribution<unsigned> dist;
        for (int attempt = 0; attempt < 8; ++attempt) {
            temp_ = destination_;
            temp_ += "." + std::to_string(dist(Random())) + ".part";
            std::error_code ec;
            if (!fs::exists(temp_, ec) && !ec) break;
        }
        errno = 0;
        out_.open(temp_, std::ios::binary | std::ios::trunc);
        opened_ = out_.is_open();
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (committed_) return;
        if (out_.is_open()) out_.close();
        std::error_code ec;
        if (opened_) fs::remove(temp_, ec);
    }

    bool opened() const { return opened_; }
    void Write(const uint8_t* data, size_t length) {
        out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    }

    bool Commit(std::string& error) {
        out_.close();
        if (out_.fail()) {
            error = ErrnoText("The file cannot be written");
            return false;
        }
        std::error_code ec;
        fs::rename(temp_, destination_, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    fs::path destination_;
    fs::path temp_;
    std::ofstream out_;
    bool opened_ = false;
    bool committed_ = false;
};

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

// Clears the busy pointer and reports progress 0 however a routine ends.
class WorkEnd {
public:
    explicit WorkEnd(Work& work) : work_(work) {}
    WorkEnd(const WorkEnd&) = delete;
    WorkEnd& operator=(const WorkEnd&) = delete;
    ~WorkEnd() {
        work_.Busy(false);
        work_.ResetProgress();
    }

private:
    Work& work_;
};

}  // namespace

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

CipherResult DecodeBytes(std::vector<uint8_t>& image, std::string_view key, Work& work) {
    work.ClearAbort();
    WorkEnd end(work);
    return DecodeInPlace(image, key, work);
}

CipherResult EncodeFile(const fs::path& source, const fs::path& destination, std::string_view key,
                        Work& work) {
    work.ClearAbort();
    WorkEnd end(work);
    if (SameFile(source, destination))
        return Result(CipherStatus::EncodeFailed, "The source and the destination are the same file");

    std::vector<uint8_t> data;
    std::string error;
    work.Busy(true);
    const bool read = ReadWholeFile(source, data, error);
    work.Busy(false);
    if (!read) return Result(CipherStatus::EncodeFailed, error);

    ImageFrame frame;
    CipherResult result = EncodeInPlace(data, FileExtensionOf(source.string()), key, work, frame);
    if (!result.ok()) return result;

    work.Busy(true);
    PendingFile out(destination);
    if (!out.opened()) return Result(CipherStatus::EncodeFailed, ErrnoText("The file cannot be created"));
    out.Write(frame.head.data(), frame.head.size());
    out.Write(data.data(), data.size());
    out.Write(frame.check, 2);
    if (!out.Commit(error)) return Result(CipherStatus::EncodeFailed, error);
    return result;
}

CipherResult DecodeFile(const fs::path& source, const fs::path& destination, std::string_view key,
                        Work& work) {
    work.ClearAbort();
    WorkEnd end(work);
    if (SameFile(source, destination))
        return Result(CipherStatus::DecodeFailed, "The source and the destination are the same file");

    std::vector<uint8_t> image;
    std::string error;
    work.Busy(true);
    const bool read = ReadWholeFile(source, image, error);
    work.Busy(false);
    if (!read) return Result(CipherStatus::DecodeFailed, error);

    CipherResult result = DecodeInPlace(image, key, work);
    if (!result.ok()) return result;

    PendingFile out(destination);
    if (!out.opened()) return Result(CipherStatus::DecodeFailed, ErrnoText("The file cannot be created"));
    out.Write(image.data(), image.size());
    if (!out.Commit(error)) return Result(CipherStatus::DecodeFailed, error);
    return result;
}

}  // namespace lockcore
