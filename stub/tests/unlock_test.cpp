/*
 * Composes locked files in memory from a recipe, opens them through OpenLock and checks the load
 * status, the password answer and the recovered bytes. The damage tests mostly alter one entry of
 * a description and compose it again, so the container stays readable and the check under test is
 * what answers. Recovery needs a Loaded result first, as it takes the content by the entry name
 * found at load.
 */
#include "stub/unlock.h"

#include <gtest/gtest.h>

#include "lockcore/derive.h"
#include "lockcore/locked_file.h"
#include "stub/tests/locked_file_fixture.h"

namespace latchkin {
namespace {

using namespace testing;

// Tests pass temporaries here, so the result must own what it holds: the file bytes are gone once
// the calling statement ends.
OpenedLock Open(const Bytes& file) {
    return OpenLock(file.data(), file.size());
}

TEST(OpenLock, ReadsWhatTheWindowShowsAndTheRestoreNeeds) {
    for (const bool enciphered : {false, true}) {
        LockRecipe recipe;
        recipe.enciphered = enciphered;
        const OpenedLock lock = Open(Lock(recipe));
        ASSERT_EQ(lock.status, LoadStatus::Loaded) << enciphered;
        EXPECT_EQ(lock.info.enciphered, enciphered);
        EXPECT_EQ(lock.info.hint, recipe.hint);
        EXPECT_EQ(lock.info.fileName, recipe.fileName);
        EXPECT_EQ(lock.info.icon, recipe.icon);
        // RecoverContent takes the bytes by this name, so it must agree with the returned
        // description.
        EXPECT_EQ(lock.info.contentEntryName, lockcore::LocateContent(*lock.description)->entryName);
    }
}

TEST(OpenLock, AnEmptyHintReadsAsNoHint) {
    LockRecipe recipe;
    recipe.hint.clear();
    // The text matters beyond display: RecoverContent passes info.hint to ContentKey.
    EXPECT_EQ(Open(Lock(recipe)).info.hint, "No hint!");
}

TEST(OpenLock, SomethingThatIsNoLockedFileIsNotLocked) {
    const Bytes locked = Lock(LockRecipe{});
    const Bytes truncated(locked.begin(), locked.end() - 1);
    Bytes lengthOff = locked;
    lengthOff[lengthOff.size() - 4] ^= 1;  // BeginPos no longer points at the record
    // Bytes{} may give a null pointer with size zero, which must also come back as a status.
    for (const Bytes& file : {FakeStub(), Bytes{}, Bytes{0x11, 0x20}, truncated, lengthOff})
        EXPECT_EQ(Open(file).status, LoadStatus::NotLocked) << file.size();
}

TEST(OpenLock, AChangedDescriptionIsTampered) {
    const lockcore::LockedFileDescription description = Describe(LockRecipe{});
    const struct {
        const char* entry;
        std::string value;
    } edits[] = {
        {lockcore::kHintEntry, "a better hint"},
        {lockcore::kFileNameEntry, "report.exe"},
        {lockcore::kFileSizeEntry, "7"},
        {lockcore::kPasswordEntry, lockcore::PasswordDigest("another password")},
    };
    // Each edit changes one entry and leaves the rest, so the description still reads but its
    // entries no longer agree.
    for (const auto& edit : edits)
        EXPECT_EQ(Open(Compose(WithText(description, edit.entry, edit.value))).status, LoadStatus::Tampered)
            << edit.entry;
}

TEST(OpenLock, AMissingContentEntryIsNotLocked) {
    lockcore::LockedFileDescription description = Describe(LockRecipe{});
    const std::string contentName = lockcore::LocateContent(description)->entryName;
    // A value equal to its default is left out, so this removes the entry. The description check
    // still passes; LocateContent then finds nothing.
    description.Write(contentName, lockcore::BagValue(std::string()), lockcore::BagValue(std::string()));
    EXPECT_EQ(Open(Compose(description)).status, LoadStatus::NotLocked);
}

TEST(PasswordAccepted, OnlyTheExactPasswordText) {
    LockRecipe recipe;
    recipe.password = "Open Sesame";
    const LockInfo info = Open(Lock(recipe)).info;
    EXPECT_TRUE(PasswordAccepted(info, "Open Sesame"));
    // Besides case, a trailing space and empty text, this tries xxxxx, the check value OpenLock
    // falls back to without a password entry.
    for (const char* wrong : {"open sesame", "Open Sesame ", "", "xxxxx"})
        EXPECT_FALSE(PasswordAccepted(info, wrong)) << wrong;
}

TEST(PasswordAccepted, NothingOpensADescriptionWithoutAPasswordEntry) {
    // An empty password digest is the one value the writer leaves out, and
    // the size entry then agrees with it, so the description check passes.
    lockcore::LockInputs in;
    in.hint = "h";
    in.fileName = "a.txt";
    in.content = {1, 2, 3};
    const auto description = lockcore::BuildDescription(std::move(in));
    ASSERT_TRUE(description);
    ASSERT_FALSE(description->Has(lockcore::EntryName(lockcore::kPasswordEntry)));
    const OpenedLock lock = Open(Compose(*description));
    ASSERT_EQ(lock.status, LoadStatus::Loaded);
    for (const char* attempt : {"", "xxxxx", "open sesame"})
        EXPECT_FALSE(PasswordAccepted(lock.info, attempt));
}

TEST(RecoverContent, GivesTheOriginalBytesStoredOrEnciphered) {
    Bytes content(70000);
    // Gives 0, 0, 0, 1, 2, 3, 4 for i from 0 to 6. With a 32-bit size_t the square wraps near the
    // end, which is well defined.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>((i * i) >> 3);
    for (const bool enciphered : {false, true}) {
        LockRecipe recipe;
        recipe.content = content;
        recipe.enciphered = enciphered;
        OpenedLock lock = Open(Lock(recipe));
        ASSERT_EQ(lock.status, LoadStatus::Loaded);
        lockcore::Work work;
        // Moves the bytes out of the description, so it works once per opened lock. Stored content
        // returns before the password is used.
        const RecoveredContent recovered =
            RecoverContent(*lock.description, lock.info, recipe.password, work);
        ASSERT_TRUE(recovered.ok) << recovered.error;
        EXPECT_EQ(recovered.bytes, content) << enciphered;
    }
}

TEST(RecoverContent, ADamagedCipherImageFailsWithItsReason) {
    LockRecipe recipe;
    recipe.enciphered = true;
    lockcore::LockedFileDescription description = Describe(recipe);
    const std::string contentName = lockcore::LocateContent(description)->entryName;
    Bytes image = *description.FindBytes(contentName);
    image[image.size() / 2] ^= 0x40;  // the description check does not cover the content
    description.Write(contentName, image);
    OpenedLock lock = Open(Compose(description));
    ASSERT_EQ(lock.status, LoadStatus::Loaded);
    lockcore::Work work;
    // The password is right, so the failure comes from the flipped bit; no partly decoded bytes
    // may be handed out.
    const RecoveredContent recovered = RecoverContent(*lock.description, lock.info, recipe.password, work);
    EXPECT_FALSE(recovered.ok);
    EXPECT_TRUE(recovered.bytes.empty());
    EXPECT_FALSE(recovered.error.empty());
}

}  // namespace
}  // namespace latchkin
