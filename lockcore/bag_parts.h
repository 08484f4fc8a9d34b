// What the bag's source files share, and nothing a caller uses: bag.cpp
// holds the bag and its byte form, bag_stream.cpp writes that form to a
// stream, so that a reader of descriptions never links the library's streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "lockcore/bag.h"
#include "lockcore/endian.h"

namespace lockcore::bag_parts {

inline constexpr uint8_t kMagic[4] = {'L', 'F', 'D', '1'};
inline constexpr size_t kEntryHead = 1 + 4 + 4;    // type, name length, value length
inline constexpr uint8_t kBytesType = 3;           // a byte array's type byte
inline constexpr size_t kPictureHead = 1 + 4 + 4;  // format, width, height

// Type bytes are the variant's index plus one, so 0 is never a type.
inline uint8_t TypeByte(const BagValue& value) {
    return static_cast<uint8_t>(value.index() + 1);
}

inline size_t ValueSize(const BagValue& value) {
    struct Size {
        size_t operator()(const std::string& v) const { return v.size(); }
        size_t operator()(int16_t) const { return 2; }
        size_t operator()(const std::vector<uint8_t>& v) const { return v.size(); }
        size_t operator()(const Picture& v) const { return kPictureHead + v.bytes.size(); }
    };
    return std::visit(Size{}, value);
}

// Emits the serialised bag through `put(pointer, length)`; the value of the
// byte array `hole`, when given, is left out and `atHole()` called in its place.
template <typename Put, typename AtHole>
void Emit(const std::vector<BagEntry>& entries, Put&& put, const std::vector<uint8_t>* hole,
          AtHole&& atHole) {
    const auto u32 = [&](uint64_t v) {
        uint8_t b[4];
        StoreLe<uint32_t>(b, static_cast<uint32_t>(v));
        put(b, 4);
    };
    const auto bytes = [&](const void* p, size_t n) { put(static_cast<const uint8_t*>(p), n); };
    put(kMagic, 4);
    u32(entries.size());
    for (const BagEntry& e : entries) {
        const uint8_t type = TypeByte(e.value);
        put(&type, 1);
        u32(e.name.size());
        bytes(e.name.data(), e.name.size());
        u32(ValueSize(e.value));
        if (const auto* text = std::get_if<std::string>(&e.value)) {
            bytes(text->data(), text->size());
        } else if (const auto* number = std::get_if<int16_t>(&e.value)) {
            uint8_t b[2];
            StoreLe<uint16_t>(b, static_cast<uint16_t>(*number));
            put(b, 2);
        } else if (const auto* array = std::get_if<std::vector<uint8_t>>(&e.value)) {
            if (array == hole)
                atHole();
            else
                bytes(array->data(), array->size());
        } else {
            const Picture& picture = std::get<Picture>(e.value);
            const uint8_t format = static_cast<uint8_t>(picture.format);
            put(&format, 1);
            u32(picture.width);
            u32(picture.height);
            bytes(picture.bytes.data(), picture.bytes.size());
        }
    }
}

template <typename Put>
void Emit(const std::vector<BagEntry>& entries, Put&& put) {
    Emit(entries, put, nullptr, [] {});
}

}  // namespace lockcore::bag_parts
