/*
 * Checks the bag of named, typed entries: what is written parses back the same, defaults are not
 * stored, and forged bytes are refused. Small builders make the heads of image files and the raw
 * bytes of entries, so that a case can state a false length, count, type or dimension. Tests fill
 * a bag through Write, or lay out its bytes with Entry and BagOf, and then hand the bytes to
 * Parse. One test holds an AllocationLimit around Parse to bound the memory it may ask for at a
 * time.
 */
#include "lockcore/bag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "lockcore/tests/allocation_limit.h"

namespace lockcore {
namespace {

using testing::AllocationLimit;

using Bytes = std::vector<uint8_t>;

void PutBe32(Bytes& out, uint32_t v) {
    // PNG stores its numbers with the high byte first, unlike the bitmap, icon and bag forms,
    // which use PutLe.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutLe(Bytes& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The heads of the image files an opaque picture may hold, stating the given
// dimensions; the pixels themselves are not needed to judge a picture.
Bytes Png(uint32_t width, uint32_t height) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    PutBe32(b, width);
    PutBe32(b, height);
    // The CRC is left zero and the valid cases still pass, so the picture check must not come to
    // depend on it.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // depth, colour type, methods, CRC
    return b;
}
Bytes Dib(int32_t width, int32_t height) {
    Bytes b;
    PutLe(b, 40, 4);
    PutLe(b, static_cast<uint32_t>(width), 4);
    // A negative height marks a bitmap stored top down; it goes out in two's complement, so -32
    // becomes E0 FF FF FF.
    PutLe(b, static_cast<uint32_t>(height), 4);
    PutLe(b, 1, 2);   // planes
    PutLe(b, 32, 2);  // bits per pixel
    // The fields so far take 16 bytes; the other 24 of the 40-byte header stay zero.
    b.resize(40);
    return b;
}
Bytes Bmp(int32_t width, int32_t height) {
    Bytes b = {'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte bitmap header. It serves as the file's length
    // here and as the offset of the pixels below, as no pixels follow.
    PutLe(b, 54, 4);
    PutLe(b, 0, 4);
    PutLe(b, 54, 4);
    const Bytes dib = Dib(width, height);
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}
// An icon file of one image; `sizeError` misstates that image's length.
Bytes Ico(const Bytes& image, uint32_t type = 1, int sizeError = 0) {
    Bytes b = {0, 0};
    PutLe(b, type, 2);
    PutLe(b, 1, 2);
    // The directory entry states 32 x 32 whatever the image is, so a case with a larger image can
    // be refused only by looking at the image's own head.
    b.insert(b.end(), {32, 32, 0, 0, 1, 0, 32, 0});
    PutLe(b, static_cast<uint32_t>(static_cast<int>(image.size()) + sizeError), 4);
    // The image starts right after the 6-byte icon header and its single 16-byte directory entry:
    // 6 + 16 = 22.
    PutLe(b, 22, 4);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}

Picture Bitmap() {
    Picture p;
    p.format = Picture::Format::Bgra32;
    p.width = 2;
    p.height = 3;
    // 2 x 3 pixels of 4 bytes each make 24 bytes, the exact count that a bitmap of these
    // dimensions needs.
    for (uint8_t i = 0; i < 24; ++i) p.bytes.push_back(i);
    return p;
}

LockedFileDescription Sample() {
    LockedFileDescription bag;
    bag.Write("text", std::string("a\0b\xff", 4));
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // Together with the 0xFF this shows that text is kept as raw bytes.
    bag.Write("number", static_cast<int16_t>(-12345));
    bag.Write("bytes", Bytes{0, 1, 2, 255});
    bag.Write("picture", Bitmap());
    bag.Write("opaque", Picture{Picture::Format::Opaque, 0, 0, Png(16, 16)});
    // The name is not valid UTF-8 and the value is empty, so neither may be checked as text or
    // dropped on the way.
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

    // The stream form must give the same bytes as the vector form, so that either can write what
    // Parse reads.
    std::ostringstream stream;
    bag.SerializeTo(stream);
    EXPECT_EQ(stream.str(), std::string(bytes.begin(), bytes.end()));
}

TEST(Bag, MissingOrOtherTypeGivesTheReadersDefault) {
    const LockedFileDescription bag = Sample();
    EXPECT_EQ(bag.ReadText("absent", "fallback"), "fallback");
    // An entry of another type counts as missing: the caller gets its own default, not a converted
    // value or an error.
    EXPECT_EQ(bag.ReadText("number", "fallback"), "fallback");
    EXPECT_EQ(bag.ReadInteger("absent", 7), 7);
    EXPECT_EQ(bag.ReadInteger("text"), 0);
    EXPECT_EQ(bag.FindBytes("text"), nullptr);
    EXPECT_TRUE(bag.ReadPicture("absent").empty());
}

TEST(Bag, TakingBytesMovesThemOutAndOnlyBytes) {
    LockedFileDescription bag = Sample();
    EXPECT_EQ(bag.TakeBytes("bytes"), (Bytes{0, 1, 2, 255}));
    // The entry itself stays, with empty bytes in it; FindBytes would give null here if taking had
    // removed it.
    EXPECT_EQ(*bag.FindBytes("bytes"), Bytes{});
    EXPECT_FALSE(bag.TakeBytes("text"));
    EXPECT_FALSE(bag.TakeBytes("absent"));
    EXPECT_EQ(bag.ReadText("text"), std::string("a\0b\xff", 4));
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
    // The two entries are \"content\" and \"flag\": the second write of \"flag\" took the place of
    // the first and did not add another.
    EXPECT_EQ(bag.entries().size(), 2u);
    bag.Write("flag", static_cast<int16_t>(0), static_cast<int16_t>(0));
    EXPECT_FALSE(bag.Has("flag"));
}

// Serialised form: "LFD1", count, then per entry type, name length, name,
// value length, value (lengths 32-bit little-endian).
Bytes Entry(uint8_t type, const std::string& name, const Bytes& value) {
    // Entry(1, \"a\", {'x'}) gives 1, then 1 0 0 0, 'a', 1 0 0 0 and 'x', 11 bytes in all. With an
    // empty name and value an entry takes 1 + 4 + 4 = 9 bytes, the least possible.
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

// The count is passed apart from the entries so that a case can claim more entries than follow.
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
    // Picture values here are a format byte, a 32-bit width and height, then the pixels. The two
    // large bitmaps carry no pixels because their byte counts wrap to zero: 2^30 x 2^30 x 4 is
    // 2^62, which is 0 in 32 bits, and 2^31 x 2^31 x 4 is 2^64, which is 0 even in 64 bits. A
    // check on the wrapped product would accept both.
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
        {"bitmap of 2^31 x 2^31 without pixels",
         BagOf(1, {Entry(4, "p", {1, 0, 0, 0, 0x80, 0, 0, 0, 0x80})})},
        {"name length beyond the data", {'L', 'F', 'D', '1', 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(LockedFileDescription::Parse(c.bytes.data(), c.bytes.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The entry that the forged cases are built on is accepted by itself, so their refusal comes
    // from what was forged.
    EXPECT_TRUE(Reparse(BagOf(1, {ok})));
    EXPECT_TRUE(Reparse(BagOf(0, {})));
}

// Icons are outside the tamper check: a picture is only valid when it is
// something an icon needs, and the reader refuses every other picture.
TEST(Bag, PicturesAreBoundedToIcons) {
    using F = Picture::Format;
    // The count of pixel bytes is given apart from the dimensions, so that a case can make the two
    // disagree.
    const auto bitmap = [](uint32_t w, uint32_t h, size_t n) { return Picture{F::Bgra32, w, h, Bytes(n)}; };
    const auto opaque = [](Bytes b) { return Picture{F::Opaque, 0, 0, std::move(b)}; };
    const auto cut = [](Bytes b, size_t n) {
        return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    };
    // Each side may be 1 to 256. An icon's bitmap states twice its height, so 64 counts as 32 and
    // 600 as 300, which is too high. INT32_MIN is there because its positive counterpart does not
    // fit 32 signed bits. The PNG cut to 24 bytes ends right after its height: both dimensions can
    // be read, yet it is refused.
    const struct {
        const char* what;
        Picture picture;
        bool valid;
    } cases[] = {
        {"bitmap 2^31 x 2^31, no pixels (4wh wraps to 0)", bitmap(1u << 31, 1u << 31, 0), false},
        {"bitmap 2^16 x 2^16, no pixels (4wh wraps in 32 bits)", bitmap(1u << 16, 1u << 16, 0), false},
        {"bitmap 1 x 1", bitmap(1, 1, 4), true},
        {"bitmap 256 x 256", bitmap(256, 256, 256 * 256 * 4), true},
        {"bitmap 257 x 1", bitmap(257, 1, 257 * 4), false},
        {"bitmap 1 x 257", bitmap(1, 257, 257 * 4), false},
        {"bitmap 0 x 0", bitmap(0, 0, 0), false},
        {"bitmap 0 x 5", bitmap(0, 5, 0), false},
        {"bitmap one byte short", bitmap(16, 16, 16 * 16 * 4 - 1), false},
        {"no picture", Picture{}, true},
        {"opaque with dimensions", Picture{F::Opaque, 16, 16, Png(16, 16)}, false},
        {"png 256 x 256", opaque(Png(256, 256)), true},
        {"png 257 x 16", opaque(Png(257, 16)), false},
        {"png 16 x 0", opaque(Png(16, 0)), false},
        {"png cut inside its header", opaque(cut(Png(16, 16), 24)), false},
        {"bmp 32 x 32", opaque(Bmp(32, 32)), true},
        {"bmp 32 x -32, top down", opaque(Bmp(32, -32)), true},
        {"bmp 32 x -2^31", opaque(Bmp(32, INT32_MIN)), false},
        {"bmp 300 x 32", opaque(Bmp(300, 32)), false},
        {"bmp cut inside its header", opaque(cut(Bmp(32, 32), 30)), false},
        {"ico of a 32 x 32 bitmap (height doubled by its mask)", opaque(Ico(Dib(32, 64))), true},
        {"ico of a png", opaque(Ico(Png(48, 48))), true},
        {"ico of a 32 x 600 bitmap", opaque(Ico(Dib(32, 600))), false},
        {"ico of a 300 x 300 png", opaque(Ico(Png(300, 300))), false},
        {"ico whose image runs past the end", opaque(Ico(Dib(32, 64), 1, 1)), false},
        {"cursor file", opaque(Ico(Dib(32, 64), 2)), false},
        {"ico without images", opaque({0, 0, 1, 0, 0, 0}), false},
        {"gif", opaque({'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.picture.valid(), c.valid) << c.what;
        LockedFileDescription bag;
        bag.Write("icon", c.picture);
        // The reader must reach the same verdict as valid(), as it meets pictures that never went
        // through this program's own checks.
        EXPECT_EQ(Reparse(bag.Serialize()).has_value(), c.valid) << c.what;
    }
}

// A forged count must cost no more memory than the entries really there: a
// description of a megabyte whose count claims an entry in every 9 bytes is
// refused without asking for memory in proportion to that count (80 bytes an
// entry, so about 9 MB here; as much as 18 GB for a 2 GB file).
TEST(Bag, AForgedCountAllocatesOnlyForTheEntriesRead) {
    Bytes entries;
    for (int i = 0; i < 1000; ++i) {
        // The names run from \"1000\" to \"1999\", all different, so that no duplicate ends the
        // parse before the zero bytes are reached.
        const Bytes e = Entry(1, std::to_string(1000 + i), {});
        entries.insert(entries.end(), e.begin(), e.end());
    }
    const struct {
        const char* what;
        Bytes tail;
    } cases[] = {
        {"zero bytes after the first entry", Entry(1, "a", {'x'})},
        {"zero bytes after a thousand entries", entries},
    };
    for (const auto& c : cases) {
        Bytes tail = c.tail;
        // The zero bytes read as an entry of type 0, which is refused, so the parse ends right
        // after the real entries.
        tail.resize(tail.size() + (1 << 20));
        // Nine bytes is the smallest entry, so this is the highest count that a comparison with
        // the data's length lets through. The first case has 11 + 1048576 bytes and claims 116509
        // entries; at 80 bytes each, reserving for them would take about 9 MB in one request.
        const auto count = static_cast<uint32_t>(tail.size() / 9);
        const Bytes bytes = BagOf(count, {tail});
        std::optional<LockedFileDescription> bag;
        std::string why;
        {
            // The limit starts only after the input is built, as that alone is over a megabyte,
            // and ends before the checks. The thousand real entries need about 80,000 bytes, well
            // under the 262,144 allowed.
            const AllocationLimit limit(256 * 1024);
            bag = LockedFileDescription::Parse(bytes.data(), bytes.size(), &why);
        }
        EXPECT_FALSE(bag) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(Bag, EveryTruncationIsRejected) {
    const Bytes bytes = Sample().Serialize();
    // The full length is left out, being the one that parses. Length 0 is included, and so is a
    // cut at each border between entries, which the stated count must catch.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(Reparse(Bytes(bytes.begin(), bytes.begin() + n))) << n;
}

}  // namespace
}  // namespace lockcore
