// The strong lock's layout without the platform: a stand-in AEAD whose tag
// covers the nonce, the bound fields and the bytes, so that order, marker,
// length and binding mistakes of the layout show here, natively.
#include "lockcore/strong.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>

#include "lockcore/locked_file.h"
#include "lockcore/md5.h"
#include "lockcore/tests/thread_parallel.h"

namespace lockcore {
namespace {

class StandInAead : public StrongAead {
public:
    // Twins share the count of them and of the uses of one AEAD by two threads at once.
    std::unique_ptr<StrongAead> Twin() override {
        if (!twins_) return nullptr;
        ++*twins_;
        return std::make_unique<StandInAead>(twins_, overlaps_);
    }
    StandInAead() = default;
    StandInAead(std::atomic<int>* twins, std::atomic<int>* overlaps) : twins_(twins), overlaps_(overlaps) {}

protected:
    bool Run(bool seal, const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data,
             size_t bytes, uint8_t* tag) override {
        if (busy_++ != 0 && overlaps_) ++*overlaps_;
        const bool ok = Apply(seal, nonce, aad, aadBytes, data, bytes, tag);
        --busy_;
        return ok;
    }

private:
    static bool Apply(bool seal, const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data,
                      size_t bytes, uint8_t* tag) {
        // The "tag" is an MD5 over everything it must bind; the "cipher" an XOR.
        if (!seal) Xor(nonce, data, bytes);
        Md5 md5;
        md5.Update(nonce, kStrongNonceBytes);
        if (aadBytes) md5.Update(aad, aadBytes);
        if (bytes) md5.Update(data, bytes);
        uint8_t digest[16];
        md5.Final(digest);
        if (seal) {
            std::memcpy(tag, digest, 16);
            Xor(nonce, data, bytes);
            return true;
        }
        return std::memcmp(tag, digest, 16) == 0;
    }
    static void Xor(const uint8_t* nonce, uint8_t* data, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) data[i] ^= static_cast<uint8_t>(nonce[11] + 0x5A);
    }

    std::atomic<int>* twins_ = nullptr;
    std::atomic<int>* overlaps_ = nullptr;
    std::atomic<int> busy_{0};
};

StrongHead Head(uint64_t formBytes, uint32_t chunkBytes = 16) {
    StrongHead head;
    head.iterations = kStrongMinIterations;
    head.chunkBytes = chunkBytes;
    head.formBytes = formBytes;
    head.name = "a.txt";
    head.hint = "No hint!";
    for (uint8_t i = 0; i < 16; ++i) head.salt[i] = i;
    return head;
}

std::vector<uint8_t> Form(size_t n) {
    std::vector<uint8_t> form(n);
    std::iota(form.begin(), form.end(), uint8_t{1});
    return form;
}

TEST(StrongLayout, SealsAndOpensEveryChunkCountAndBoundary) {
    // Bytes of the form around the chunk size: one chunk short, exact, one over.
    for (const size_t n :
         {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{32}, size_t{33}, size_t{100}}) {
        StrongHead head = Head(n);
        StandInAead aead;
        Work work;
        ASSERT_TRUE(SealKeyCheck(head, aead));
        const std::vector<uint8_t> form = Form(n);
        std::optional<std::vector<uint8_t>> data = SealStrongData(head, form, aead, work);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->size(), n + ((n + 15) / 16) * kStrongTagBytes) << n;

        const std::vector<uint8_t> bytes = ComposeStrongHead(head);
        StrongHead read;
        ASSERT_TRUE(ParseStrongHead(bytes.data(), bytes.size(), read));
        EXPECT_EQ(read.bound, head.bound);
        EXPECT_TRUE(KeyCheckPasses(read, aead));
        EXPECT_EQ(OpenStrongData(read, *data, aead, work), StrongOpen::Ok) << n;
        EXPECT_EQ(*data, form) << n;
    }
}

// Chunks sealed and opened on parts at once, each part with its own twin of
// the AEAD, give the bytes and refusals they give in turn.
TEST(StrongLayout, ChunksOnPartsAtOnceAreSealedAndOpenedAsInTurn) {
    for (const size_t n : {size_t{1}, size_t{16}, size_t{17}, size_t{100}, size_t{1000}}) {
        for (const unsigned width : {2u, 3u, kMaxParts + 4}) {
            SCOPED_TRACE(::testing::Message() << n << " bytes, " << width << " parts");
            StrongHead head = Head(n);
            std::atomic<int> twins{0}, overlaps{0};
            StandInAead aead(&twins, &overlaps);
            testing::ThreadParallel parallel(width);
            Work work;
            ASSERT_TRUE(SealKeyCheck(head, aead));
            const std::vector<uint8_t> form = Form(n);
            const auto inTurn = SealStrongData(head, form, aead, work);
            const auto atOnce = SealStrongData(head, form, aead, work, &parallel);
            ASSERT_TRUE(inTurn && atOnce);
            EXPECT_EQ(*atOnce, *inTurn);
            const uint64_t chunks = head.ChunkCount();
            EXPECT_EQ(parallel.runs, chunks > 1 ? 1 : 0);
            parallel.runs = 0;
            EXPECT_EQ(
                twins,
                std::min<int>(static_cast<int>(chunks), static_cast<int>(std::min(width, kMaxParts))) - 1);

            // Sealed where it lies, in room kept for the tags: the same bytes, not moved.
            std::vector<uint8_t> inPlace = form;
            inPlace.reserve(n + StrongTagRoom(n, head.chunkBytes));
            const uint8_t* const where = inPlace.data();
            ASSERT_TRUE(SealStrongForm(head, inPlace, aead, work, &parallel));
            EXPECT_EQ(inPlace, *inTurn);
            EXPECT_EQ(inPlace.data(), where);

            std::vector<uint8_t> opened = *atOnce;
            EXPECT_EQ(OpenStrongData(head, opened, aead, work, &parallel), StrongOpen::Ok);
            EXPECT_EQ(opened, form);
            // Any chunk changed, or its tag, fails however the chunks are shared out.
            for (uint64_t i = 0; i < chunks; ++i) {
                size_t bytes = 0;
                const size_t at = head.ChunkAt(i, bytes);
                for (const size_t offset : {size_t{0}, bytes}) {
                    std::vector<uint8_t> changed = *atOnce;
                    changed[at + offset] ^= 0x01;
                    EXPECT_EQ(OpenStrongData(head, changed, aead, work, &parallel), StrongOpen::Tampered)
                        << i;
                    EXPECT_TRUE(changed.empty());
                }
            }
            EXPECT_EQ(overlaps, 0) << "an AEAD was used by two parts at once";
        }
    }
}

// A job whose window closes stops its parts and says so; an AEAD without
// twins works in turn.
TEST(StrongLayout, PartsStopWhenTheWorkEndsAndWithoutTwinsTheChunksGoInTurn) {
    class Closing : public suite::WorkHost {
    public:
        bool PumpEvents() override { return false; }
    } closing;
    StrongHead head = Head(1000);
    std::atomic<int> twins{0};
    StandInAead aead(&twins, nullptr);
    testing::ThreadParallel parallel(4);
    Work work;
    ASSERT_TRUE(SealKeyCheck(head, aead));
    std::vector<uint8_t> data = *SealStrongData(head, Form(1000), aead, work, &parallel);
    Work closed(&closing);
    EXPECT_EQ(OpenStrongChunks(head, data, aead, closed, &parallel), StrongOpen::Stopped);

    StandInAead single;
    testing::ThreadParallel unused(4);
    std::vector<uint8_t> sealed = *SealStrongData(head, Form(1000), single, work, &unused);
    EXPECT_EQ(unused.runs, 0);
    EXPECT_EQ(OpenStrongData(head, sealed, single, work, &unused), StrongOpen::Ok);
    EXPECT_EQ(sealed, Form(1000));
}

TEST(StrongLayout, TheLastChunkIsMarkedAndTheIndexCounts) {
    StrongHead head = Head(40);
    uint8_t nonce[kStrongNonceBytes];
    StrongNonce(head, 2, true, nonce);
    EXPECT_EQ(nonce[8], 0x80);
    EXPECT_EQ(nonce[11], 2);
    StrongNonce(head, 0x010203, false, nonce);
    EXPECT_EQ(std::vector<uint8_t>(nonce + 8, nonce + 12), (std::vector<uint8_t>{0, 1, 2, 3}));

    // Dropping the last chunk and the form's length leaves an unmarked last chunk.
    StandInAead aead;
    Work work;
    SealKeyCheck(head, aead);
    std::vector<uint8_t> data = *SealStrongData(head, Form(40), aead, work);
    data.resize(2 * (16 + kStrongTagBytes));
    head.formBytes = 32;
    head.bound = ComposeStrongHead(head);
    head.bound.resize(head.bound.size() - kStrongCheckBytes - 16);
    EXPECT_EQ(OpenStrongData(head, data, aead, work), StrongOpen::Tampered);
    EXPECT_TRUE(data.empty());
}

TEST(StrongLayout, AHeadOutsideItsBoundsIsRefused) {
    const struct {
        const char* what;
        void (*change)(StrongHead&);
        bool accepted;
    } cases[] = {
        {"lowest count", [](StrongHead& h) { h.iterations = kStrongMinIterations; }, true},
        {"highest count", [](StrongHead& h) { h.iterations = kStrongMaxIterations; }, true},
        {"count below", [](StrongHead& h) { h.iterations = kStrongMinIterations - 1; }, false},
        {"count above", [](StrongHead& h) { h.iterations = kStrongMaxIterations + 1; }, false},
        {"chunk below", [](StrongHead& h) { h.chunkBytes = kStrongMinChunkBytes - 1; }, false},
        {"chunk above", [](StrongHead& h) { h.chunkBytes = kStrongMaxChunkBytes + 1; }, false},
        {"form above 2 GB", [](StrongHead& h) { h.formBytes = uint64_t{1} << 31; }, false},
        {"no name", [](StrongHead& h) { h.name.clear(); }, false},
        {"empty hint", [](StrongHead& h) { h.hint.clear(); }, true},
    };
    for (const auto& c : cases) {
        StrongHead head = Head(20);
        c.change(head);
        const std::vector<uint8_t> bytes = ComposeStrongHead(head);
        StrongHead read;
        EXPECT_EQ(ParseStrongHead(bytes.data(), bytes.size(), read), c.accepted) << c.what;
    }
    // Every shorter head, and any changed byte, fails its length or digest.
    const std::vector<uint8_t> bytes = ComposeStrongHead(Head(20));
    StrongHead read;
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(ParseStrongHead(bytes.data(), n, read)) << n;
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> changed = bytes;
        changed[i] ^= 0x10;
        EXPECT_FALSE(ParseStrongHead(changed.data(), changed.size(), read)) << i;
    }
}

TEST(StrongLayout, TheDescriptionIsFoundOnlyWhenItsDataFitsItsHead) {
    StrongHead head = Head(20);
    StandInAead aead;
    Work work;
    SealKeyCheck(head, aead);
    std::vector<uint8_t> data = *SealStrongData(head, Form(20), aead, work);
    StrongLocated located;
    EXPECT_TRUE(LocateStrong(BuildStrongDescription(head, data, {}), located));
    EXPECT_EQ(located.head.name, "a.txt");
    data.push_back(0);
    EXPECT_FALSE(LocateStrong(BuildStrongDescription(head, data, {}), located));
    LockedFileDescription other = BuildStrongDescription(head, {}, {});
    other.Write(kEncipheredEntry, int16_t{1});
    EXPECT_FALSE(LocateStrong(other, located));
}

// The writer's entries, in its order, and nothing else: a reader refuses
// what no lock makes instead of reading around it.
TEST(StrongLayout, OnlyTheWritersEntriesInItsOrderAreRead) {
    StrongHead head = Head(20);
    StandInAead aead;
    Work work;
    SealKeyCheck(head, aead);
    const std::vector<uint8_t> data = *SealStrongData(head, Form(20), aead, work);
    Picture icon;
    icon.format = Picture::Format::Bgra32;
    icon.width = icon.height = 1;
    icon.bytes = {1, 2, 3, 255};
    const LockedFileDescription written = BuildStrongDescription(head, data, icon);
    const auto reordered = [&written](std::vector<size_t> order) {
        LockedFileDescription description;
        for (size_t i : order) description.Write(written.entries()[i].name, written.entries()[i].value);
        return description;
    };
    const struct {
        const char* what;
        LockedFileDescription description;
        bool found;
    } cases[] = {
        {"as written, with an icon", written, true},
        {"as written, without an icon", BuildStrongDescription(head, data, {}), true},
        {"icon before the data", reordered({0, 1, 3, 2}), false},
        {"head after the data", reordered({0, 2, 1, 3}), false},
        {"marker last", reordered({1, 2, 3, 0}), false},
        {"an extra text",
         [&] {
             LockedFileDescription d = written;
             d.Write(kHintEntry, std::string("planted"));
             return d;
         }(),
         false},
        {"an extra entry before the icon",
         [&] {
             LockedFileDescription d = BuildStrongDescription(head, data, {});
             d.Write("sStrongMore", std::vector<uint8_t>{1});
             d.Write(EntryName(kFileIconEntry), icon);
             return d;
         }(),
         false},
    };
    for (const auto& c : cases) {
        StrongLocated located;
        EXPECT_EQ(LocateStrong(c.description, located), c.found) << c.what;
    }
}

// The key check proves the key only when it opens to 16 zero bytes; chunk 0
// proves the rest of the head, which the key check does not bind.
TEST(StrongLayout, TheKeyCheckAndTheFirstChunkEachProveTheirPart) {
    StrongHead head = Head(40);
    StandInAead aead;
    Work work;
    ASSERT_TRUE(SealKeyCheck(head, aead));
    const std::vector<uint8_t> data = *SealStrongData(head, Form(40), aead, work);
    EXPECT_TRUE(KeyCheckPasses(head, aead));
    EXPECT_TRUE(FirstChunkOpens(head, data, aead));
    std::vector<uint8_t> unchanged = data;
    EXPECT_EQ(OpenStrongData(head, unchanged, aead, work), StrongOpen::Ok);  // the copy left it sealed

    // A key check sealed over other bytes opens, but proves nothing.
    StrongHead other = head;
    uint8_t nonce[kStrongNonceBytes];
    StrongNonce(other, kStrongCheckIndex, false, nonce);
    std::memset(other.keyCheck, 0, 16);
    other.keyCheck[5] = 1;
    ASSERT_TRUE(aead.Seal(nonce, nullptr, 0, other.keyCheck, 16, other.keyCheck + 16));
    EXPECT_FALSE(KeyCheckPasses(other, aead));

    // A name or length forged with the head's digest made anew keeps its key
    // check, which binds neither; chunk 0 fails.
    const struct {
        const char* what;
        void (*change)(StrongHead&);
    } forged[] = {
        {"name", [](StrongHead& h) { h.name = "b.exe"; }},
        {"hint", [](StrongHead& h) { h.hint = "Password: 1234"; }},
        {"chunk size", [](StrongHead& h) { h.chunkBytes = 20; }},
    };
    for (const auto& f : forged) {
        StrongHead changed = head;
        f.change(changed);
        const std::vector<uint8_t> bytes = ComposeStrongHead(changed);
        StrongHead read;
        ASSERT_TRUE(ParseStrongHead(bytes.data(), bytes.size(), read)) << f.what;
        EXPECT_TRUE(KeyCheckPasses(read, aead)) << f.what;
        EXPECT_FALSE(FirstChunkOpens(read, data, aead)) << f.what;
    }
    std::vector<uint8_t> cut = data;
    cut.pop_back();
    EXPECT_FALSE(FirstChunkOpens(head, cut, aead));
}

// The head is found where it lies in the whole file, before the rest is
// read: as the full reading finds it, and not at all where that would refuse
// the head itself (its digest) or the file holds no strong head.
TEST(StrongLayout, TheHeadIsPeekedAsTheFullReadingFindsIt) {
    StrongHead head = Head(20);
    StandInAead aead;
    Work work;
    SealKeyCheck(head, aead);
    const std::vector<uint8_t> stub = {'M', 'Z', 0};
    LockedFileDescription description =
        BuildStrongDescription(head, *SealStrongData(head, Form(20), aead, work), {});
    std::vector<uint8_t> file = *ComposeLockedFile(stub, description);
    StrongHead peeked;
    ASSERT_TRUE(PeekStrongHead(file.data(), file.size(), peeked));
    EXPECT_EQ(peeked.iterations, head.iterations);
    EXPECT_EQ(std::memcmp(peeked.salt, head.salt, sizeof head.salt), 0);
    EXPECT_EQ(peeked.bound, head.bound);

    std::vector<uint8_t> changed = ComposeStrongHead(head);
    changed[8] ^= 1;  // a salt byte, under the head's digest
    description.Write(kStrongHeadEntry, changed);
    file = *ComposeLockedFile(stub, description);
    EXPECT_FALSE(PeekStrongHead(file.data(), file.size(), peeked));
    description.Write(kStrongHeadEntry, std::string("text, not bytes"));
    file = *ComposeLockedFile(stub, description);
    EXPECT_FALSE(PeekStrongHead(file.data(), file.size(), peeked));
    file.pop_back();
    EXPECT_FALSE(PeekStrongHead(file.data(), file.size(), peeked));
}

}  // namespace
}  // namespace lockcore
