#include "lockcore/locked_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <set>

#include "lockcore/build_settings.h"
#include "lockcore/derive.h"
#include "lockcore/endian.h"
#include "lockcore/scramble.h"

namespace lockcore {
namespace fs = std::filesystem;

namespace {

// Type tag 0x2011 (one-dimensional byte array), 1 dimension, N, lower bound 0.
std::array<uint8_t, kRecordHeadBytes> RecordHead(uint32_t n) {
    std::array<uint8_t, kRecordHeadBytes> head = {0x11, 0x20, 0x01, 0x00};
    StoreLe<uint32_t>(head.data() + 4, n);
    return head;
}

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

std::mt19937& Random() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

// The pool 1..8 of the order draw: the position is drawn from the first c - 1
// elements, so 8 is never taken and 1..7 come out in a uniform random order.
std::array<int, 7> DrawOrder() {
    std::vector<int> pool = {1, 2, 3, 4, 5, 6, 7, 8};
    std::array<int, 7> order{};
    for (int& next : order) {
        std::uniform_int_distribution<size_t> position(0, pool.size() - 2);
        const auto it = pool.begin() + static_cast<std::ptrdiff_t>(position(Random()));
        next = *it;
        pool.erase(it);
    }
    return order;
}

// The writer's checks, so that every file it makes is one the reader accepts.
bool CanWrite(const std::vector<uint8_t>& stub, const LockedFileDescription& description,
              std::string* error) {
    if (stub.empty() || stub.back() != 0) return Fail(error, "the stub image must end with a zero byte");
    for (const BagEntry& e : description.entries()) {
        const auto* picture = std::get_if<Picture>(&e.value);
        if (picture && !picture->valid()) return Fail(error, "the description holds a malformed picture");
    }
    if (!LockedFileFits(stub.size(), description.SerializedSize()))
        return Fail(error, "the locked file would be 2 GB or more");
    return true;
}

// `read(offset, length, out)` reads within the file's or buffer's `size`.
template <typename Read>
std::optional<LockedFileDescription> ParseLockedFile(uint64_t size, Read&& read, std::string* error) {
    const auto fail = [&](const char* why) -> std::optional<LockedFileDescription> {
        Fail(error, why);
        return std::nullopt;
    };
    if (size < kRecordHeadBytes + 4 || size > kMaxLockedFileBytes) return fail("not a locked file");
    uint8_t tail[4];
    if (!read(size - 4, 4, tail)) return fail("cannot read the file");
    const uint64_t beginPos = LoadLe<uint32_t>(tail);
    if (beginPos == 0 || beginPos - 1 + kRecordHeadBytes + 4 > size) return fail("not a locked file");

    const uint64_t offset = beginPos - 1;
    uint8_t head[kRecordHeadBytes];
    if (!read(offset, kRecordHeadBytes, head)) return fail("cannot read the file");
    const uint32_t n = LoadLe<uint32_t>(head + 4);
    const auto expected = RecordHead(n);
    if (!std::equal(head, head + kRecordHeadBytes, expected.begin())) return fail("not a locked file");
    if (offset + kRecordHeadBytes + n + 4 != size) return fail("the record does not fill the file");

    std::vector<uint8_t> bytes(n);  // n < size, checked just above
    if (!read(offset + kRecordHeadBytes, n, bytes.data())) return fail("cannot read the file");
    return LockedFileDescription::Parse(bytes.data(), bytes.size(), error);
}

}  // namespace

std::string EntryName(std::string_view entry) {
    if (entry == kHintEntry || entry == kEncipheredEntry) return std::string(entry);
    return ScrambleText(entry, settings::kNameShift);
}

std::string SizeEntryName(std::string_view sizeText) {
    return ScrambleText(sizeText, settings::kSizeNameShift);
}

std::string ReadStoredText(const LockedFileDescription& description, std::string_view entry) {
    return UnscrambleStoredText(description.ReadText(EntryName(entry)), settings::kNameShift);
}

std::optional<LockedFileDescription> BuildDescription(LockInputs inputs, std::string* error) {
    if (inputs.hint.empty()) inputs.hint = kNoHint;
    if (!inputs.icon.valid()) {
        Fail(error, "malformed icon");
        return std::nullopt;
    }
    const std::string size = SizeText(inputs.content.size());
    const std::string contentName =
        ContentEntryName(inputs.passwordDigest, inputs.hint, inputs.fileName, size);
    const auto scrambled = [](std::string_view text) { return ScrambleText(text, settings::kNameShift); };

    const std::string names[] = {EntryName(kEncipheredEntry),
                                 SizeEntryName(size),
                                 EntryName(kPasswordEntry),
                                 EntryName(kHintEntry),
                                 EntryName(kFileNameEntry),
                                 EntryName(kFileSizeEntry),
                                 contentName,
                                 EntryName(kFileIconEntry)};
    if (std::set<std::string>(std::begin(names), std::end(names)).size() != std::size(names)) {
        Fail(error, "two entries would share a name");
        return std::nullopt;
    }

    LockedFileDescription bag;
    const BagValue emptyText = std::string();
    bag.Write(names[0], static_cast<int16_t>(inputs.enciphered ? 1 : 0), static_cast<int16_t>(0));
    for (const int entry : DrawOrder()) {
        switch (entry) {
            case 1:
                bag.Write(names[1], contentName);
                break;
            case 2:
                bag.Write(names[2], CheckValue(inputs.passwordDigest), emptyText);
                break;
            case 3:
                bag.Write(names[3], scrambled(inputs.hint), emptyText);
                break;
            case 4:
                bag.Write(names[4], scrambled(inputs.fileName), emptyText);
                break;
            case 5:
                bag.Write(names[5], scrambled(size));
                break;
            case 6:  // a byte array always differs from the empty text, so even an empty file is stored
                bag.Write(names[6], std::move(inputs.content), emptyText);
                break;
            default:
                bag.Write(names[7], std::move(inputs.icon), Picture{});
                break;
        }
    }
    return bag;
}

std::optional<std::vector<uint8_t>> ComposeLockedFile(const std::vector<uint8_t>& stub,
                                                      const LockedFileDescription& description,
                                                      std::string* error) {
    if (!CanWrite(stub, description, error)) return std::nullopt;
    const uint64_t n = description.SerializedSize();
    std::vector<uint8_t> file(stub.begin(), stub.end() - 1);
    const auto head = RecordHead(static_cast<uint32_t>(n));
    file.insert(file.end(), head.begin(), head.end());
    const std::vector<uint8_t> bytes = description.Serialize();
    file.insert(file.end(), bytes.begin(), bytes.end());
    uint8_t beginPos[4];
    StoreLe<uint32_t>(beginPos, static_cast<uint32_t>(stub.size()));
    file.insert(file.end(), beginPos, beginPos + 4);
    return file;
}

bool WriteLockedFile(const fs::path& target, const std::vector<uint8_t>& stub,
                     const LockedFileDescription& description, std::string* error) {
    if (!CanWrite(stub, description, error)) return false;
    const uint64_t n = description.SerializedSize();
    std::error_code ec;
    if (fs::exists(target, ec) || ec) return Fail(error, "the target already exists");

    bool written = false;
    {
        std::ofstream out(target, std::ios::binary);
        if (!out) return Fail(error, "the target cannot be created");
        out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size() - 1));
        const auto head = RecordHead(static_cast<uint32_t>(n));
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        description.SerializeTo(out);
        uint8_t beginPos[4];
        StoreLe<uint32_t>(beginPos, static_cast<uint32_t>(stub.size()));
        out.write(reinterpret_cast<const char*>(beginPos), 4);
        out.close();
        written = !out.fail();
    }
    if (!written) {
        fs::remove(target, ec);
        return Fail(error, "the target cannot be written");
    }
    return true;
}

std::optional<LockedFileDescription> ReadDescription(const uint8_t* data, size_t size, std::string* error) {
    const auto read = [data](uint64_t offset, size_t length, uint8_t* out) {
        std::copy_n(data + offset, length, out);
        return true;
    };
    return ParseLockedFile(size, read, error);
}

std::optional<LockedFileDescription> ReadDescriptionFile(const fs::path& path, std::string* error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(error, "cannot open the file");
        return std::nullopt;
    }
    const auto read = [&in](uint64_t offset, size_t length, uint8_t* out) {
        if (length == 0) return true;
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(length));
        return static_cast<size_t>(in.gcount()) == length;
    };
    return ParseLockedFile(size, read, error);
}

std::optional<LocatedContent> LocateContent(const LockedFileDescription& description) {
    // An entry of another type counts as missing, as it does for every read.
    const BagValue* sizeEntry = description.Find(EntryName(kFileSizeEntry));
    if (!sizeEntry || !std::holds_alternative<std::string>(*sizeEntry)) return std::nullopt;
    const std::string size = ReadStoredText(description, kFileSizeEntry);
    const BagValue* name = description.Find(SizeEntryName(size));
    const auto* contentName = name ? std::get_if<std::string>(name) : nullptr;
    if (!contentName) return std::nullopt;
    const std::vector<uint8_t>* content = description.FindBytes(*contentName);
    if (!content) return std::nullopt;
    return LocatedContent{*contentName, content, description.ReadInteger(kEncipheredEntry, 0) != 0};
}

bool DescriptionCheckPasses(const LockedFileDescription& description) {
    const std::string size = ReadStoredText(description, kFileSizeEntry);
    const std::string expected =
        ContentEntryName(ReadStoredText(description, kPasswordEntry), ReadStoredText(description, kHintEntry),
                         ReadStoredText(description, kFileNameEntry), size);
    const BagValue* stored = description.Find(SizeEntryName(size));
    const auto* text = stored ? std::get_if<std::string>(stored) : nullptr;
    return text && *text == expected;
}

}  // namespace lockcore
