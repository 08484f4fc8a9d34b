/*
 * Answers the store's questions about rights from the platform: a path's owner and access list,
 * and who runs the process. It also makes folders, or protects what exists, with one descriptor.
 * That descriptor is built on first use and shared by folder making, protecting and the attributes
 * handed out for new files, so the three cannot differ. A query that fails gives an empty
 * descriptor, which a caller has to take as unknown.
 */
#include "cleaner/quarantine/store_access.h"

#include <aclapi.h>

#include <vector>

#include "common/handles.h"

namespace purgex::quarantine {

namespace {

// Far beyond any descriptor the platform gives a file.
constexpr DWORD kMaxDescriptorBytes = 64 * 1024;

// Self-relative and kept for the program's life: the platform reads it in
// place.
std::vector<uint8_t>& Descriptor() {
    static std::vector<uint8_t> descriptor = StoreDescriptor();
    return descriptor;
}

class Platform final : public StoreAccess {
public:
    ObjectFacts Query(const std::wstring& path) override {
        ObjectFacts facts;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path
        // would pass for a reparse point.
        facts.reparsePoint =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (facts.reparsePoint) return facts;
        constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
        DWORD needed = 0;
        // Asks for the size only. When the path cannot be read, needed stays 0 and the descriptor
        // is left empty.
        GetFileSecurityW(path.c_str(), kWhat, nullptr, 0, &needed);
        if (needed == 0 || needed > kMaxDescriptorBytes) return facts;
        facts.descriptor.resize(needed);
        // The descriptor can grow between the two calls; it is then dropped rather than returned
        // half filled.
        if (!GetFileSecurityW(path.c_str(), kWhat, facts.descriptor.data(), needed, &needed) ||
            needed > facts.descriptor.size())
            facts.descriptor.clear();
        return facts;
    }

    bool MakeFolder(const std::wstring& path) override {
        return CreateDirectoryW(path.c_str(), StoreFileSecurity()) != 0;
    }

    bool Protect(const std::wstring& path) override {
        PSID owner = nullptr;
        PACL dacl = nullptr;
        BOOL present = FALSE, defaulted = FALSE;
        // Owner and list point into the shared descriptor, so neither is freed here.
        if (!GetSecurityDescriptorOwner(Descriptor().data(), &owner, &defaulted) ||
            !GetSecurityDescriptorDacl(Descriptor().data(), &present, &dacl, &defaulted) || !present)
            return false;
        // The protected flag cuts inheritance; without it the parent folder's inheritable entries
        // would be merged into the list.
        return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                     OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                         PROTECTED_DACL_SECURITY_INFORMATION,
                                     owner, nullptr, dacl, nullptr) == ERROR_SUCCESS;
    }

    Viewer Who() override {
        Viewer viewer;
        suite::UniqueHandle token;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
            // 512 bytes hold the structure and the SID behind it, which takes at most 68, so one
            // call is enough.
            std::vector<uint64_t> buffer(64);  // aligned for the structure
            DWORD needed = 0;
            if (GetTokenInformation(token.get(), TokenUser, buffer.data(),
                                    static_cast<DWORD>(buffer.size() * sizeof(uint64_t)), &needed)) {
                PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
                if (IsValidSid(sid)) {
                    const auto* bytes = static_cast<const uint8_t*>(sid);
                    viewer.user.assign(bytes, bytes + GetLengthSid(sid));
                }
            }
        }
        BYTE administrators[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof administrators;
        BOOL member = FALSE;
        // With a null token the caller's effective rights count: an administrator running
        // unelevated has the group for denial only and gives false.
        viewer.administrator =
            CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
            CheckTokenMembership(nullptr, administrators, &member) && member;
        return viewer;
    }
};

}  // namespace

StoreAccess& PlatformAccess() {
    static Platform platform;
    return platform;
}

SECURITY_ATTRIBUTES* StoreFileSecurity() {
    static SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), Descriptor().data(), FALSE};
    return &attributes;
}

}  // namespace purgex::quarantine
