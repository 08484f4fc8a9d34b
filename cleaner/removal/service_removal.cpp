// A service that starts a copy: its configuration kept, then it is stopped
// and deleted through the service manager.
#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/removal/removal.h"
#include "cleaner/scan/registry_scan.h"
#include "common/handles.h"

namespace purgex {

namespace {

// Far more than any honest configuration takes.
constexpr DWORD kMaxConfigBytes = 256 * 1024;
// How long a service is given to stop; it is deleted either way, the
// manager then removing it once it has stopped.
constexpr DWORD kStopWaitMs = 10000;
constexpr DWORD kStopPollMs = 50;

std::wstring TextOf(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

// The service's key under the machine's Services key.
std::wstring ServiceKeyPath(const std::wstring& name) {
    const std::wstring services = kServicesLocation;
    return services.substr(services.find(L'\\') + 1) + L"\\" + name;
}

// A variable-sized answer of the manager, asked for once with no buffer to
// learn its size, aligned for the structure it holds.
template <typename Ask>
bool AskSized(std::vector<uint64_t>& buffer, Ask ask) {
    DWORD needed = 0;
    if (ask(nullptr, 0, &needed)) return false;  // nothing fits in no bytes
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0 || needed > kMaxConfigBytes) return false;
    buffer.assign((needed + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    return ask(reinterpret_cast<BYTE*>(buffer.data()), needed, &needed);
}

bool ReadConfiguration(SC_HANDLE service, const std::wstring& name, quarantine::ServiceFacts& facts) {
    std::vector<uint64_t> buffer;
    if (!AskSized(buffer, [service](BYTE* bytes, DWORD size, DWORD* needed) {
            return QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(bytes), size,
                                       needed);
        }))
        return false;
    const auto* config = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(buffer.data());
    facts.name = name;
    facts.displayName = TextOf(config->lpDisplayName);
    facts.imagePath = TextOf(config->lpBinaryPathName);
    facts.group = TextOf(config->lpLoadOrderGroup);
    facts.account = TextOf(config->lpServiceStartName);
    facts.type = config->dwServiceType;
    facts.start = config->dwStartType;
    facts.errorControl = config->dwErrorControl;
    facts.dependencies.clear();
    for (const wchar_t* dependency = config->lpDependencies; dependency && *dependency;) {
        const std::wstring one = dependency;
        facts.dependencies += one;
        facts.dependencies.push_back(L'\0');
        dependency += one.size() + 1;
    }
    // A service may have no description, or the manager none to give.
    facts.description.clear();
    if (AskSized(buffer, [service](BYTE* bytes, DWORD size, DWORD* needed) {
            return QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, bytes, size, needed);
        }))
        facts.description =
            TextOf(reinterpret_cast<const SERVICE_DESCRIPTIONW*>(buffer.data())->lpDescription);
    return true;
}

// Asks the service to stop and waits a while for it; false while it still
// runs (or the program is closing).
bool Stop(SC_HANDLE service, suite::WorkHost& host) {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState == SERVICE_STOPPED) return true;
    if (status.dwCurrentState != SERVICE_STOP_PENDING) ControlService(service, SERVICE_CONTROL_STOP, &status);
    for (DWORD waited = 0; waited < kStopWaitMs; waited += kStopPollMs) {
        if (!QueryServiceStatus(service, &status)) return false;
        if (status.dwCurrentState == SERVICE_STOPPED) return true;
        if (!host.PumpEvents()) return false;
        Sleep(kStopPollMs);
    }
    return false;
}

}  // namespace

ValueOutcome SystemRemoval::DeleteService(const std::wstring& name, const std::wstring& filePath) {
    const std::wstring imagePath = ReadRegText(HKEY_LOCAL_MACHINE, ServiceKeyPath(name), L"ImagePath");
    const bool names = CommandStartsFile(imagePath, filePath);
    suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return ValueOutcome::Failed;
    suite::ServiceHandle service(OpenServiceW(
        manager.get(), name.c_str(), SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_STOP | DELETE));
    if (!service) {
        if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) return ValueOutcome::Failed;
        // Written into the registry since the system started: the manager
        // learns of it, and starts it, at the next start. Left, with its row.
        return names ? ValueOutcome::Failed : ValueOutcome::Absent;
    }
    if (!names) return ValueOutcome::Repointed;

    quarantine::ServiceFacts facts;
    if (!ReadConfiguration(service.get(), name, facts)) return ValueOutcome::Failed;
    const uint32_t kept = store_.RecordService(facts);
    if (!kept || !store_.Flush()) return ValueOutcome::Unkept;
    // One that will not stop is deleted still: the manager removes it once
    // it has stopped, at the latest when the system restarts.
    Stop(service.get(), host_);
    if (::DeleteService(service.get()) || GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE)
        return ValueOutcome::Deleted;
    store_.Forget(kept);
    return ValueOutcome::Failed;
}

}  // namespace purgex
