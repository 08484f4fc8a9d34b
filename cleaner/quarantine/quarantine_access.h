// Who may change what the quarantine puts back: the rights Purgex gives its
// store's folders and files, and the rules by which it trusts those it
// finds. Security descriptors are taken in the platform's self-relative
// form; the reader distrusts every offset, count and length. Portable: no
// Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace purgex::quarantine {

// The descriptor of the store's folders and of the files Purgex makes in
// them: owner Administrators, and a protected access list (nothing
// inherited from above) giving full control to SYSTEM and Administrators
// only, passed on to the files and folders below.
std::vector<uint8_t> StoreDescriptor();

// The user running Purgex: the security identifier of its account, and
// whether it runs as an administrator.
struct Viewer {
    std::vector<uint8_t> user;
    bool administrator = false;
};

// What the platform says of one folder or file of the store.
struct ObjectFacts {
    bool reparsePoint = false;        // a junction or link to elsewhere
    std::vector<uint8_t> descriptor;  // owner and access list; empty when unreadable
};

enum class Trust {
    Trusted,
    ReparsePoint,  // leads elsewhere: nothing there is the store's
    ForeignOwner,  // owned by someone else than SYSTEM, Administrators or the administrator running Purgex
    ForeignWrite,  // someone else may write, delete or change its rights
    Unreadable,    // its descriptor could not be read, or is not one
};

// Whether Purgex may trust the object. Owners trusted: SYSTEM, the
// Administrators group, and the viewer's own account when it is an
// administrator. No one else may be granted writing, deleting, or changing
// rights or owner (an absent access list grants everyone everything); what
// an entry passes on only to objects below does not count for this one.
// `ownerOnly` judges the owner and reparse points alone: an old store whose
// rights were inherited, before they are set.
Trust JudgeObject(const ObjectFacts& facts, const Viewer& viewer, bool ownerOnly = false);

// Why an object is not trusted, as the refusal names it.
std::wstring TrustText(Trust trust);

}  // namespace purgex::quarantine
