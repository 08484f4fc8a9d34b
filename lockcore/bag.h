// The description bag: named, typed values that serialise to bytes. Names are
// single-byte texts; an entry is stored only when its value differs from the
// default given when it is written, and a read of a missing entry gives the
// default the reader supplies. The byte form is documented in FORMAT.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lockcore {

// Pictures hold a file's icon, which is outside the tamper check: nothing an
// icon does not need is valid, so drawing code may trust valid() pictures.
constexpr uint32_t kMaxPictureSide = 256;

// A picture as the stub shows it: either a 32-bit BGRA bitmap (rows top to
// bottom, width * height * 4 bytes) or the bytes of a PNG, BMP or ICO file.
struct Picture {
    enum class Format : uint8_t { Opaque = 0, Bgra32 = 1 };

    Format format = Format::Opaque;
    uint32_t width = 0;  // 0 for Opaque
    uint32_t height = 0;
    std::vector<uint8_t> bytes;

    bool empty() const { return bytes.empty() && width == 0 && height == 0; }
    // A bitmap is 1..kMaxPictureSide on each side and has exactly
    // width * height * 4 bytes. An opaque picture has no dimensions of its own
    // and is either empty or a PNG, BMP or ICO file whose headers state sizes
    // within the same bound (an icon's bitmaps may be twice as high, for
    // their mask). Only headers are checked: a decoder still checks the rest.
    bool valid() const;
    bool operator==(const Picture& other) const {
        return format == other.format && width == other.width && height == other.height &&
               bytes == other.bytes;
    }
    bool operator!=(const Picture& other) const { return !(*this == other); }
};

// The value types, in the order of their type byte (1 text, 2 integer, 3 bytes, 4 picture).
using BagValue = std::variant<std::string, int16_t, std::vector<uint8_t>, Picture>;

struct BagEntry {
    std::string name;
    BagValue value;
};

class LockedFileDescription {
public:
    // Stores the entry, replacing one of the same name.
    void Write(std::string name, BagValue value);
    // Stores the entry only when the value differs from the default (a value
    // of another type always differs); otherwise removes any entry of that name.
    void Write(std::string name, BagValue value, const BagValue& defaultValue);

    const BagValue* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }

    // A missing entry, or one of another type, gives the default.
    std::string ReadText(std::string_view name, std::string_view defaultValue = {}) const;
    int16_t ReadInteger(std::string_view name, int16_t defaultValue = 0) const;
    const std::vector<uint8_t>* FindBytes(std::string_view name) const;  // null when absent
    // Moves a byte array out, leaving the entry an empty array, for a reader
    // that works on a large content in place; nothing when absent.
    std::optional<std::vector<uint8_t>> TakeBytes(std::string_view name);
    Picture ReadPicture(std::string_view name) const;

    const std::vector<BagEntry>& entries() const { return entries_; }

    size_t SerializedSize() const;
    std::vector<uint8_t> Serialize() const;
    void SerializeTo(std::ostream& out) const;

    // Parses a serialised bag. Every length is checked against the bytes left,
    // a duplicated name or trailing bytes reject the whole input, and nothing
    // is allocated beyond what the input holds. On failure `error` says why.
    static std::optional<LockedFileDescription> Parse(const uint8_t* data, size_t size,
                                                      std::string* error = nullptr);

    // The value of one byte-array entry where it lies in a serialised bag,
    // the entries before it read but not copied and none after it read:
    // false when the bag breaks off before it, has no entry of that name, or
    // that entry is not a byte array.
    static bool FindSerializedBytes(const uint8_t* data, size_t size, std::string_view name,
                                    const uint8_t*& value, size_t& length);

private:
    std::vector<BagEntry> entries_;  // in the order written
};

}  // namespace lockcore
