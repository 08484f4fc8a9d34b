#include "cleaner/quarantine/quarantine_access.h"

#include <algorithm>
#include <cstring>

namespace purgex::quarantine {

namespace {

// The platform's constants, as the format of a descriptor fixes them.
constexpr uint16_t kDaclPresent = 0x0004;
constexpr uint16_t kDaclProtected = 0x1000;
constexpr uint16_t kSelfRelative = 0x8000;
constexpr uint8_t kObjectInherit = 0x01, kContainerInherit = 0x02, kInheritOnly = 0x08;
constexpr uint32_t kFileAllAccess = 0x001F01FF;
constexpr uint8_t kAllowed = 0, kAllowedCallback = 9;
// Allowed entries that name their trustee elsewhere (compound, object,
// callback object): what they grant cannot be put on anyone we trust.
constexpr uint8_t kAllowedElsewhere[] = {4, 5, 11};
constexpr size_t kDescriptorHead = 20, kAclHead = 8, kAceHead = 4, kSidHead = 8;
constexpr size_t kMaxSubAuthorities = 15;

// Writing data or appending (adding files and folders), deleting children
// or the object, changing its rights or owner, and the generic rights that
// include them.
constexpr uint32_t kWriting = 0x0002 | 0x0004 | 0x0040 | 0x00010000 | 0x00040000 | 0x00080000 |
                              0x10000000 /* GENERIC_ALL */ | 0x40000000 /* GENERIC_WRITE */;

// Security identifiers in their binary form.
const std::vector<uint8_t> kSystem = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};  // S-1-5-18
const std::vector<uint8_t> kAdministrators = {1,  2, 0, 0, 0,    0, 0, 5,
                                              32, 0, 0, 0, 0x20, 2, 0, 0};  // S-1-5-32-544
// The creator and owner placeholders grant nothing to anyone else.
const std::vector<uint8_t> kCreatorOwner = {1, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0};  // S-1-3-0
const std::vector<uint8_t> kCreatorGroup = {1, 1, 0, 0, 0, 0, 0, 3, 1, 0, 0, 0};  // S-1-3-1
const std::vector<uint8_t> kOwnerRights = {1, 1, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0};   // S-1-3-4

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Sid {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool Is(const std::vector<uint8_t>& other) const {
        return size == other.size() && std::memcmp(data, other.data(), size) == 0;
    }
};

// The identifier at `at`, when it lies whole before `end`.
bool SidAt(const uint8_t* d, size_t at, size_t end, Sid& sid) {
    if (at < kDescriptorHead || at > end || end - at < kSidHead || d[at] != 1 ||
        d[at + 1] > kMaxSubAuthorities)
        return false;
    const size_t size = kSidHead + 4 * size_t{d[at + 1]};
    if (size > end - at) return false;
    sid = {d + at, size};
    return true;
}

bool TrustedOwner(const Sid& owner, const Viewer& viewer) {
    return owner.Is(kSystem) || owner.Is(kAdministrators) ||
           (viewer.administrator && !viewer.user.empty() && owner.Is(viewer.user));
}

bool TrustedWriter(const Sid& who, const Viewer& viewer) {
    return TrustedOwner(who, viewer) || who.Is(kOwnerRights) || who.Is(kCreatorOwner) ||
           who.Is(kCreatorGroup);
}

void PutAce(std::vector<uint8_t>& out, const std::vector<uint8_t>& sid) {
    out.push_back(kAllowed);
    out.push_back(kObjectInherit | kContainerInherit);
    Put16(out, static_cast<uint16_t>(kAceHead + 4 + sid.size()));
    Put32(out, kFileAllAccess);
    out.insert(out.end(), sid.begin(), sid.end());
}

// Whether every entry of the access list at `at` keeps writing to trusted
// accounts. Nothing outside the list's own length is read.
Trust JudgeAcl(const uint8_t* d, size_t size, size_t at, const Viewer& viewer) {
    if (at < kDescriptorHead || at > size || size - at < kAclHead) return Trust::Unreadable;
    const size_t aclSize = U16(d + at + 2), count = U16(d + at + 4);
    if (aclSize < kAclHead || aclSize > size - at) return Trust::Unreadable;
    const size_t end = at + aclSize;
    size_t pos = at + kAclHead;
    for (size_t i = 0; i < count; ++i) {
        if (end - pos < kAceHead) return Trust::Unreadable;
        const uint8_t type = d[pos], flags = d[pos + 1];
        const size_t aceSize = U16(d + pos + 2);
        if (aceSize < kAceHead || aceSize > end - pos) return Trust::Unreadable;
        const size_t next = pos + aceSize;
        const bool grants = type == kAllowed || type == kAllowedCallback ||
                            std::find(std::begin(kAllowedElsewhere), std::end(kAllowedElsewhere), type) !=
                                std::end(kAllowedElsewhere);
        if (grants && !(flags & kInheritOnly)) {
            if (aceSize < kAceHead + 4) return Trust::Unreadable;
            const uint32_t mask = U32(d + pos + kAceHead);
            if (mask & kWriting) {
                Sid who;
                const bool named =
                    (type == kAllowed || type == kAllowedCallback) && SidAt(d, pos + kAceHead + 4, next, who);
                if (!named || !TrustedWriter(who, viewer)) return Trust::ForeignWrite;
            }
        }
        pos = next;
    }
    return Trust::Trusted;
}

}  // namespace

std::vector<uint8_t> StoreDescriptor() {
    std::vector<uint8_t> acl;
    PutAce(acl, kSystem);
    PutAce(acl, kAdministrators);
    std::vector<uint8_t> out = {1, 0};
    Put16(out, kSelfRelative | kDaclProtected | kDaclPresent);
    const auto owner = static_cast<uint32_t>(kDescriptorHead);
    const auto dacl = static_cast<uint32_t>(owner + kAdministrators.size());
    Put32(out, owner);
    Put32(out, 0);  // no group
    Put32(out, 0);  // no audit list
    Put32(out, dacl);
    out.insert(out.end(), kAdministrators.begin(), kAdministrators.end());
    out.push_back(2);  // the list's revision
    out.push_back(0);
    Put16(out, static_cast<uint16_t>(kAclHead + acl.size()));
    Put16(out, 2);
    Put16(out, 0);
    out.insert(out.end(), acl.begin(), acl.end());
    return out;
}

Trust JudgeObject(const ObjectFacts& facts, const Viewer& viewer, bool ownerOnly) {
    if (facts.reparsePoint) return Trust::ReparsePoint;
    const uint8_t* d = facts.descriptor.data();
    const size_t size = facts.descriptor.size();
    if (size < kDescriptorHead || d[0] != 1 || !(U16(d + 2) & kSelfRelative)) return Trust::Unreadable;
    Sid owner;
    if (!SidAt(d, U32(d + 4), size, owner)) return Trust::Unreadable;
    if (!TrustedOwner(owner, viewer)) return Trust::ForeignOwner;
    if (ownerOnly) return Trust::Trusted;
    // No access list at all lets everyone do everything.
    const size_t dacl = U32(d + 16);
    if (!(U16(d + 2) & kDaclPresent) || dacl == 0) return Trust::ForeignWrite;
    return JudgeAcl(d, size, dacl, viewer);
}

std::wstring TrustText(Trust trust) {
    switch (trust) {
        case Trust::Trusted:
            break;
        case Trust::ReparsePoint:
            return L"la diem noi sang cho khac (reparse point)";
        case Trust::ForeignOwner:
            return L"chu so huu khong phai SYSTEM hay Administrators";
        case Trust::ForeignWrite:
            return L"nguoi khac co quyen ghi hoac doi quyen";
        case Trust::Unreadable:
            return L"khong doc duoc quyen truy cap";
    }
    return {};
}

}  // namespace purgex::quarantine
