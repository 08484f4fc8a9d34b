/*
 * Checks the cipher from the key stream up to whole files. FileCipher is compared byte by byte
 * with a plain reference, images are then encoded and decoded in memory and on disk, and at the
 * end an image is decoded or enciphered a piece at a time and must match the whole. The file tests
 * share a fixture with a folder of its own for each test, where Encode and Decode pass the data on
 * through files of fixed names. AbortingHost stands in for the program around a running job, to
 * stop it at a chosen event and record its progress.
 */
#include "lockcore/cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "lockcore/build_settings.h"
#include "lockcore/tests/reference_cipher.h"

namespace lockcore {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using reference::ReferenceCipher;

Bytes RandomBytes(size_t n, uint32_t seed) {
    // The output of mt19937 is laid down by the C++ standard, so a seed gives the same bytes on
    // each platform and a failing round can be repeated.
    std::mt19937 rng(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

std::string RandomKey(std::mt19937& rng, size_t length) {
    std::string key(length, '\0');
    // Key bytes take any value, zero and those above 127 included, so a key cut at a zero byte or
    // read as signed characters would show up as a difference.
    for (char& c : key) c = static_cast<char>(rng());
    return key;
}

TEST(FileCipher, GivesTheKeyStreamOfTheReferenceForManyKeys) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const std::string key = RandomKey(rng, 1 + rng() % 40);
        // One round in three has an empty second key; the others have one of 1 to 20 bytes.
        const std::string second = round % 3 == 0 ? std::string() : RandomKey(rng, 1 + rng() % 20);
        ReferenceCipher ref;
        ref.Init(key, second);
        FileCipher fast;
        fast.InitCipher(key, second);

        const Bytes plain = RandomBytes(4000, static_cast<uint32_t>(round));
        Bytes expected(plain.size());
        // The reference goes through the bytes strictly in order, because its state moves on with
        // each one.
        for (size_t i = 0; i < plain.size(); ++i) expected[i] = ref.Encrypt(plain[i]);
        // Mix single bytes and spans of random lengths, as the file routines do.
        Bytes got = plain;
        for (size_t pos = 0; pos < got.size();) {
            // A draw of 0 selects the single-byte call, so the loop moves on by at least one byte
            // each time and cannot stall.
            const size_t n = std::min<size_t>(got.size() - pos, rng() % 700);
            if (n == 0) {
                got[pos] = fast.EncryptByte(got[pos]);
                ++pos;
            } else {
                fast.EncryptSpan(got.data() + pos, n);
                pos += n;
            }
        }
        ASSERT_EQ(got, expected) << "round " << round;
        // The key stream alone, without feedback.
        for (int i = 0; i < 50; ++i) ASSERT_EQ(fast.NextKeyByte(), ref.Next());

        // Both ciphers start again from the keys, as deciphering has to begin in the state that
        // enciphering began in.
        ref.Init(key, second);
        fast.InitCipher(key, second);
        Bytes back = expected;
        // The first 1234 bytes go through the span call and the rest one by one, so the state that
        // the span leaves behind must be right for the single calls.
        fast.DecryptSpan(back.data(), 1234);
        for (size_t i = 0; i < 1234; ++i) ASSERT_EQ(back[i], ref.Decrypt(expected[i]));
        // From 1234 on, `back` still holds ciphertext, so it can feed both ciphers. This loop has
        // to follow the one above, which brought the reference to the same position.
        for (size_t i = 1234; i < back.size(); ++i)
            ASSERT_EQ(fast.DecryptByte(back[i]), ref.Decrypt(back[i]));
    }
}

TEST(FileCipher, MakeFillerGivesItsLengthFirst) {
    for (int i = 0; i < 200; ++i) {
        const Bytes filler = MakeFiller();
        ASSERT_GE(filler.size(), 32u);
        ASSERT_LE(filler.size(), 255u);
        // The first byte states the length of the whole filler, itself included, which is why 255
        // is the upper bound.
        ASSERT_EQ(filler[0], filler.size());
    }
}

TEST(FileCipher, FileExtensionOf) {
    // The extension is whatever follows the last dot of the whole path, in lower case; no dot, or
    // nothing after it, gives an empty one.
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"c:\\docs\\Report.TXT", "txt"},
        {"c:\\docs\\archive.tar.GZ", "gz"},
        {"c:\\docs\\plain", ""},
        {"c:\\docs\\ends.", ""},
        {"c:\\v1.2\\plain", "2\\plain"},  // the dot may be a folder's
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileExtensionOf(c.path), c.extension) << c.path;
}

TEST(FileCipher, StatusTexts) {
    for (CipherStatus s : {CipherStatus::Ok, CipherStatus::ChecksumMismatch, CipherStatus::EncodeStopped,
                           CipherStatus::EncodeFailed, CipherStatus::DecodeStopped,
                           CipherStatus::DecodeFailed, CipherStatus::BadImage})
        EXPECT_NE(CipherStatusText(s), "Unknown status") << static_cast<int>(s);
    // The number itself is pinned, not just the name, so that inserting a status before it fails
    // here.
    EXPECT_EQ(static_cast<int>(CipherStatus::BadImage), 23);
}

// A host that records progress and raises the abort flag at the n-th event.
class AbortingHost : public suite::WorkHost {
public:
    Work work{this};
    // Events are counted from 0, so -1 matches none and the job runs to its end.
    int abortAtEvent = -1;
    int events = 0;
    std::vector<int> progress;

    bool PumpEvents() override {
        // The count before this event is compared, so 0 stops at the very first one. The return
        // value stays true: the stop comes from the abort flag alone.
        if (events++ == abortAtEvent) work.RequestAbort();
        return true;
    }
    void SetProgress(int percent) override { progress.push_back(percent); }
};

const std::string kKey = "0123456789ABCDEF0123456789ABCDEF";

class CipherFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps runs at the same time out of each other's folder, which TearDown
        // deletes whole.
        dir_ = fs::temp_directory_path() / ("cipher_test_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }
    static void Put(const fs::path& path, const Bytes& bytes) {
        // Without binary mode Windows would turn each 0x0A into two bytes and so change the image.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes Get(const fs::path& path) {
        // A file that does not exist reads as empty bytes, so a test that means \"not written\"
        // has to ask fs::exists.
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Encodes `bytes` stored as `name` and gives the image.
    Bytes Encode(const Bytes& bytes, const std::string& name = "source.bin") {
        Put(Path(name), bytes);
        Work work;
        const CipherResult r = EncodeFile(Path(name), Path("image"), kKey, work);
        // ASSERT returns without a value and so cannot be used in a function that gives one; after
        // a failure here the test goes on with whatever was written.
        EXPECT_EQ(r.status, CipherStatus::Ok) << r.errorText;
        return Get(Path("image"));
    }
    CipherResult Decode(const Bytes& image, const std::string& key = kKey) {
        // This overwrites the \"image\" that Encode left, so tests keep the bytes they were given
        // and do not read the file again.
        Put(Path("image"), image);
        Work work;
        return DecodeFile(Path("image"), Path("restored"), key, work);
    }

    fs::path dir_;
};

Bytes TextOf(size_t n) {
    static const char kWords[] = "the quick brown fox jumps over the lazy dog; ";
    // Each step moves 7 places through the 45 characters, and i / 50 adds one more place every 50
    // bytes, so the text does not simply repeat. Byte 50 takes character (350 + 1) % 45 = 36,
    // where 350 % 45 would give 35.
    Bytes text(n);
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<uint8_t>(kWords[(i * 7 + i / 50) % (sizeof kWords - 1)]);
    return text;
}

TEST_F(CipherFiles, RoundTripsRestoreTheFileByteForByte) {
    Bytes all(256);
    // The counter is an int because a uint8_t wraps from 255 to 0 and would never end the loop.
    for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"one byte", {0x42}},     {"one repeated value", Bytes(20000, 0xAB)}, {"all 256 values", all},
        {"text", TextOf(123457)}, {"random", RandomBytes(54321, 3)},
    };
    for (const auto& c : cases) {
        const Bytes image = Encode(c.bytes);
        ASSERT_EQ(std::string(image.begin(), image.begin() + 13), "SEALDEX FINAL") << c.what;
        const CipherResult r = Decode(image);
        ASSERT_EQ(r.status, CipherStatus::Ok) << c.what << ": " << r.errorText;
        EXPECT_EQ(Get(Path("restored")), c.bytes) << c.what;

        // The in-memory forms agree with the file forms.
        Bytes memory = c.bytes;
        Work work;
        // Both calls work in place: `memory` becomes the image and then the file again. Only the
        // restored bytes are compared, since two images of the same file differ.
        ASSERT_TRUE(EncodeBytes(memory, "bin", kKey, work).ok());
        ASSERT_TRUE(DecodeBytes(memory, kKey, work).ok());
        EXPECT_EQ(memory, c.bytes) << c.what;
    }
}

// A lock refuses a file whose image could pass the locked file's limit
// before it reads it, by this bound.
TEST(CipherImage, NeverLongerThanItsBound) {
    Bytes skewed;  // all 256 values, one of them nearly everywhere: the largest table
    for (int v = 0; v < 256; ++v)
        skewed.insert(skewed.end(), v == 0 ? 60000 : 1 + v % 3, static_cast<uint8_t>(v));
    const Bytes inputs[] = {{0x42}, Bytes(20000, 0xAB), skewed, TextOf(30000), RandomBytes(40000, 5)};
    for (const Bytes& input : inputs) {
        for (const std::string extension : {"", "docx"}) {
            // A fresh copy for each extension, as EncodeBytes replaces its input with the image.
            Bytes image = input;
            Work work;
            ASSERT_TRUE(EncodeBytes(image, extension, kKey, work).ok());
            EXPECT_LE(image.size(), MaxCipherImageBytes(input.size(), extension.size())) << input.size();
            // The bound must also be tight: one far above the real size would make a lock refuse
            // files that fit.
            EXPECT_LE(MaxCipherImageBytes(input.size(), extension.size()), input.size() + 2700);
        }
    }
}

TEST_F(CipherFiles, TwoEncodingsDifferButDecodeAlike) {
    const Bytes text = TextOf(5000);
    const Bytes first = Encode(text);
    const Bytes second = Encode(text);
    // The same file under the same key must not give the same image twice, so no test may compare
    // images with a stored one.
    EXPECT_NE(first, second);
    for (const Bytes* image : {&first, &second}) {
        ASSERT_EQ(Decode(*image).status, CipherStatus::Ok);
        EXPECT_EQ(Get(Path("restored")), text);
    }
}

TEST_F(CipherFiles, WrongKeyGives23AndWritesNothing) {
    const Bytes image = Encode(TextOf(8000));
    // The key differs from kKey in its first character only.
    const CipherResult r = Decode(image, "1123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(r.status, CipherStatus::BadImage);
    EXPECT_FALSE(fs::exists(Path("restored")));
}

TEST_F(CipherFiles, AFailedDecodeLeavesAnExistingDestinationAlone) {
    const Bytes image = Encode(TextOf(8000));
    Put(Path("restored"), {'o', 'l', 'd'});
    // The decode must fail before the destination is touched: the old three bytes are still there
    // afterwards.
    EXPECT_EQ(Decode(image, "wrong key").status, CipherStatus::BadImage);
    EXPECT_EQ(Get(Path("restored")), (Bytes{'o', 'l', 'd'}));
    ASSERT_EQ(Decode(image).status, CipherStatus::Ok);  // success replaces it
    EXPECT_EQ(Get(Path("restored")), TextOf(8000));
    std::vector<std::string> names;  // no temporary left behind
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // The order in which a directory lists its files is unspecified, so the names are sorted
    // before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"image", "restored", "source.bin"}));
}

TEST_F(CipherFiles, AnyChangedByteAfterTheHeaderFailsAndWritesNothing) {
    const Bytes image = Encode(TextOf(40));
    // Both check bytes may still agree by chance, about once in 65,536 changes.
    int agreements = 0;
    for (size_t pos = kCipherHeaderLength; pos < image.size(); ++pos) {
        Bytes damaged = image;
        // XOR with a value other than zero changes the byte whatever it was.
        damaged[pos] ^= 0x5A;
        const CipherResult r = Decode(damaged);
        if (r.ok()) {
            ++agreements;
            // A chance agreement did write the file; it is removed so that the check after the
            // next position does not find this one.
            fs::remove(Path("restored"));
            continue;
        }
        EXPECT_TRUE(r.status == CipherStatus::BadImage || r.status == CipherStatus::DecodeFailed ||
                    r.status == CipherStatus::ChecksumMismatch)
            << pos << " gave " << static_cast<int>(r.status);
        ASSERT_FALSE(fs::exists(Path("restored"))) << pos;
    }
    // Images differ from run to run, so one chance agreement is let through; more would mean that
    // changes go unnoticed.
    EXPECT_LE(agreements, 1);
}

TEST_F(CipherFiles, TheHeaderIsNotCompared) {
    Bytes image = Encode(TextOf(300));
    // Every byte of the plain header is replaced, and the image must still decode, so its text
    // identifies an image but is no condition for reading it.
    for (size_t i = 0; i < kCipherHeaderLength; ++i) image[i] = static_cast<uint8_t>('a' + i);
    ASSERT_EQ(Decode(image).status, CipherStatus::Ok);
    EXPECT_EQ(Get(Path("restored")), TextOf(300));
}

// Deciphers the stored extension of an image made with kKey.
std::string StoredExtension(const Bytes& image) {
    FileCipher cipher;
    cipher.InitCipher(kKey, settings::kFixedCipherKey);
    size_t pos = kCipherHeaderLength;
    // The cipher starts right after the header, and the first byte it gives is the filler's
    // length, which counts itself. With m = 32 the loop below drops 31 more bytes and stops at the
    // extension.
    const size_t m = cipher.DecryptByte(image[pos]);
    // The filler's bytes are deciphered even though they are dropped, as the cipher's state
    // depends on each byte before.
    for (++pos; pos < kCipherHeaderLength + m; ++pos) cipher.DecryptByte(image[pos]);
    std::string extension;
    // A zero byte closes the stored extension, so an empty one ends the loop at its first byte.
    // The loop has no other bound and is only for images that Encode made.
    for (uint8_t c; (c = cipher.DecryptByte(image[pos++])) != 0;) extension += static_cast<char>(c);
    return extension;
}

TEST_F(CipherFiles, StoresTheLowerCaseExtension) {
    EXPECT_EQ(StoredExtension(Encode(TextOf(50), "Letter.DOC")), "doc");
    EXPECT_EQ(StoredExtension(Encode(TextOf(50), "plain")), "");
}

TEST_F(CipherFiles, EmptyOrMissingSourceGives12) {
    // The file exists but holds nothing, which is refused with the same status as a file that
    // cannot be opened.
    Put(Path("empty"), {});
    Work work;
    CipherResult r = EncodeFile(Path("empty"), Path("image"), kKey, work);
    EXPECT_EQ(r.status, CipherStatus::EncodeFailed);
    EXPECT_FALSE(fs::exists(Path("image")));
    r = EncodeFile(Path("missing"), Path("image"), kKey, work);
    EXPECT_EQ(r.status, CipherStatus::EncodeFailed);
    EXPECT_FALSE(r.errorText.empty());
    r = DecodeFile(Path("missing"), Path("restored"), kKey, work);
    EXPECT_EQ(r.status, CipherStatus::DecodeFailed);
    EXPECT_FALSE(fs::exists(Path("restored")));
}

TEST_F(CipherFiles, NeverReplacesTheSourceItself) {
    const Bytes text = TextOf(1000);
    Put(Path("a.txt"), text);
    Work work;
    // With one path for source and destination a finished job would replace its own input, so both
    // directions refuse it and leave the text as it was.
    EXPECT_EQ(EncodeFile(Path("a.txt"), Path("a.txt"), kKey, work).status, CipherStatus::EncodeFailed);
    EXPECT_EQ(DecodeFile(Path("a.txt"), Path("a.txt"), kKey, work).status, CipherStatus::DecodeFailed);
    EXPECT_EQ(Get(Path("a.txt")), text);
}

TEST_F(CipherFiles, StoppingGives11Or21AndWritesNothing) {
    const Bytes text = RandomBytes(60000, 5);
    Put(Path("source.bin"), text);
    const Bytes image = Encode(text);
    // Encode left an \"image\" behind; unless it is removed, the checks that a stopped job wrote
    // nothing would find it.
    fs::remove(Path("image"));
    Put(Path("stored"), image);
    // The first event comes from HE3, a later one from the cipher loop.
    for (int at : {0, 3, 11}) {
        // Each run takes a new host, because the event count and the raised abort flag stay with
        // the old one.
        AbortingHost host;
        host.abortAtEvent = at;
        EXPECT_EQ(EncodeFile(Path("source.bin"), Path("image"), kKey, host.work).status,
                  CipherStatus::EncodeStopped)
            << at;
        EXPECT_FALSE(fs::exists(Path("image")));
        // A stopped job still has to set the progress back to 0, just as a finished one does.
        EXPECT_EQ(host.progress.back(), 0);

        AbortingHost decoding;
        decoding.abortAtEvent = at;
        EXPECT_EQ(DecodeFile(Path("stored"), Path("restored"), kKey, decoding.work).status,
                  CipherStatus::DecodeStopped)
            << at;
        EXPECT_FALSE(fs::exists(Path("restored")));
        EXPECT_EQ(decoding.progress.back(), 0);
    }
}

TEST_F(CipherFiles, ReportsProgressWhileEncodingAndEndsAtZero) {
    Put(Path("source.bin"), RandomBytes(30000, 9));
    AbortingHost host;
    ASSERT_TRUE(EncodeFile(Path("source.bin"), Path("image"), kKey, host.work).ok());
    // The checks below look at the last value and the one before it, so there must be enough of
    // them before the iterators are moved back.
    ASSERT_GE(host.progress.size(), 3u);
    EXPECT_EQ(host.progress.back(), 0);
    // The cipher loop reports 56 up to below 100, rising, after HE3's own values.
    const auto start = std::find(host.progress.begin(), host.progress.end(), 56);
    ASSERT_NE(start, host.progress.end());
    // The last value is the reset to 0, which would break the rising order, so the range stops
    // before it.
    EXPECT_TRUE(std::is_sorted(start, host.progress.end() - 1));
    EXPECT_GT(*(host.progress.end() - 2), 90);
    EXPECT_LE(*(host.progress.end() - 2), 100);
}

TEST(CipherImage, EveryTruncationFailsCleanly) {
    Bytes image = TextOf(200);
    Work work;
    ASSERT_TRUE(EncodeBytes(image, "txt", kKey, work).ok());
    for (size_t length = 0; length < image.size(); ++length) {
        // DecodeBytes works on its argument in place, so each length starts from a new copy of the
        // whole image.
        Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(DecodeBytes(cut, kKey, work).ok()) << length;
    }
}

TEST(CipherImage, EmptyBytesOrKeyAreRefused) {
    Work work;
    Bytes empty;
    EXPECT_EQ(EncodeBytes(empty, "", kKey, work).status, CipherStatus::EncodeFailed);
    Bytes some = {1, 2, 3};
    // An empty key is refused in both directions, with the same status as other failures and not
    // as a bad image.
    EXPECT_EQ(EncodeBytes(some, "", "", work).status, CipherStatus::EncodeFailed);
    EXPECT_EQ(DecodeBytes(some, "", work).status, CipherStatus::DecodeFailed);
}

// ---- The image in pieces ----

CipherResult DecodeInPieces(const Bytes& image, std::string_view key, std::mt19937& rng, Bytes& out) {
    Work work;
    // The decoder is told the whole image's length at the start, so it can tell the image's end
    // from a piece's end.
    ImageDecoder decoder(image.size(), key, work);
    out.clear();
    for (size_t at = 0; at < image.size();) {
        // A third of the pieces have at most 5 bytes, a third at most 400 and a third at most
        // 30000, so cuts fall inside the short fields at the start as well as in long stretches of
        // data.
        const size_t most = rng() % 3 == 0 ? 5 : rng() % 2 == 0 ? 400 : 30000;
        const size_t piece = std::min(image.size() - at, 1 + rng() % most);
        // The copy is writable, unlike the image, and lives for this round only, so a decoder that
        // kept a pointer into an earlier piece would be caught.
        Bytes copy(image.begin() + static_cast<std::ptrdiff_t>(at),
                   image.begin() + static_cast<std::ptrdiff_t>(at + piece));
        decoder.Feed(copy.data(), copy.size());
        // The output is taken after each piece and then dropped, so each byte must be given
        // exactly once.
        out.insert(out.end(), decoder.Output().begin(), decoder.Output().end());
        decoder.DropOutput();
        at += piece;
    }
    // The verdict comes only here. Bytes already collected in `out` may belong to an image that
    // turns out to be bad.
    return decoder.Finish();
}

TEST(CipherImage, AnyCutOfAnImageDecodesAsTheWholeImage) {
    std::mt19937 rng(29);
    std::vector<Bytes> images;
    Work work;
    for (const Bytes& file : {TextOf(1), TextOf(700), TextOf(40000), RandomBytes(9000, 4)}) {
        Bytes image = file;
        ASSERT_TRUE(EncodeBytes(image, "txt", kKey, work).ok());
        images.push_back(image);
        // Damaged: a changed byte anywhere, above all the filler's length
        // (forged lengths of 0, 1 and 2 among them), and cut short.
        for (int i = 0; i < 12; ++i) {
            Bytes changed = image;
            // The mask runs from 1 to 255 and is never 0, so the byte does change.
            changed[kCipherHeaderLength + rng() % (image.size() - kCipherHeaderLength)] ^=
                static_cast<uint8_t>(1 + rng() % 255);
            images.push_back(changed);
        }
        // Trying all 256 values of the first enciphered byte is kept to short images, since each
        // one is later decoded whole and in pieces, three times over, with two keys.
        if (image.size() < 2000)
            for (int m = 0; m < 256; ++m) {
                Bytes forged = image;
                forged[kCipherHeaderLength] = static_cast<uint8_t>(m);
                images.push_back(forged);
            }
        images.emplace_back(image.begin(), image.end() - 1 - static_cast<std::ptrdiff_t>(rng() % 50));
    }
    // The shortest inputs: a header with nothing after it, and a header with a single byte, where
    // even the filler's length leads past the end.
    images.push_back(Bytes(kCipherHeaderLength, 'x'));
    images.push_back(Bytes(kCipherHeaderLength + 1, 'x'));

    for (const auto& key : {std::string(kKey), std::string("another key")}) {
        for (size_t i = 0; i < images.size(); ++i) {
            Bytes whole = images[i];
            // The decoder of whole images sets what is expected, for good, damaged and wrongly
            // keyed images alike; on success `whole` then holds the file.
            const CipherResult expected = DecodeBytes(whole, key, work);
            for (int cut = 0; cut < 3; ++cut) {
                Bytes out;
                const CipherResult result = DecodeInPieces(images[i], key, rng, out);
                EXPECT_EQ(result.status, expected.status) << i << ", cut " << cut;
                EXPECT_EQ(result.errorText, expected.errorText) << i << ", cut " << cut;
                // On failure only the status and text must agree, as the pieces may have given
                // output before the fault came to light.
                if (expected.ok()) {
                    EXPECT_TRUE(out == whole) << i << ", cut " << cut;
                }
            }
        }
    }
}

TEST(CipherImage, EncipheredInStretchesItDecodes) {
    std::mt19937 rng(3);
    const Bytes file = TextOf(30000);
    Bytes image = file;
    Work work;
    ImageEncoding encoding;
    // Start changes `image` in place, so its size must be read after this call, as the loop does.
    ASSERT_TRUE(encoding.Start(image, "txt", kKey, work).ok());
    for (size_t at = 0; at < image.size();) {
        // `at` is the offset to encipher up to, not a length: it rises by 1 to 7000 bytes a step
        // and is held to the image's end, where the loop stops.
        at = std::min(image.size(), at + 1 + rng() % 7000);
        ASSERT_TRUE(encoding.EncipherTo(image, at, work).ok());
    }
    // Decoding in one go shows that the borders between the stretches leave no trace in the image.
    ASSERT_TRUE(DecodeBytes(image, kKey, work).ok());
    EXPECT_TRUE(image == file);
}

}  // namespace
}  // namespace lockcore
