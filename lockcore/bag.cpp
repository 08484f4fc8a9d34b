#include "lockcore/bag.h"

#include <algorithm>
#include <utility>

#include "lockcore/bag_parts.h"
#include "lockcore/endian.h"

namespace lockcore {

using namespace bag_parts;

namespace {

// Reads from a byte range, never past its end.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
    size_t left() const { return left_; }
    bool Byte(uint8_t& v) {
        if (left_ < 1) return false;
        v = *p_++;
        --left_;
        return true;
    }
    bool U32(uint32_t& v) {
        if (left_ < 4) return false;
        v = LoadLe<uint32_t>(p_);
        p_ += 4;
        left_ -= 4;
        return true;
    }
    bool Take(size_t n, const uint8_t*& out) {
        if (left_ < n) return false;
        out = p_;
        p_ += n;
        left_ -= n;
        return true;
    }

private:
    const uint8_t* p_;
    size_t left_;
};

bool ParsePicture(const uint8_t* p, size_t n, Picture& picture) {
    Reader r(p, n);
    uint8_t format = 0;
    if (!r.Byte(format) || !r.U32(picture.width) || !r.U32(picture.height)) return false;
    if (format > static_cast<uint8_t>(Picture::Format::Bgra32)) return false;
    picture.format = static_cast<Picture::Format>(format);
    const uint8_t* pixels = nullptr;
    const size_t count = r.left();
    r.Take(count, pixels);
    picture.bytes.assign(pixels, pixels + count);
    return picture.valid();
}

bool ParseValue(uint8_t type, const uint8_t* p, size_t n, BagValue& value) {
    switch (type) {
        case 1:
            value = std::string(reinterpret_cast<const char*>(p), n);
            return true;
        case 2:
            if (n != 2) return false;
            value = static_cast<int16_t>(LoadLe<uint16_t>(p));
            return true;
        case 3:
            value = std::vector<uint8_t>(p, p + n);
            return true;
        case 4: {
            Picture picture;
            if (!ParsePicture(p, n, picture)) return false;
            value = std::move(picture);
            return true;
        }
        default:
            return false;
    }
}

// ---- pictures: the headers of the image files an opaque picture may hold ----

bool SideFits(int64_t side, int64_t limit = kMaxPictureSide) {
    return side >= 1 && side <= limit;
}

uint32_t LoadBe32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(const uint8_t* p, size_t n) {
    return n >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + sizeof kPngSignature, p);
}

// The signature and the whole IHDR chunk: length 13, "IHDR", width and height
// (big-endian), five more bytes, the CRC.
bool PngFits(const uint8_t* p, size_t n) {
    constexpr size_t kHead = 8 + 4 + 4 + 13 + 4;
    constexpr uint8_t kIhdr[4] = {'I', 'H', 'D', 'R'};
    if (n < kHead || !IsPng(p, n) || LoadBe32(p + 8) != 13 || !std::equal(kIhdr, kIhdr + 4, p + 12))
        return false;
    return SideFits(LoadBe32(p + 16)) && SideFits(LoadBe32(p + 20));
}

// A DIB header: its own length, then the width and height, 16-bit in the
// 12-byte core header and signed 32-bit in the longer ones (a negative height
// means rows top to bottom).
bool DibFits(const uint8_t* p, size_t n, int64_t maxHeight) {
    if (n < 4) return false;
    const uint32_t header = LoadLe<uint32_t>(p);
    if (header == 12)
        return n >= 12 && SideFits(LoadLe<uint16_t>(p + 4)) && SideFits(LoadLe<uint16_t>(p + 6), maxHeight);
    if (header < 40 || header > n) return false;
    const int64_t width = static_cast<int32_t>(LoadLe<uint32_t>(p + 4));
    const int64_t height = static_cast<int32_t>(LoadLe<uint32_t>(p + 8));
    return SideFits(width) && SideFits(height < 0 ? -height : height, maxHeight);
}

// "BM", the rest of the 14-byte file header, then a DIB header.
bool BmpFits(const uint8_t* p, size_t n) {
    constexpr size_t kFileHeader = 14;
    return n >= kFileHeader && p[0] == 'B' && p[1] == 'M' &&
           DibFits(p + kFileHeader, n - kFileHeader, kMaxPictureSide);
}

// Reserved 0, type 1 (an icon, not a cursor), the image count, then 16 bytes
// per image, whose length and offset (at 8 and 12) must put the image after
// the directory and inside the file. Each image is a PNG or a DIB whose
// height counts its mask too.
bool IcoFits(const uint8_t* p, size_t n) {
    if (n < 6 || LoadLe<uint16_t>(p) != 0 || LoadLe<uint16_t>(p + 2) != 1) return false;
    const size_t count = LoadLe<uint16_t>(p + 4);
    const size_t directory = 6 + 16 * count;
    if (count == 0 || directory > n) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = p + 6 + 16 * i;
        const size_t length = LoadLe<uint32_t>(entry + 8);
        const size_t offset = LoadLe<uint32_t>(entry + 12);
        if (offset < directory || offset > n || length > n - offset) return false;
        const uint8_t* image = p + offset;
        if (!(IsPng(image, length) ? PngFits(image, length) : DibFits(image, length, 2 * kMaxPictureSide)))
            return false;
    }
    return true;
}

bool OpaqueImageFits(const uint8_t* p, size_t n) {
    if (IsPng(p, n)) return PngFits(p, n);
    if (n >= 2 && p[0] == 'B' && p[1] == 'M') return BmpFits(p, n);
    return IcoFits(p, n);
}

std::optional<LockedFileDescription> Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

bool Picture::valid() const {
    if (format == Format::Opaque)
        return width == 0 && height == 0 && (bytes.empty() || OpaqueImageFits(bytes.data(), bytes.size()));
    // Bounded first, so the product (at most 2^18) cannot wrap in any width.
    if (!SideFits(width) || !SideFits(height)) return false;
    return size_t{width} * height * 4 == bytes.size();
}

const BagValue* LockedFileDescription::Find(std::string_view name) const {
    for (const BagEntry& e : entries_)
        if (e.name == name) return &e.value;
    return nullptr;
}

std::string LockedFileDescription::ReadText(std::string_view name, std::string_view defaultValue) const {
    const BagValue* value = Find(name);
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string(defaultValue);
}

int16_t LockedFileDescription::ReadInteger(std::string_view name, int16_t defaultValue) const {
    const BagValue* value = Find(name);
    const auto* number = value ? std::get_if<int16_t>(value) : nullptr;
    return number ? *number : defaultValue;
}

const std::vector<uint8_t>* LockedFileDescription::FindBytes(std::string_view name) const {
    const BagValue* value = Find(name);
    return value ? std::get_if<std::vector<uint8_t>>(value) : nullptr;
}

std::optional<std::vector<uint8_t>> LockedFileDescription::TakeBytes(std::string_view name) {
    for (BagEntry& e : entries_)
        if (auto* bytes = e.name == name ? std::get_if<std::vector<uint8_t>>(&e.value) : nullptr)
            return std::exchange(*bytes, {});
    return std::nullopt;
}

Picture LockedFileDescription::ReadPicture(std::string_view name) const {
    const BagValue* value = Find(name);
    const auto* picture = value ? std::get_if<Picture>(value) : nullptr;
    return picture ? *picture : Picture{};
}

namespace {

// The entry count after the magic; false when the bytes are no bag.
bool OpenBag(Reader& r, uint32_t& count, std::string* error) {
    const uint8_t* magic = nullptr;
    const char* why = nullptr;
    if (!r.Take(4, magic) || !std::equal(magic, magic + 4, kMagic))
        why = "not a description";
    else if (!r.U32(count))
        why = "truncated entry count";
    else if (count > r.left() / kEntryHead)  // each entry takes at least its head
        why = "entry count exceeds the data";
    if (why) Fail(error, why);
    return !why;
}

// One serialised entry, where it lies.
struct EntryView {
    uint8_t type = 0;
    std::string_view name;
    const uint8_t* value = nullptr;
    uint32_t length = 0;
};

// The next entry; false when a length runs past the end.
bool NextEntry(Reader& r, EntryView& e) {
    uint32_t nameLength = 0;
    const uint8_t* name = nullptr;
    if (!r.Byte(e.type) || !r.U32(nameLength) || !r.Take(nameLength, name) || !r.U32(e.length) ||
        !r.Take(e.length, e.value))
        return false;
    e.name = std::string_view(reinterpret_cast<const char*>(name), nameLength);
    return true;
}

}  // namespace

bool LockedFileDescription::FindSerializedBytes(const uint8_t* data, size_t size, std::string_view name,
                                                const uint8_t*& value, size_t& length) {
    Reader r(data, size);
    uint32_t count = 0;
    if (!OpenBag(r, count, nullptr)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        EntryView e;
        if (!NextEntry(r, e)) return false;
        if (e.name == name) {
            value = e.value;
            length = e.length;
            return e.type == kBytesType;
        }
    }
    return false;
}

std::optional<LockedFileDescription> LockedFileDescription::Parse(const uint8_t* data, size_t size,
                                                                  std::string* error) {
    Reader r(data, size);
    uint32_t count = 0;
    if (!OpenBag(r, count, error)) return std::nullopt;

    // Nothing is reserved for the count: an entry takes far more memory than
    // its head takes bytes, so a forged count would ask for many times the
    // input. The entries grow as they are read, each one paid for by its bytes.
    LockedFileDescription bag;
    for (uint32_t i = 0; i < count; ++i) {
        EntryView e;
        if (!NextEntry(r, e)) return Fail(error, "truncated entry");
        BagEntry entry{std::string(e.name), {}};
        if (!ParseValue(e.type, e.value, e.length, entry.value)) return Fail(error, "malformed entry value");
        bag.entries_.push_back(std::move(entry));
    }
    if (r.left() != 0) return Fail(error, "bytes after the last entry");
    // Sorted, a duplicate sits next to its twin. A heap sort rather than a
    // tree or std::sort: the stub links this, and it must stay small.
    std::vector<std::string_view> names;
    names.reserve(bag.entries_.size());
    for (const BagEntry& e : bag.entries_) names.push_back(e.name);
    std::make_heap(names.begin(), names.end());
    std::sort_heap(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end())
        return Fail(error, "duplicated entry name");
    return bag;
}

}  // namespace lockcore
