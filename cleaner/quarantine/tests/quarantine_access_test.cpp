// The store's rights: the descriptor Purgex gives its folders and files,
// and which descriptors it trusts, as the platform would hand them over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_access.h"

namespace purgex::quarantine {
namespace {

using Sid = std::vector<uint8_t>;

// Builds the bytes of a Windows SID: revision 1, the number of sub-authorities, a six-byte
// authority with its high byte first, then each sub-authority with its low byte first. Only the
// last authority byte is ever set, which is enough for the values 1, 3 and 5 used here.
// WellKnown(5, {32, 544}) gives 01 02 00 00 00 00 00 05 20 00 00 00 20 02 00 00, 16 bytes.
Sid WellKnown(uint8_t authority, std::vector<uint32_t> subs) {
    Sid sid = {1, static_cast<uint8_t>(subs.size()), 0, 0, 0, 0, 0, authority};
    for (uint32_t s : subs)
        for (int i = 0; i < 4; ++i) sid.push_back(static_cast<uint8_t>(s >> (8 * i)));
    return sid;
}

const Sid kSystem = WellKnown(5, {18});
const Sid kAdministrators = WellKnown(5, {32, 544});
const Sid kUsers = WellKnown(5, {32, 545});
const Sid kEveryone = WellKnown(1, {0});
const Sid kCreatorOwner = WellKnown(3, {0});
// Differs from kSomeoneElse in the last sub-authority alone, 1000 against 1001, so a comparison
// that stopped before the end of the SID would take one account for the other.
const Sid kMe = WellKnown(5, {21, 1, 2, 3, 1000});
const Sid kSomeoneElse = WellKnown(5, {21, 1, 2, 3, 1001});

// One access entry before it is laid out as bytes. Descriptor writes the same layout for every
// type: type, flags, size, mask, then the SID.
struct Ace {
    uint8_t type;  // 0 allowed, 1 denied, 5 allowed object
    uint8_t flags;
    uint32_t mask;
    Sid who;
};

// Appends the low 16 bits, low byte first, as the descriptor's fields are stored. Anything above
// 0xFFFF is cut off, so the lists built here must stay below 64 KB.
void Put16(std::vector<uint8_t>& b, size_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A self-relative descriptor as GetFileSecurity gives it; `dacl` false for
// one without an access list.
std::vector<uint8_t> Descriptor(const Sid& owner, const std::vector<Ace>& aces, bool dacl = true) {
    std::vector<uint8_t> acl;
    for (const Ace& ace : aces) {
        acl.push_back(ace.type);
        acl.push_back(ace.flags);
        // The entry's size counts its own eight bytes of type, flags, size and mask as well as the
        // SID: 8 + 12 = 20 for SYSTEM, 8 + 16 = 24 for Administrators.
        Put16(acl, 8 + ace.who.size());
        Put32(acl, ace.mask);
        acl.insert(acl.end(), ace.who.begin(), ace.who.end());
    }
    std::vector<uint8_t> d = {1, 0};
    // 0x8000 marks the descriptor as self-relative, so that the four fields after it are offsets
    // and not pointers; 0x0004 says that an access list is present.
    Put16(d, 0x8000 | (dacl ? 0x0004 : 0));
    // The owner follows the 20-byte header at once. The two zeros after this offset stand for no
    // group and no audit list.
    Put32(d, 20);
    Put32(d, 0);
    Put32(d, 0);
    // The access list comes right behind the owner: with a 16-byte Administrators SID that is 20 +
    // 16 = 36. Without a list both this offset and the flag above are 0, which Windows reads as
    // access for everyone, unlike a list that is there with no entries.
    Put32(d, dacl ? static_cast<uint32_t>(20 + owner.size()) : 0);
    d.insert(d.end(), owner.begin(), owner.end());
    if (dacl) {
        d.push_back(2);
        d.push_back(0);
        // The list's size includes its own eight-byte header, so the two entries of kOurs give 8 +
        // 20 + 24 = 52.
        Put16(d, 8 + acl.size());
        Put16(d, aces.size());
        Put16(d, 0);
        d.insert(d.end(), acl.begin(), acl.end());
    }
    return d;
}

// File access masks. On a folder the bits of kWriteData and kCreateFolders mean adding files and
// adding subfolders, which is why each of them alone counts as writing in the cases below.
constexpr uint32_t kFull = 0x1F01FF, kReadOnly = 0x1200A9, kWriteData = 0x2, kGenericWrite = 0x40000000;
constexpr uint32_t kCreateFolders = 0x4, kWriteRights = 0x40000, kTakeOwnership = 0x80000;
// 0x01 passes an entry on to files and 0x02 to folders. 0x08 makes it count only for what is
// created below, not for the object that carries it.
constexpr uint8_t kInherit = 0x03, kInheritOnly = 0x08 | 0x03;

// Built from kSystem and kAdministrators while the program starts, so it must stay below them in
// this file: constants of one file are set up in the order they are written.
const std::vector<Ace> kOurs = {{0, kInherit, kFull, kSystem}, {0, kInherit, kFull, kAdministrators}};

// The descriptor Purgex sets: any change to it would change every store's
// rights, and it is the one the rules trust.
TEST(QuarantineAccess, TheStoreDescriptorIsPinnedAndTrusted) {
    const std::vector<uint8_t> d = StoreDescriptor();
    // Owner Administrators; a protected list: SYSTEM and Administrators,
    // full control, passed on to files and folders.
    const std::vector<uint8_t> expected = {
        0x01, 0x00, 0x04, 0x90, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x24, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x20, 0x00,
        0x00, 0x00, 0x20, 0x02, 0x00, 0x00, 0x02, 0x00, 0x34, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
        0x03, 0x14, 0x00, 0xff, 0x01, 0x1f, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05,
        0x12, 0x00, 0x00, 0x00, 0x00, 0x03, 0x18, 0x00, 0xff, 0x01, 0x1f, 0x00, 0x01, 0x02, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x05, 0x20, 0x00, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00};
    // The pinned bytes add up as 20 for the header, 16 for the owner and 52 for the list, 88 in
    // all. Their control field is 0x9004, where Descriptor writes 0x8004: the extra 0x1000 is the
    // protected flag, which keeps the parent folder's entries out.
    EXPECT_EQ(d, expected);
    EXPECT_EQ(JudgeObject({false, d}, {kMe, false}), Trust::Trusted);
    EXPECT_EQ(JudgeObject({false, d}, {kMe, true}), Trust::Trusted);
    // The first member tells whether the object is a reparse point. That alone decides here, since
    // the descriptor is the one trusted just above.
    EXPECT_EQ(JudgeObject({true, d}, {kMe, true}), Trust::ReparsePoint);
}

TEST(QuarantineAccess, WhoMayOwnAndWhoMayWrite) {
    // The same account twice; only the flag for running as an administrator differs. Pairs of
    // cases below use the same descriptor with both viewers and must get different answers.
    const Viewer admin{kMe, true}, user{kMe, false};
    struct Case {
        const char* what;
        std::vector<uint8_t> descriptor;
        Viewer viewer;
        Trust expected;
    };
    // Each descriptor departs from a trusted one in the point its text names. The object entry
    // names SYSTEM, an account trusted elsewhere, so it is the entry's type that must lead to
    // ForeignWrite.
    const Case cases[] = {
        {"owned by SYSTEM", Descriptor(kSystem, kOurs), user, Trust::Trusted},
        {"owned by the administrator running Purgex", Descriptor(kMe, kOurs), admin, Trust::Trusted},
        {"owned by the same account, not running as an administrator", Descriptor(kMe, kOurs), user,
         Trust::ForeignOwner},
        {"owned by another user", Descriptor(kSomeoneElse, kOurs), admin, Trust::ForeignOwner},
        {"owned by Users", Descriptor(kUsers, kOurs), admin, Trust::ForeignOwner},
        {"everyone may read", Descriptor(kAdministrators, {kOurs[0], {0, kInherit, kReadOnly, kEveryone}}),
         user, Trust::Trusted},
        {"users may write data", Descriptor(kAdministrators, {kOurs[0], {0, 0, kWriteData, kUsers}}), user,
         Trust::ForeignWrite},
        {"users may add folders", Descriptor(kAdministrators, {kOurs[0], {0, 0, kCreateFolders, kUsers}}),
         user, Trust::ForeignWrite},
        {"everyone generic write", Descriptor(kAdministrators, {{0, 0, kGenericWrite, kEveryone}}), user,
         Trust::ForeignWrite},
        {"another user may change the rights",
         Descriptor(kAdministrators, {{0, 0, kWriteRights, kSomeoneElse}}), user, Trust::ForeignWrite},
        {"another user may take ownership",
         Descriptor(kAdministrators, {{0, 0, kTakeOwnership, kSomeoneElse}}), user, Trust::ForeignWrite},
        {"the administrator running Purgex may write", Descriptor(kAdministrators, {{0, 0, kFull, kMe}}),
         admin, Trust::Trusted},
        {"that account may write, not running as an administrator",
         Descriptor(kAdministrators, {{0, 0, kFull, kMe}}), user, Trust::ForeignWrite},
        {"users write only what is made below",
         Descriptor(kAdministrators, {{0, kInheritOnly, kFull, kUsers}}), user, Trust::Trusted},
        {"users denied writing", Descriptor(kAdministrators, {{1, 0, kFull, kUsers}}), user, Trust::Trusted},
        {"an object entry granting writing", Descriptor(kAdministrators, {{5, 0, kWriteData, kSystem}}), user,
         Trust::ForeignWrite},
        {"the creator placeholder", Descriptor(kAdministrators, {{0, 0, kFull, kCreatorOwner}}), user,
         Trust::Trusted},
        {"no access list: everyone everything", Descriptor(kAdministrators, {}, false), user,
         Trust::ForeignWrite},
        {"an empty access list: no one", Descriptor(kAdministrators, {}), user, Trust::Trusted},
    };
    for (const Case& c : cases) EXPECT_EQ(JudgeObject({false, c.descriptor}, c.viewer), c.expected) << c.what;
    // An old store: rights inherited from the common application data
    // folder, where users may add files. Its owner alone is judged until
    // the store's rights are set.
    const std::vector<uint8_t> inherited =
        Descriptor(kAdministrators, {{0, 0x10 | kInherit, kFull, kSystem},
                                     {0, 0x10 | kInherit, kFull, kAdministrators},
                                     {0, 0x10 | kInheritOnly, kFull, kCreatorOwner},
                                     {0, 0x10 | kInherit, kReadOnly, kUsers},
                                     {0, 0x10 | 0x02, kWriteData | kCreateFolders | 0x100, kUsers}});
    // Of the five entries only the last gives a foreign account writing on the folder itself: it
    // lacks 0x08, while the full control of the creator placeholder carries it. With the third
    // argument true the list is left out of the judgement and the Administrators owner is enough.
    EXPECT_EQ(JudgeObject({false, inherited}, admin), Trust::ForeignWrite);
    EXPECT_EQ(JudgeObject({false, inherited}, admin, true), Trust::Trusted);
    // Judging the owner alone still refuses a foreign owner, even where an empty list lets no one
    // write.
    EXPECT_EQ(JudgeObject({false, Descriptor(kSomeoneElse, {})}, admin, true), Trust::ForeignOwner);
}

// What Wine 8 gives back for a folder: made from its Unix mode, owned by the
// user running it, who is an administrator there.
TEST(QuarantineAccess, WinesFolderIsTrustedForItsAdministrator) {
    const Sid wineUser = WellKnown(5, {21, 0, 0, 0, 1000});
    const std::vector<uint8_t> wine = Descriptor(
        wineUser,
        {{0, kInherit, kFull, kSystem}, {0, kInherit, kFull, wineUser}, {0, kInherit, kReadOnly, kEveryone}});
    EXPECT_EQ(JudgeObject({false, wine}, {wineUser, true}), Trust::Trusted);
    // For this viewer the full-control entry of the same account would be foreign writing too, so
    // the answer also pins that the owner is reported before the list.
    EXPECT_EQ(JudgeObject({false, wine}, {wineUser, false}), Trust::ForeignOwner);
}

TEST(QuarantineAccess, ADescriptorThatDoesNotHoldIsUnreadable) {
    // The damage offsets below rest on this layout: header at 0, owner at 20, list at 36, first
    // entry at 44, 88 bytes in all. A change to the owner or to kOurs moves them.
    const std::vector<uint8_t> good = Descriptor(kAdministrators, kOurs);
    struct Damage {
        const char* what;
        size_t size;  // cut to
        size_t at;
        uint8_t value;
    };
    // Offset 3 holds the self-relative flag, 4 the owner's offset, 16 the list's offset, 21 the
    // owner's sub-authority count, 38 the list's size and 46 the first entry's size. An entry of
    // length 0 matters because a walk that steps by the length would never move on. The last case
    // writes the 1 that is already there, so only its cut counts.
    const Damage cases[] = {
        {"empty", 0, 0, 0},
        {"cut in the header", 12, 0, 0},
        {"another revision", good.size(), 0, 2},
        {"not self-relative", good.size(), 3, 0},
        {"owner beyond the end", good.size(), 4, 0xF0},
        {"owner inside the header", good.size(), 4, 4},
        {"owner with 16 sub-authorities", good.size(), 21, 16},
        {"list beyond the end", good.size(), 16, 0xF0},
        {"list longer than the bytes", good.size(), 38, 0xFF},
        {"an entry longer than the list", good.size(), 46, 0xFF},
        {"an entry of no length", good.size(), 46, 0},
        {"cut in an entry", good.size() - 3, 0, 1},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(d.size));
        // The empty case has no byte to overwrite, so the write must be skipped there.
        if (d.at < bytes.size()) bytes[d.at] = d.value;
        EXPECT_EQ(JudgeObject({false, bytes}, {kMe, true}), Trust::Unreadable) << d.what;
    }
    EXPECT_FALSE(TrustText(Trust::ForeignWrite).empty());
}

}  // namespace
}  // namespace purgex::quarantine
