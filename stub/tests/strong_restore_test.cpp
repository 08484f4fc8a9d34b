// Strong locks through the stub's restore: made with the platform's own
// PBKDF2 and AES-GCM (the lowest count a reader takes, for speed), then
// changed part by part. A changed head is refused at load; a changed chunk,
// tag, order or length once the key is known; nothing is ever written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/strong_crypto.h"
#include "common/text.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "stub/restore.h"
#include "stub/tests/locked_file_fixture.h"
#include "stub/texts.h"
#include "ui_test_support.h"

namespace latchkin {
namespace {

using testing::Bytes;
using testsupport::ScratchFolder;

// The password holds letters outside ASCII, so a key matches only when Seal and the restore turn
// the same wide text into the same bytes before the derivation.
constexpr wchar_t kPassword[] = L"m\u1EADt kh\u1EA9u \u5BC6\u7801";  // "mật khẩu 密码"

// Inputs for one lock. The content starts empty and is set by the tests; the small chunk size
// makes a few hundred bytes span several chunks, so that single chunks can be changed or moved.
struct StrongRecipe {
    std::wstring password = kPassword;
    std::string name = "Th\xC6\xB0 g\xE1\xBB\xADi.txt";                     // "Thư gửi.txt" in UTF-8
    std::string hint = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";  // "пароль"
    Bytes content;
    uint32_t chunkBytes = 64;
};

// What the locker writes, by the same core and the same platform calls.
struct StrongParts {
    lockcore::StrongHead head;
    // The sealed chunks end to end, each followed at once by its tag. Tests that cut, swap or flip
    // bytes here compute their offsets from that layout.
    Bytes data;
};
// The order matters. The salt must be drawn before the key is derived from it, and the head must
// be complete before the data is sealed, because chunk 0 binds the whole head. The checks are
// EXPECT and not ASSERT because a gtest ASSERT can only stand in a function returning void.
StrongParts Seal(const StrongRecipe& recipe) {
    StrongParts parts;
    lockcore::StrongHead& head = parts.head;
    head.iterations = lockcore::kStrongMinIterations;
    head.chunkBytes = recipe.chunkBytes;
    head.name = recipe.name;
    head.hint = recipe.hint;
    EXPECT_TRUE(suite::SystemRandom(head.salt, sizeof head.salt));
    EXPECT_TRUE(suite::SystemRandom(head.prefix, sizeof head.prefix));
    const std::string password = suite::ToCodePage(recipe.password, CP_UTF8);
    uint8_t key[lockcore::kStrongKeyBytes];
    EXPECT_TRUE(suite::Pbkdf2Sha256(password.data(), password.size(), head.salt, sizeof head.salt,
                                    head.iterations, key, sizeof key));
    suite::AesGcm aead;
    EXPECT_TRUE(aead.SetKey(key));
    // HuffmanEncode works in place, so the copy keeps the recipe's content whole for the later
    // comparison with the restored file.
    Bytes form = recipe.content;
    lockcore::Work work;
    EXPECT_EQ(lockcore::HuffmanEncode(form, work), lockcore::He3Status::Ok);
    // This is the length after encoding, not the content's own. The chunk count follows from it,
    // so it has to be set before the key check and the data are sealed.
    head.formBytes = form.size();
    EXPECT_TRUE(lockcore::SealKeyCheck(head, aead));
    // A failed seal gives empty data here, and shows up in the calling test when its file does not
    // load or restore.
    parts.data = lockcore::SealStrongData(head, form, aead, work).value_or(Bytes{});
    return parts;
}

// Without headBytes the head is composed from the parts, which makes its digest anew, so a change
// to the parts carries a matching digest. Bytes passed in go into the description as they are, so
// a change made to them leaves the digest stale.
lockcore::LockedFileDescription Describe(const StrongParts& parts, Bytes headBytes = {}) {
    if (headBytes.empty()) headBytes = lockcore::ComposeStrongHead(parts.head);
    lockcore::LockedFileDescription description =
        lockcore::BuildStrongDescription(parts.head, parts.data, testing::LockRecipe::SmallIcon());
    description.Write(lockcore::kStrongHeadEntry, std::move(headBytes));
    return description;
}

// Repeatable bytes that depend on the index alone, so a failure comes back the same way on the
// next run. For i = 10: 1310 ^ 1 ^ 3 = 1308, whose low byte is 28.
Bytes Content(size_t n) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 3) ^ (i * i >> 5));
    return bytes;
}

// Stands in for the user and the desktop: it answers without showing anything and records what the
// restore did. The titles keep the order of the messages, which is how the tests tell a refusal
// before the password message from one after it.
class TestHost : public RestoreHost {
public:
    std::wstring folder;
    std::wstring templates;  // the folder's when empty
    std::vector<std::wstring> titles;
    int asked = 0;  // folder dialogs
    void ShowMessage(const std::wstring&, const wchar_t* title, UINT) override { titles.push_back(title); }
    std::wstring ChooseFolder() override {
        ++asked;
        return folder;
    }
    std::wstring Templates() override { return templates.empty() ? folder : templates; }
    // Reports success without starting anything, so the Run action can be tested without opening a
    // file.
    bool Open(const std::wstring&, std::wstring&) override { return true; }
};

class StrongRestore : public ::testing::Test {
protected:
    // Must stay declared before chosen, whose initial value is built from it; members are
    // initialized in the order of declaration.
    ScratchFolder scratch{L"latchkin-strong"};
    std::wstring chosen = scratch / L"chosen";
    TestHost host;
    void SetUp() override {
        CreateDirectoryW(chosen.c_str(), nullptr);
        host.folder = chosen;
    }
    // The locked file is written to the scratch folder itself and not to the chosen one, so
    // whatever a test finds in the chosen folder was put there by the restore or by the test.
    RestoreResult Save(const Bytes& file, const std::wstring& password = kPassword) {
        return RestoreFile(scratch.Write(L"locked.exe", file), password, RestoreAction::Save, host);
    }
};

TEST_F(StrongRestore, RestoresNamesAndHintsOfAnyScriptAndEveryChunkCount) {
    // The sizes run from a single byte to many chunks of 64. In the first hint the letter a is
    // written \x61 because a hex escape takes in all hex digits after it: \xA7a would be read as
    // one value too large for a char.
    const struct {
        const char* name;
        const char* hint;
        size_t size;
    } cases[] = {
        {"Th\xC6\xB0 g\xE1\xBB\xADi b\xE1\xBA\xA1n.txt", "Ng\xC3\xA0y sinh c\xE1\xBB\xA7\x61 m\xE1\xBA\xB9",
         1},
        {"\xE8\xA8\x88\xE7\x94\xBB \xD0\xBF\xD0\xBB\xD0\xB0\xD0\xBD.doc", "", 64 * 3},  // an empty hint
        {"\xCE\xB1\xCE\xB2\xCE\xB3 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.bin", "\xF0\x9F\x94\x91 key", 5000},
    };
    for (const auto& c : cases) {
        StrongRecipe recipe;
        recipe.name = c.name;
        recipe.hint = c.hint;
        recipe.content = Content(c.size);
        const Bytes file = testing::Compose(Describe(Seal(recipe)));
        const OpenedLock opened = OpenLock(file.data(), file.size());
        ASSERT_EQ(opened.status, LoadStatus::Loaded) << c.name;
        EXPECT_EQ(ShownText(opened.info, opened.info.hint), suite::FromCodePage(c.hint, CP_UTF8));
        const RestoreResult result = Save(file);
        ASSERT_EQ(result.outcome, RestoreOutcome::Restored) << result.error;
        EXPECT_EQ(result.path, chosen + L"\\" + suite::FromCodePage(c.name, CP_UTF8));
        EXPECT_EQ(testsupport::ReadAll(result.path), recipe.content);
        // Removed so that the next case starts with an empty folder.
        DeleteFileW(result.path.c_str());
    }
}

// Where a change shows: at load; once the key is known, by chunk 0 (which
// binds the whole head) before anything else is shown or done, or by a later
// chunk after "Password OK!"; or as a wrong password (the key itself changed,
// which no reader can tell from a wrong one).
enum class Shows { AtLoad, ByChunkZero, ByALaterChunk, AsWrongPassword, NotALockedFile };

// One way to spoil a lock and the place where it must show. Empty functions are skipped; the
// others run in the order parts, headBytes, file, each on what the step before produced.
struct Change {
    const char* what;
    Shows shows;
    // Changes the parts, or the head's bytes as stored, or the whole file.
    std::function<void(StrongParts&)> parts;
    std::function<void(Bytes&)> headBytes;
    std::function<void(Bytes&)> file;
};

// Offsets in the head's bytes (FORMAT.md, "Strong lock").
constexpr size_t kCountAt = 4, kSaltAt = 8, kPrefixAt = 24, kNameAt = 46;
constexpr size_t kTag = lockcore::kStrongTagBytes;

// Swaps two chunks together with their tags, so each tag still sits behind its own bytes and only
// the positions are wrong. Both must be full chunks inside the data, as the ranges are not
// checked.
void SwapChunks(Bytes& data, size_t chunk, size_t a, size_t b) {
    std::swap_ranges(data.begin() + static_cast<long>(a * (chunk + kTag)),
                     data.begin() + static_cast<long>((a + 1) * (chunk + kTag)),
                     data.begin() + static_cast<long>(b * (chunk + kTag)));
}

TEST_F(StrongRestore, EveryChangeIsRefusedAndNothingIsWritten) {
    StrongRecipe recipe;
    recipe.content = Content(400);  // an HE3 form of several 64-byte chunks
    const StrongParts sealed = Seal(recipe);
    const size_t chunks = static_cast<size_t>(sealed.head.ChunkCount());
    // The swap of later chunks needs chunks 1 and 2 besides chunk 0.
    ASSERT_GE(chunks, 3u);
    const size_t chunk = sealed.head.chunkBytes;
    // The last chunk holds what the full ones leave over. A form of 410 bytes in chunks of 64
    // makes 7 chunks, the last of 410 - 6 * 64 = 26 bytes.
    const size_t lastBytes = static_cast<size_t>(sealed.head.formBytes) - (chunks - 1) * chunk;
    const auto flip = [](size_t at) { return [at](Bytes& b) { b[at] ^= 0x01; }; };
    // The hint starts 2 bytes after the end of the name, counted in UTF-8 bytes. The default name
    // takes 14, so the byte changed is 46 + 14 + 2 = 62.
    const auto hintAt = [&](Bytes& b) { b[kNameAt + sealed.head.name.size() + 2] ^= 0x01; };

    // A row that edits the head's bytes leaves the old digest in place and is caught at load. A
    // row that edits the parts gets a fresh digest, so it is caught at load only when a bound or a
    // length is wrong; otherwise it is left to the key or the chunks.
    std::vector<Change> changes = {
        {"salt", Shows::AtLoad, {}, flip(kSaltAt + 3), {}},
        {"count", Shows::AtLoad, {}, flip(kCountAt + 1), {}},
        {"nonce prefix", Shows::AtLoad, {}, flip(kPrefixAt + 7), {}},
        {"name", Shows::AtLoad, {}, flip(kNameAt + 1), {}},
        {"hint", Shows::AtLoad, {}, hintAt, {}},
        {"key check", Shows::AtLoad, {}, [](Bytes& b) { b[b.size() - 40] ^= 1; }, {}},
        {"head digest", Shows::AtLoad, {}, [](Bytes& b) { b.back() ^= 1; }, {}},
        {"count below the bound", Shows::AtLoad, [](StrongParts& p) { p.head.iterations = 99999; }, {}, {}},
        {"count above the bound",
         Shows::AtLoad,
         [](StrongParts& p) { p.head.iterations = 10000001; },
         {},
         {}},
        {"chunk size out of bounds", Shows::AtLoad, [](StrongParts& p) { p.head.chunkBytes = 8; }, {}, {}},
        {"a chunk removed",
         Shows::AtLoad,
         [&](StrongParts& p) {
             // The head still states the old form length, so the data is one chunk too short for
             // it and the load can refuse without a key.
             p.data.erase(p.data.begin(), p.data.begin() + static_cast<long>(chunk + kTag));
         },
         {},
         {}},
        {"data truncated", Shows::AtLoad, [](StrongParts& p) { p.data.pop_back(); }, {}, {}},
        {"marker changed",
         Shows::AtLoad,
         {},
         {},
         [](Bytes& f) {
             // CMHFHK follows the bag's head: type, name length, "CMHFHK", value length, value.
             const std::string name = lockcore::kEncipheredEntry;
             // The value starts after the name and the 4 bytes of its length, hence name.size() +
             // 4 from the match: 10 bytes on for a name of 6 letters.
             const auto at = std::search(f.begin(), f.end(), name.begin(), name.end());
             *(at + static_cast<long>(name.size() + 4)) = 1;
         }},
        {"name, head digest made anew",
         Shows::ByChunkZero,
         [](StrongParts& p) { p.head.name[0] ^= 1; },
         {},
         {}},
        {"hint, head digest made anew",
         Shows::ByChunkZero,
         [](StrongParts& p) { p.head.hint += "!"; },
         {},
         {}},
        {"chunks swapped",
         Shows::ByChunkZero,
         [&](StrongParts& p) { SwapChunks(p.data, chunk, 0, 1); },
         {},
         {}},
        {"later chunks swapped",
         Shows::ByALaterChunk,
         [&](StrongParts& p) { SwapChunks(p.data, chunk, 1, 2); },
         {},
         {}},
        {"an extra entry",
         Shows::AtLoad,
         {},
         {},
         [](Bytes& f) {
             // Read anew, given an entry no lock writes, and put together again.
             lockcore::LockedFileDescription d = *lockcore::ReadDescription(f.data(), f.size());
             // Composing again gives a well-formed file around the extra entry, so the refusal is
             // owed to the entry and not to broken framing.
             d.Write(lockcore::kHintEntry, std::string("planted"));
             f = testing::Compose(d);
         }},
        {"last chunk removed, lengths made anew",
         Shows::ByChunkZero,
         [&](StrongParts& p) {
             p.data.resize(p.data.size() - lastBytes - kTag);
             // With the stated length lowered by the same amount, head and data agree again and
             // the load accepts them. The head is no longer the one chunk 0 was sealed with, so
             // chunk 0 fails although its own bytes are untouched.
             p.head.formBytes -= lastBytes;
         },
         {},
         {}},
        {"salt, head digest made anew",
         Shows::AsWrongPassword,
         [](StrongParts& p) { p.head.salt[0] ^= 1; },
         {},
         {}},
        {"file truncated", Shows::NotALockedFile, {}, {}, [](Bytes& f) { f.resize(f.size() - 100); }},
    };
    for (size_t i = 0; i < chunks; ++i) {
        const size_t start = i * (chunk + kTag);
        // The tag follows the chunk's real bytes, so for the short last chunk it begins at start +
        // lastBytes and not a full chunk further on.
        const size_t bytes = i + 1 == chunks ? lastBytes : chunk;
        const Shows shows = i == 0 ? Shows::ByChunkZero : Shows::ByALaterChunk;
        changes.push_back(
            {"a chunk's byte", shows, [start](StrongParts& p) { p.data[start] ^= 0x80; }, {}, {}});
        // The lambda copies start and bytes because it runs in the loop below, when both variables
        // are gone.
        changes.push_back({"a chunk's tag",
                           shows,
                           [start, bytes](StrongParts& p) { p.data[start + bytes + 5] ^= 0x01; },
                           {},
                           {}});
    }

    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each change, so that changes do not add up.
        StrongParts parts = sealed;
        if (c.parts) c.parts(parts);
        // Composed after the parts are changed and before the bytes are: this is the step that
        // gives changed parts a matching digest.
        Bytes head = lockcore::ComposeStrongHead(parts.head);
        if (c.headBytes) c.headBytes(head);
        Bytes file = testing::Compose(Describe(parts, head));
        if (c.file) c.file(file);

        const OpenedLock opened = OpenLock(file.data(), file.size());
        host.titles.clear();
        host.asked = 0;
        // Runs even when the load was already refused, so the checks after the switch also prove
        // that a bad file writes nothing through the full restore.
        const RestoreResult result = Save(file);
        switch (c.shows) {
            case Shows::AtLoad:
                EXPECT_EQ(opened.status, LoadStatus::Tampered);
                break;
            case Shows::ByChunkZero:
                EXPECT_EQ(opened.status, LoadStatus::Loaded);
                EXPECT_EQ(result.outcome, RestoreOutcome::Tampered);
                // The tampered message is the only one: no password message came before it, and no
                // folder was asked for.
                EXPECT_EQ(host.titles, std::vector<std::wstring>{texts::kTamperedTitle});
                EXPECT_EQ(host.asked, 0);
                break;
            case Shows::ByALaterChunk:
                EXPECT_EQ(opened.status, LoadStatus::Loaded);
                EXPECT_EQ(result.outcome, RestoreOutcome::Tampered);
                // Chunk 0 passed, so the password message is shown first and the refusal comes
                // second.
                EXPECT_EQ(host.titles,
                          (std::vector<std::wstring>{texts::kProgramTitle, texts::kTamperedTitle}));
                break;
            case Shows::AsWrongPassword:
                // The salt feeds the derivation, so the right password now gives another key and
                // the key check fails just as it does for a wrong password.
                EXPECT_EQ(result.outcome, RestoreOutcome::PasswordRefused);
                break;
            case Shows::NotALockedFile:
                EXPECT_EQ(opened.status, LoadStatus::NotLocked);
                break;
        }
        EXPECT_NE(result.outcome, RestoreOutcome::Restored);
        EXPECT_TRUE(testsupport::NamesIn(chosen).empty());
    }
}

// A head forged with its digest made anew keeps a key check that passes:
// the forged name must not reach the disk, not even to remove an earlier
// Run's copy of that name, and nothing is shown or asked before the refusal.
TEST_F(StrongRestore, AForgedHeadIsRefusedBeforeItsNameIsUsed) {
    StrongRecipe recipe;
    recipe.content = Content(300);
    StrongParts parts = Seal(recipe);
    // Changed after sealing. The salt and the key check stay as they were, so the password still
    // passes and only chunk 0 can give the forgery away.
    parts.head.name = "planted.txt";
    const Bytes file = testing::Compose(Describe(parts));
    const std::wstring templates = scratch / L"templates";
    CreateDirectoryW(templates.c_str(), nullptr);
    // Kept apart from the chosen folder, so that a file left by Run and one left by Save would be
    // told apart.
    host.templates = templates;
    const std::wstring earlier = templates + L"\\planted.txt";
    scratch.Write(L"templates\\planted.txt", Bytes{'m', 'i', 'n', 'e'});
    SetFileAttributesW(earlier.c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    for (const RestoreAction action : {RestoreAction::Run, RestoreAction::Save}) {
        host.titles.clear();
        const RestoreResult result = RestoreFile(scratch.Write(L"locked.exe", file), kPassword, action, host);
        EXPECT_EQ(result.outcome, RestoreOutcome::Tampered);
        EXPECT_EQ(host.titles, std::vector<std::wstring>{texts::kTamperedTitle});
        EXPECT_EQ(testsupport::ReadAll(earlier), (Bytes{'m', 'i', 'n', 'e'}));
        // The planted file is still the only one, so neither a restored file nor a temporary one
        // was left beside it.
        EXPECT_EQ(testsupport::NamesIn(templates), std::vector<std::wstring>{L"planted.txt"});
    }
    // The count is not cleared between the two actions, so this covers both.
    EXPECT_EQ(host.asked, 0);
    EXPECT_TRUE(testsupport::NamesIn(chosen).empty());
}

// The temporary name beside the target is the target's followed by "kvr"; a
// file of that name is the user's, so the restore refuses and leaves it.
TEST_F(StrongRestore, AFileOfTheTemporaryNameIsNeverReplaced) {
    StrongRecipe recipe;
    recipe.content = Content(300);
    const Bytes file = testing::Compose(Describe(Seal(recipe)));
    const std::wstring name = suite::FromCodePage(recipe.name, CP_UTF8);
    // For a target "a.txt" this would be "a.txtkvr": the letters are appended after the extension
    // and do not replace it.
    const std::wstring pending = chosen + L"\\" + name + L"kvr";
    scratch.Write(L"chosen\\" + name + L"kvr", Bytes{'k', 'e', 'e', 'p'});
    host.titles.clear();
    const RestoreResult result = Save(file);
    EXPECT_EQ(result.outcome, RestoreOutcome::Failed);
    EXPECT_NE(result.error.find(name + L"kvr"), std::wstring::npos) << result.error;
    EXPECT_EQ(testsupport::ReadAll(pending), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(testsupport::NamesIn(chosen), std::vector<std::wstring>{name + L"kvr"});

    // With that file gone the same lock restores, which shows that it alone caused the refusal.
    // The single name left also shows that the restore's own temporary file is gone.
    DeleteFileW(pending.c_str());
    ASSERT_EQ(Save(file).outcome, RestoreOutcome::Restored);
    EXPECT_EQ(testsupport::NamesIn(chosen), std::vector<std::wstring>{name});
}

TEST_F(StrongRestore, AWrongPasswordFailsAfterTheDerivationAndTheRightOneStillOpens) {
    StrongRecipe recipe;
    recipe.content = Content(1000);
    const Bytes file = testing::Compose(Describe(Seal(recipe)));
    // An empty password, the right one cut short, and one in capitals without its accents: near
    // misses are refused like any other.
    for (const wchar_t* wrong : {L"", L"m\u1EADt kh\u1EA9u", L"MAT KHAU \u5BC6\u7801"}) {
        host.titles.clear();
        EXPECT_EQ(Save(file, wrong).outcome, RestoreOutcome::PasswordRefused);
        EXPECT_EQ(host.titles, std::vector<std::wstring>{texts::kPasswordFailedTitle});
    }
    EXPECT_TRUE(testsupport::NamesIn(chosen).empty());
    // Refusals leave nothing behind that hinders a later try on the same file.
    EXPECT_EQ(Save(file).outcome, RestoreOutcome::Restored);
}

// Content of some MiB expands and is written a stretch at a time: compressed
// (HE3) and stored (HE0, from bytes that do not compress). A folder that
// cannot take the file fails with the reason and leaves nothing.
TEST_F(StrongRestore, ALargeFileIsWrittenWholeAsItExpands) {
    // 5 * 2^19 bytes, which is 2.5 MiB.
    Bytes noise(5u << 19);
    ASSERT_TRUE(suite::SystemRandom(noise.data(), noise.size()));
    for (const Bytes& content : {Content(3u << 20), noise}) {
        StrongRecipe recipe;
        recipe.content = content;
        // Chunks of 65536 bytes: 3 MiB of content in the default chunks of 64 would mean some
        // 49000 chunks if stored uncompressed, each with a tag.
        recipe.chunkBytes = 64u << 10;
        const RestoreResult result = Save(testing::Compose(Describe(Seal(recipe))));
        ASSERT_EQ(result.outcome, RestoreOutcome::Restored) << result.error;
        EXPECT_EQ(testsupport::ReadAll(result.path), content);
        EXPECT_EQ(testsupport::NamesIn(chosen).size(), 1u);
        DeleteFileW(result.path.c_str());
    }

    StrongRecipe recipe;
    recipe.content = Content(3u << 20);
    recipe.chunkBytes = 64u << 10;
    // This folder is not created, so the failure comes from the disk and not from the lock, which
    // is sound.
    host.folder = scratch / L"no such folder";
    const RestoreResult result = Save(testing::Compose(Describe(Seal(recipe))));
    EXPECT_EQ(result.outcome, RestoreOutcome::Failed);
    EXPECT_FALSE(result.error.empty());
    // Only the last title is compared, because the list still holds those of the restores above.
    EXPECT_EQ(host.titles.back(), std::wstring(texts::kErrorTitle));
    EXPECT_TRUE(testsupport::NamesIn(chosen).empty());
}

}  // namespace
}  // namespace latchkin
