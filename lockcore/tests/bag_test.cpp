#include "lockcore/bag.h"

#include <gtest/gtest.h>

#include <sstream>

namespace lockcore {
namespace {

using Bytes = std::vector<uint8_t>;

Picture Bitmap() {
    Picture p;
    p.format = Picture::Format::Bgra32;
    p.width = 2;
    p.height = 3;
    for (uint8_t i = 0; i < 24; ++i) p.bytes.push_back(i);
    return p;
}

LockedFileDescription Sample() {
    LockedFileDescription bag;
    bag.Write("text", std::string("a\0b\xff", 4));
    bag.Write("number", static_cast<int16_t>(-12345));
    bag.Write("bytes", Bytes{0, 1, 2, 255});
    bag.Write("picture", Bitmap());
    bag.Write("opaque", Picture{Picture::Format::Opaque, 0, 0, {'G', 'I', 'F'}});
    bag.Write(std::string("\x80\xff", 2), std::string());
    return bag;
}

std::optional<LockedFileDescription> Reparse(const Bytes& bytes) {
    return LockedFileDescription::Parse(bytes.data(), bytes.size());
}

TEST(Bag, RoundTripsEveryTypeInOrder) {
    const LockedFileDescription bag = Sample();
    const Bytes bytes = bag.Serialize();
    EXPECT_EQ(bytes.size(), bag.SerializedSize());
    const auto back = Reparse(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->entries().size(), bag.entries().size());
    for (size_t i = 0; i < bag.entries().size(); ++i) {
        EXPECT_EQ(back->entries()[i].name, bag.entries()[i].name);
        EXPECT_TRUE(back->entries()[i].value == bag.entries()[i].value) << i;
    }
    EXPECT_EQ(back->ReadText("text"), std::string("a\0b\xff", 4));
    EXPECT_EQ(back->ReadInteger("number"), -12345);
    EXPECT_EQ(*back->FindBytes("bytes"), (Bytes{0, 1, 2, 255}));
    EXPECT_EQ(back->ReadPicture("picture"), Bitmap());

    std::ostringstream stream;
    bag.SerializeTo(stream);
    EXPECT_EQ(stream.str(), std::string(bytes.begin(), bytes.end()));
}

TEST(Bag, MissingOrOtherTypeGivesTheReadersDefault) {
    const LockedFileDescription bag = Sample();
    EXPECT_EQ(bag.ReadText("absent", "fallback"), "fallback");
    EXPECT_EQ(bag.ReadText("number", "fallback"), "fallback");
    EXPECT_EQ(bag.ReadInteger("absent", 7), 7);
    EXPECT_EQ(bag.ReadInteger("text"), 0);
    EXPECT_EQ(bag.FindBytes("text"), nullptr);
    EXPECT_TRUE(bag.ReadPicture("absent").empty());
}

TEST(Bag, AValueEqualToItsDefaultIsNotStored) {
    LockedFileDescription bag;
    bag.Write("flag", static_cast<int16_t>(0), static_cast<int16_t>(0));
    bag.Write("hint", std::string(), std::string());
    bag.Write("icon", Picture{}, Picture{});
    EXPECT_TRUE(bag.entries().empty());
    // A value of another type than its default always differs.
    bag.Write("content", Bytes{}, std::string());
    EXPECT_TRUE(bag.Has("content"));
    // A later write of the default removes the entry; a plain write replaces it.
    bag.Write("flag", static_cast<int16_t>(1), static_cast<int16_t>(0));
    bag.Write("flag", static_cast<int16_t>(2));
    EXPECT_EQ(bag.ReadInteger("flag"), 2);
    EXPECT_EQ(bag.entries().size(), 2u);
    bag.Write("flag", static_cast<int16_t>(0), static_cast<int16_t>(0));
    EXPECT_FALSE(bag.Has("flag"));
}

// Serialised form: "LFD1", count, then per entry type, name length, name,
// value length, value (lengths 32-bit little-endian).
Bytes Entry(uint8_t type, const std::string& name, const Bytes& value) {
    Bytes out = {type};
    const auto u32 = [&](size_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    u32(name.size());
    out.insert(out.end(), name.begin(), name.end());
    u32(value.size());
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes BagOf(uint32_t count, std::initializer_list<Bytes> entries) {
    Bytes out = {'L',
                 'F',
                 'D',
                 '1',
                 static_cast<uint8_t>(count),
                 static_cast<uint8_t>(count >> 8),
                 static_cast<uint8_t>(count >> 16),
                 static_cast<uint8_t>(count >> 24)};
    for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

TEST(Bag, ForgedInputsAreRejected) {
    const Bytes ok = Entry(1, "a", {'x'});
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"wrong magic", {'L', 'F', 'D', '2', 0, 0, 0, 0}},
        {"count beyond the data", BagOf(0xFFFFFFFF, {ok})},
        {"count above the entries", BagOf(2, {ok})},
        {"trailing byte",
         [&] {
             Bytes b = BagOf(1, {ok});
             b.push_back(0);
             return b;
         }()},
        {"duplicate name", BagOf(2, {ok, Entry(3, "a", {})})},
        {"unknown type", BagOf(1, {Entry(9, "a", {})})},
        {"type 0", BagOf(1, {Entry(0, "a", {})})},
        {"integer of 3 bytes", BagOf(1, {Entry(2, "n", {1, 2, 3})})},
        {"picture shorter than its head", BagOf(1, {Entry(4, "p", {1, 2, 0, 0, 0})})},
        {"bitmap size mismatch", BagOf(1, {Entry(4, "p", {1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3})})},
        {"opaque with dimensions", BagOf(1, {Entry(4, "p", {0, 1, 0, 0, 0, 1, 0, 0, 0})})},
        {"unknown picture format", BagOf(1, {Entry(4, "p", {2, 0, 0, 0, 0, 0, 0, 0, 0})})},
        {"bitmap overflowing 32 bits", BagOf(1, {Entry(4, "p", {1, 0, 0, 0, 0x40, 0, 0, 0, 0x40})})},
        {"name length beyond the data", {'L', 'F', 'D', '1', 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(LockedFileDescription::Parse(c.bytes.data(), c.bytes.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    EXPECT_TRUE(Reparse(BagOf(1, {ok})));
    EXPECT_TRUE(Reparse(BagOf(0, {})));
}

TEST(Bag, EveryTruncationIsRejected) {
    const Bytes bytes = Sample().Serialize();
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(Reparse(Bytes(bytes.begin(), bytes.begin() + n))) << n;
}

}  // namespace
}  // namespace lockcore
