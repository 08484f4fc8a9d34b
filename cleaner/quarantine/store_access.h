// The platform's side of the store's rights (quarantine_access.h has the
// rules): what a folder or file's descriptor says, folders made and rights
// set with the store's descriptor, and who runs Purgex. A store takes it
// as an interface so that a test can stand in for the platform's answers
// (Wine keeps no descriptor it is given: it shows one made from the file's
// Unix mode).
#pragma once

#include <windows.h>

#include <string>

#include "cleaner/quarantine/quarantine_access.h"

namespace purgex::quarantine {

class StoreAccess {
public:
    virtual ~StoreAccess() = default;
    // Whether it is a reparse point, and its owner and access list.
    virtual ObjectFacts Query(const std::wstring& path) = 0;
    // A new folder with the store's descriptor.
    virtual bool MakeFolder(const std::wstring& path) = 0;
    // The store's descriptor set on an existing folder or file.
    virtual bool Protect(const std::wstring& path) = 0;
    virtual Viewer Who() = 0;
};

// The platform's answers.
StoreAccess& PlatformAccess();

// The store's descriptor for a file made with CreateFile.
SECURITY_ATTRIBUTES* StoreFileSecurity();

}  // namespace purgex::quarantine
