/*
 * Exercises the locked-file format end to end with GoogleTest: inputs are built into a
 * description, the description is composed behind a stub, and the resulting bytes are read back
 * and checked. The small helpers at the top run these steps with fixed inputs, so a test states
 * only what it varies. Entry order is drawn anew on every build, so tests that compare bytes reuse
 * one description, and those that compare two builds ignore order. Later tests wrap descriptions
 * by hand or patch single bytes to reach states the writer refuses to produce. The fixture at the
 * end repeats the round trip on disk, including lengths around the 2 GB limit.
 */
#include "lockcore/locked_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "lockcore/build_settings.h"
#include "lockcore/derive.h"
#include "lockcore/scramble.h"

namespace lockcore {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The fixed seed makes every call return the same 3000 bytes, so a test may call this again
// instead of passing the stub around. Setting the low bit keeps the other bytes non-zero; only the
// last is 0, which ComposeLockedFile requires because the record overwrites it.
Bytes Stub() {
    Bytes stub(3000);
    std::mt19937 rng(1);
    for (auto& b : stub) b = static_cast<uint8_t>(rng() | 1);
    stub.back() = 0;
    return stub;
}

// The values agree with each other and with the tests' literals: 700 content bytes give the size
// text "700", and a 2 x 2 icon at 4 bytes a pixel needs exactly 16 bytes. Changing one here means
// changing the expectations that spell it out.
LockInputs Inputs(bool enciphered = false) {
    LockInputs in;
    in.passwordDigest = PasswordDigest("correct horse");
    in.hint = "the usual one";
    in.fileName = "report.txt";
    in.content = Bytes(700, 'x');
    in.enciphered = enciphered;
    in.icon.format = Picture::Format::Bgra32;
    in.icon.width = in.icon.height = 2;
    in.icon.bytes = Bytes(16, 0x7F);
    return in;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure an
// empty description is returned, so the caller goes on without dereferencing an empty optional.
LockedFileDescription Build(LockInputs in = Inputs()) {
    auto bag = BuildDescription(std::move(in));
    EXPECT_TRUE(bag);
    return bag ? *bag : LockedFileDescription{};
}

Bytes Compose(const LockedFileDescription& bag, const Bytes& stub = Stub()) {
    auto file = ComposeLockedFile(stub, bag);
    EXPECT_TRUE(file);
    return file ? *file : Bytes{};
}

std::optional<LockedFileDescription> Read(const Bytes& file) {
    return ReadDescription(file.data(), file.size());
}

// Entries as sortable (name, serialised value) pairs, to compare ignoring order.
std::multiset<std::pair<std::string, Bytes>> EntrySet(const LockedFileDescription& bag) {
    // A multiset keeps duplicate entries visible, which a set would merge.
    std::multiset<std::pair<std::string, Bytes>> set;
    for (const BagEntry& e : bag.entries()) {
        // Serialising each entry in a description of its own turns any value, the icon included,
        // into comparable bytes.
        LockedFileDescription one;
        one.Write(e.name, e.value);
        set.emplace(e.name, one.Serialize());
    }
    return set;
}

TEST(LockedFile, LayoutIsStubThenRecordThenBeginPos) {
    const Bytes stub = Stub();
    const LockedFileDescription bag = Build();
    const Bytes file = Compose(bag, stub);
    const size_t s = stub.size(), n = bag.SerializedSize();
    // The stub's last byte is overwritten: (S - 1) + 12 + N + 4 bytes.
    ASSERT_EQ(file.size(), s + 15 + n);
    EXPECT_TRUE(std::equal(stub.begin(), stub.end() - 1, file.begin()));
    EXPECT_EQ(file[s - 1], 0x11);
    EXPECT_EQ(file[s], 0x20);
    // BeginPos is little endian: 3000 is 0x0BB8, stored as B8 0B 00 00. The top byte is cast first
    // so that shifting it by 24 cannot run into the sign bit of an int.
    const uint32_t beginPos = file[file.size() - 4] | file[file.size() - 3] << 8 |
                              file[file.size() - 2] << 16 |
                              static_cast<uint32_t>(file[file.size() - 1]) << 24;
    // BeginPos counts from 1: the record's first byte, 0x11, sits at offset S - 1, which is
    // position S.
    EXPECT_EQ(beginPos, s);

    const auto back = Read(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Serialize(), bag.Serialize());
}

// Checks that the bytes before and after the content, with the content put between them, equal
// what ComposeLockedFile makes from the same description. Both sides must use one bag, since a
// second Build could order the entries differently.
TEST(LockedFile, AFrameAroundTheContentIsTheComposedFile) {
    for (int i = 0; i < 8; ++i) {  // the content anywhere in the drawn order
        const LockedFileDescription bag = Build(Inputs(i % 2 == 0));
        const auto located = LocateContent(bag);
        ASSERT_TRUE(located);
        const auto frame = FrameLockedFile(Stub(), bag, located->entryName);
        ASSERT_TRUE(frame);
        Bytes joined = frame->before;
        joined.insert(joined.end(), located->content->begin(), located->content->end());
        joined.insert(joined.end(), frame->after.begin(), frame->after.end());
        EXPECT_EQ(joined, Compose(bag));
    }
    std::string why;
    EXPECT_FALSE(FrameLockedFile(Stub(), Build(), "no such entry", &why));
    EXPECT_FALSE(why.empty());
}

TEST(LockedFile, RefusesAStubWithoutATrailingZero) {
    Bytes stub = Stub();
    stub.back() = 1;
    std::string why;
    EXPECT_FALSE(ComposeLockedFile(stub, Build(), &why));
    EXPECT_FALSE(why.empty());
    // An empty stub has no last byte to give up to the record, so it is refused as well.
    EXPECT_FALSE(ComposeLockedFile({}, Build()));
}

TEST(LockedFile, OnlyHintAndFlagNamesArePlain) {
    const LockedFileDescription bag = Build(Inputs(true));
    // The hint is left out of this list because its name is the one stored as it stands, which the
    // next check confirms.
    for (const BagEntry& e : bag.entries())
        for (const char* plain : {kPasswordEntry, kFileNameEntry, kFileSizeEntry, kFileIconEntry})
            EXPECT_NE(e.name, plain);
    EXPECT_TRUE(bag.Has("sHint"));
    ASSERT_FALSE(bag.entries().empty());
    // The flag comes first although the order of the other entries is drawn. It is also the one
    // entry more than the seven found without enciphering.
    EXPECT_EQ(bag.entries().front().name, "CMHFHK");
    EXPECT_EQ(bag.ReadInteger("CMHFHK"), 1);
    EXPECT_EQ(bag.entries().size(), 8u);
    EXPECT_TRUE(LocateContent(bag)->enciphered);
}

TEST(LockedFile, WithoutEncipheringThereIsNoFlag) {
    const auto back = Read(Compose(Build()));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->Has("CMHFHK"));
    // With no such entry, the result is the fallback passed as the second argument.
    EXPECT_EQ(back->ReadInteger("CMHFHK", 0), 0);
    EXPECT_EQ(back->entries().size(), 7u);
    EXPECT_FALSE(LocateContent(*back)->enciphered);
}

// Equal inputs must give files of equal size with the same names and values; the drawn order is
// the only freedom.
TEST(LockedFile, TwoLocksDifferOnlyInEntryOrder) {
    const Bytes first = Compose(Build());
    const auto reference = Read(first);
    ASSERT_TRUE(reference);
    std::set<std::vector<std::string>> orders;
    for (int i = 0; i < 12; ++i) {
        const Bytes again = Compose(Build());
        EXPECT_EQ(again.size(), first.size());
        const auto bag = Read(again);
        ASSERT_TRUE(bag);
        EXPECT_EQ(EntrySet(*bag), EntrySet(*reference));
        std::vector<std::string> order;
        for (const BagEntry& e : bag->entries()) order.push_back(e.name);
        orders.insert(order);
    }
    // Draws may repeat, so twelve builds need to show only two different orders, not twelve.
    EXPECT_GT(orders.size(), 1u);
}

TEST(LockedFile, AnEmptyHintIsStoredAsNoHint) {
    LockInputs in = Inputs();
    in.hint.clear();
    const LockedFileDescription bag = Build(std::move(in));
    // An empty hint is replaced by the text "No hint!", which is stored scrambled like any other
    // hint, so the description check covers it too.
    EXPECT_EQ(bag.ReadText("sHint"), ScrambleText("No hint!", settings::kNameShift));
    EXPECT_EQ(ReadStoredText(bag, kHintEntry), "No hint!");
    EXPECT_TRUE(DescriptionCheckPasses(bag));
}

TEST(LockedFile, LocatesTheContentThroughTheSizeEntry) {
    LockInputs in = Inputs();
    // Copied now because the inputs are moved into Build on the next line.
    const Bytes content = in.content;
    const auto bag = Read(Compose(Build(std::move(in))));
    ASSERT_TRUE(bag);
    const auto located = LocateContent(*bag);
    ASSERT_TRUE(located);
    EXPECT_EQ(*located->content, content);
    // The content's entry name is derived from the password digest, hint, file name and decimal
    // size text, so a change to any of the four leads to another name.
    EXPECT_EQ(located->entryName,
              ContentEntryName(PasswordDigest("correct horse"), "the usual one", "report.txt", "700"));
    EXPECT_EQ(ReadStoredText(*bag, kFileNameEntry), "report.txt");
    EXPECT_EQ(ReadStoredText(*bag, kFileSizeEntry), "700");
    EXPECT_TRUE(PasswordMatches("correct horse", bag->ReadText(EntryName(kPasswordEntry))));

    // An sFileSize of another type is missing, even with an entry of the
    // empty name that an empty size text would lead to.
    LockedFileDescription forged = *bag;
    // The number is still 700, but stored as an integer instead of text, so a reader that
    // converted types would wrongly accept it.
    forged.Write(EntryName(kFileSizeEntry), static_cast<int16_t>(700));
    forged.Write("", located->entryName);
    EXPECT_FALSE(LocateContent(forged));

    // Even an empty file keeps its (empty) content entry.
    in = Inputs();
    in.content.clear();
    const LockedFileDescription empty = Build(std::move(in));
    ASSERT_TRUE(LocateContent(empty));
    EXPECT_TRUE(LocateContent(empty)->content->empty());
}

// The four values changed here are the ones that ContentEntryName joins. Each round alters one of
// them in a fresh copy, so a failure points to that entry alone.
TEST(LockedFile, DescriptionCheckFailsWhenAValueIsChanged) {
    const LockedFileDescription fresh = Build();
    ASSERT_TRUE(DescriptionCheckPasses(fresh));
    for (const char* entry : {kHintEntry, kFileNameEntry, kPasswordEntry, kFileSizeEntry}) {
        LockedFileDescription changed = fresh;
        const std::string value = ReadStoredText(fresh, entry);
        std::string other = value;
        // Replaces the last character with one certain to differ: "700" becomes "701", and a value
        // ending in 1 would end in 2. The value must not be empty.
        other.back() = other.back() == '1' ? '2' : '1';
        // Scrambled with the same shift as the original, so the entry stays readable and only its
        // meaning has changed.
        changed.Write(EntryName(entry), ScrambleText(other, settings::kNameShift));
        EXPECT_FALSE(DescriptionCheckPasses(changed)) << entry;
    }
    LockedFileDescription removed;
    // Copies everything but the hint, to show that a missing value fails the check just as a
    // changed one does.
    for (const BagEntry& e : fresh.entries())
        if (e.name != "sHint") removed.Write(e.name, e.value);
    EXPECT_FALSE(DescriptionCheckPasses(removed));
    EXPECT_FALSE(DescriptionCheckPasses(LockedFileDescription{}));
}

// Puts byte 255, the highest value a shift can meet, at the end of one text and doubled at the
// start of the other. Both must come back unchanged, and the check and the content lookup must
// still work on them.
TEST(LockedFile, HintAndFileNameWithByte255Survive) {
    LockInputs in = Inputs();
    in.hint = "caf\xff";
    in.fileName = "\xff\xffname.txt";
    const auto bag = Read(Compose(Build(std::move(in))));
    ASSERT_TRUE(bag);
    EXPECT_EQ(ReadStoredText(*bag, kHintEntry), "caf\xff");
    EXPECT_EQ(ReadStoredText(*bag, kFileNameEntry), "\xff\xffname.txt");
    EXPECT_TRUE(DescriptionCheckPasses(*bag));
    EXPECT_TRUE(LocateContent(*bag));
}

// The head, description and BeginPos as the layout has them, written here
// without the writer so that forged descriptions can be wrapped too.
Bytes Record(const Bytes& description, uint64_t beginPos) {
    // Type tag, a second fixed byte, then the number of dimensions as a 16-bit value. The
    // description's size and a lower bound of 0 follow, which makes a head of 12 bytes.
    Bytes out = {0x11, 0x20, 1, 0};
    const auto u32 = [&](uint64_t v) {
        // Writes the low 32 bits, lowest byte first; anything above them is dropped.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    u32(description.size());
    u32(0);
    out.insert(out.end(), description.begin(), description.end());
    u32(beginPos);
    return out;
}

// The size a lock checks before reading the file is the one it then writes,
// also where the size text gains a digit.
TEST(LockedFile, DescriptionBytesIsTheBuiltSizeWithoutTheContent) {
    for (const bool enciphered : {false, true}) {
        // The pairs 9 and 10, and 99 and 100, sit on either side of a new digit in the size text;
        // 0 covers empty content.
        for (const size_t n : {0u, 1u, 9u, 10u, 99u, 100u, 12345u}) {
            LockInputs in = Inputs(enciphered);
            in.content = Bytes(n, 'c');
            const size_t built = Build(in).SerializedSize();
            // Leaves content whose length disagrees with n, so the result can match only if the
            // size is taken from the second argument.
            in.content = Bytes(3, 'x');  // ignored
            EXPECT_EQ(DescriptionBytes(in, n), std::optional<uint64_t>(built)) << n;
        }
    }
    // Past what memory holds: the content's bytes and one more digit of its size.
    const auto short2g = DescriptionBytes(Inputs(), 999999999);
    const auto over2g = DescriptionBytes(Inputs(), 2000000000);
    ASSERT_TRUE(short2g && over2g);
    // The content grows by 1000000001 bytes and the size text from 9 to 10 digits. That text is
    // stored once as a value and once as an entry name, hence 2 more, 1000000003 in all.
    EXPECT_EQ(*over2g - *short2g, 2000000000u - 999999999u + 2);  // the size text twice, scrambled and named
    LockInputs badIcon = Inputs();
    // A 3 x 2 icon needs 24 bytes, but only 16 are there.
    badIcon.icon.width = 3;
    EXPECT_FALSE(DescriptionBytes(badIcon, 10));
}

TEST(LockedFile, MalformedIconsAreRefusedByWriterAndReader) {
    using F = Picture::Format;
    // The first icon has no bytes, which matches the wrapped product, so the check must not
    // multiply in 64 bits unguarded. The second has the right byte count and is refused for its
    // width alone; the third is one byte short of 16.
    const Picture forged[] = {
        {F::Bgra32, 1u << 31, 1u << 31, {}},  // 4 * w * h wraps to 0
        {F::Bgra32, 257, 1, Bytes(257 * 4)},
        {F::Bgra32, 2, 2, Bytes(15)},
    };
    const Bytes stub = Stub();
    for (const Picture& icon : forged) {
        LockInputs in = Inputs();
        in.icon = icon;
        EXPECT_FALSE(BuildDescription(std::move(in))) << icon.width;

        LockedFileDescription bag = Build();
        // Swaps the icon in after a valid build, since BuildDescription would refuse it and the
        // composer's own check would never be reached.
        bag.Write(EntryName(kFileIconEntry), icon);
        EXPECT_FALSE(ComposeLockedFile(stub, bag)) << icon.width;

        // Wraps the description by hand because the composer refuses it. The stub loses its last
        // byte, so the record starts at offset 2999 and BeginPos is 3000.
        Bytes file(stub.begin(), stub.end() - 1);
        const Bytes record = Record(bag.Serialize(), stub.size());
        file.insert(file.end(), record.begin(), record.end());
        EXPECT_FALSE(Read(file)) << icon.width;
    }
}

// The writer's limit is a function of the sizes, so both sides of 2 GB are
// tested without making such a file in memory.
TEST(LockedFile, LengthLimitIsTheReadersLimit) {
    const uint64_t s = 3000;
    // Solves S + 15 + N = limit for N, so one more byte on either side goes over.
    const uint64_t n = kMaxLockedFileBytes - 15 - s;
    EXPECT_EQ(LockedFileLength(s, n), kMaxLockedFileBytes);
    EXPECT_TRUE(LockedFileFits(s, n));
    EXPECT_FALSE(LockedFileFits(s, n + 1));
    EXPECT_FALSE(LockedFileFits(s + 1, n));
    EXPECT_FALSE(LockedFileFits(0, 10));  // no stub byte for the record to start on
    // Both of these sums wrap in 64 bits: UINT64_MAX + 1 + 15 comes out as 15, and 1 + (UINT64_MAX
    // - 1) + 15 as 14. A plain comparison of the sum would let them through.
    EXPECT_FALSE(LockedFileFits(UINT64_MAX, 1));
    EXPECT_FALSE(LockedFileFits(1, UINT64_MAX - 1));

    const Bytes stub = Stub();
    const LockedFileDescription bag = Build();
    EXPECT_EQ(Compose(bag, stub).size(), LockedFileLength(stub.size(), bag.SerializedSize()));
}

// The worked example FORMAT.md gives readers written from it, under the
// default build settings: the order of the joined parts, the digest text's
// case and the shifts all show in these values.
TEST(LockedFile, FormatDocumentExampleHolds) {
    if (settings::kNameShift != 37 || settings::kSizeNameShift != 91 || settings::kDefaultShift != 13)
        GTEST_SKIP() << "the example uses the default shifts";
    const std::string p = PasswordDigest("secret");
    EXPECT_EQ(p, "5EBE2294ECD0E0F08EAB7690D2A6EE69");
    EXPECT_EQ(ContentEntryName(p, "No hint!", "a.txt", "5"), "WgVf[g[ZZX^VkiZ\\]Z]ZhZVZVi]k^]Ug");
    EXPECT_EQ(ContentKey("secret", "No hint!", "a.txt"), "VW^]W[Z\\k[jXVV[[W[Xg^VfXk^ZZZUki");
    // The character '5' is 0x35, and adding the shift of 91 gives 0x90.
    EXPECT_EQ(SizeEntryName("5"), "\x90");
    // Scrambling reverses the text and adds the shift to each byte: the name's final 'e', 0x65,
    // comes first as 0x65 + 37 = 0x8A, and its leading 's', 0x73, ends up last as 0x98.
    EXPECT_EQ(EntryName(kFileSizeEntry), "\x8A\x9F\x8E\x78\x8A\x91\x8E\x6B\x98");
    // A shift of 0 stands for the default one: 'x' is 0x78, and 0x78 + 13 = 0x85.
    EXPECT_EQ(ScrambleText("x", 0), "\x85");
}

// Overwrites four bytes in place, lowest first, without changing the file's length. The caller
// must keep at + 4 within the file.
void PutU32(Bytes& file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(LockedFile, TruncatedOrForgedFilesFailCleanly) {
    const Bytes stub = Stub();
    const Bytes good = Compose(Build(), stub);
    const size_t stubLength = stub.size(), fileLength = good.size();
    // Tries every proper prefix, from no bytes at all to one byte short.
    for (size_t n = 0; n < fileLength; ++n) EXPECT_FALSE(Read(Bytes(good.begin(), good.begin() + n))) << n;

    // Each case breaks one field of a valid file, where s is the stub's length and end the file's.
    // The offsets follow from the record starting at s - 1: tag at s - 1, dimensions at s + 1, N
    // at s + 3, lower bound at s + 7, description at s + 11. The correct N is end - s - 15, so "N
    // one short" writes end - s - 16.
    const struct {
        const char* what;
        void (*forge)(Bytes& file, size_t s, size_t end);
    } cases[] = {
        {"BeginPos 0", [](Bytes& f, size_t, size_t e) { PutU32(f, e - 4, 0); }},
        {"BeginPos past the end", [](Bytes& f, size_t, size_t e) { PutU32(f, e - 4, 0xFFFFFFFF); }},
        {"BeginPos one early",
         [](Bytes& f, size_t s, size_t e) { PutU32(f, e - 4, static_cast<uint32_t>(s - 1)); }},
        {"wrong type tag", [](Bytes& f, size_t s, size_t) { f[s - 1] = 0x12; }},
        {"two dimensions", [](Bytes& f, size_t s, size_t) { f[s + 1] = 2; }},
        {"lower bound 1", [](Bytes& f, size_t s, size_t) { f[s + 7] = 1; }},
        {"N too large", [](Bytes& f, size_t s, size_t e) { PutU32(f, s + 3, static_cast<uint32_t>(e)); }},
        {"N one short",
         [](Bytes& f, size_t s, size_t e) { PutU32(f, s + 3, static_cast<uint32_t>(e - s - 16)); }},
        {"N huge", [](Bytes& f, size_t s, size_t) { PutU32(f, s + 3, 0xFFFFFFF0); }},
        {"bag magic", [](Bytes& f, size_t s, size_t) { f[s + 11] ^= 1; }},
    };
    for (const auto& c : cases) {
        // Starts from the good file each time, so the faults do not add up.
        Bytes forged = good;
        c.forge(forged, stubLength, fileLength);
        std::string why;
        EXPECT_FALSE(ReadDescription(forged.data(), forged.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    EXPECT_FALSE(Read(stub));  // a stub on its own
    // Shows that the file the cases start from is readable, so their failures come from the forged
    // bytes.
    EXPECT_TRUE(Read(good));
}

// Gives each test a directory of its own under the system's temporary one, with a random number in
// its name so that parallel runs do not meet, and removes it with its contents afterwards.
class LockedFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("locked_file_test_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static Bytes Get(const fs::path& path) {
        // Binary mode keeps line-end bytes as they are; a file that cannot be opened gives an
        // empty result.
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path dir_;
};

TEST_F(LockedFileOnDisk, WritesTheComposedBytesAndReadsThemBack) {
    const LockedFileDescription bag = Build();
    const fs::path target = dir_ / "report.txt.exe";
    std::string why;
    ASSERT_TRUE(WriteLockedFile(target, Stub(), bag, &why)) << why;
    EXPECT_EQ(Get(target), Compose(bag));
    const auto back = ReadDescriptionFile(target, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_TRUE(DescriptionCheckPasses(*back));

    // Never over an existing file.
    EXPECT_FALSE(WriteLockedFile(target, Stub(), Build(Inputs(true)), &why));
    EXPECT_EQ(Get(target), Compose(bag));

    // A truncated copy on disk fails cleanly, as does a missing file.
    const Bytes whole = Get(target);
    {
        // The inner scope closes the stream, so the bytes are on disk before the file is read.
        std::ofstream out(dir_ / "cut.exe", std::ios::binary);
        out.write(reinterpret_cast<const char*>(whole.data()),
                  static_cast<std::streamsize>(whole.size() - 1));
    }
    EXPECT_FALSE(ReadDescriptionFile(dir_ / "cut.exe"));
    EXPECT_FALSE(ReadDescriptionFile(dir_ / "missing.exe"));
}

// A stub of zeros left sparse on disk puts the record at 2 GB without writing
// 2 GB: the reader accepts the longest file the writer may make and refuses
// one byte more.
TEST_F(LockedFileOnDisk, ReaderAcceptsExactlyTheLengthsTheWriterMayMake) {
    // Serialised once, so that both lengths are worked out from the same description.
    const Bytes description = Build().Serialize();
    for (const uint64_t length : {kMaxLockedFileBytes, kMaxLockedFileBytes + 1}) {
        const uint64_t s = length - 15 - description.size();
        ASSERT_EQ(LockedFileLength(s, description.size()), length);
        const fs::path path = dir_ / "large.exe";
        { std::ofstream create(path, std::ios::binary); }
        // The file ends one byte before the stub's length, where the record starts. Appending its
        // N + 16 bytes gives S + 15 + N, the wanted length.
        fs::resize_file(path, s - 1);
        {
            std::ofstream out(path, std::ios::binary | std::ios::app);
            const Bytes record = Record(description, s);
            out.write(reinterpret_cast<const char*>(record.data()),
                      static_cast<std::streamsize>(record.size()));
        }
        ASSERT_EQ(fs::file_size(path), length);
        // Ties the reader to the writer's rule, and the next check ties that rule to the limit
        // itself, so the two cannot drift together unnoticed.
        EXPECT_EQ(ReadDescriptionFile(path).has_value(), LockedFileFits(s, description.size())) << length;
        EXPECT_EQ(LockedFileFits(s, description.size()), length == kMaxLockedFileBytes);
        fs::remove(path);
    }
}

}  // namespace
}  // namespace lockcore
