// A service kept by a kill, put back: created again through the service
// manager from the configuration it had.
#include "cleaner/quarantine/quarantine_store.h"

namespace purgex::quarantine {

namespace {

const wchar_t* TextOrNone(const std::wstring& text) {
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

PutBack Store::RestoreService(const Item& item) {
    const ServiceFacts& s = *item.service;
    suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return PutBack::Failed;
    // Each dependency ends with a NUL (the reader saw to it); one more ends
    // the list.
    std::wstring dependencies = s.dependencies;
    if (!dependencies.empty() && dependencies.back() != L'\0') return PutBack::Failed;
    dependencies.push_back(L'\0');
    suite::ServiceHandle service(CreateServiceW(
        manager.get(), s.name.c_str(), TextOrNone(s.displayName), SERVICE_CHANGE_CONFIG | DELETE, s.type,
        s.start, s.errorControl, s.imagePath.c_str(), TextOrNone(s.group), nullptr,
        s.dependencies.empty() ? nullptr : dependencies.c_str(), TextOrNone(s.account), nullptr));
    if (!service) return PutBack::Failed;
    if (!s.description.empty()) {
        SERVICE_DESCRIPTIONW description{const_cast<wchar_t*>(s.description.c_str())};
        if (!ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description)) {
            // Half put back is not put back: the item stays for another try.
            DeleteService(service.get());
            return PutBack::Failed;
        }
    }
    return PutBack::Done;
}

}  // namespace purgex::quarantine
