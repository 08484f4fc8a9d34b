// The start-up places beyond the Run keys, in the throwaway prefix: policy
// Run values, an Image File Execution Options debugger and a service, each
// starting a copy, beside harmless entries of each kind. Scanned, killed and
// put back through the real windows; then the service removal's checks one
// by one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/frm_main.h"
#include "cleaner/quarantine/frm_quarantine.h"
#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/removal/frm_kill.h"
#include "cleaner/removal/removal.h"
#include "cleaner/scan/scan_rules.h"
#include "cleaner/tests/main_window_scan.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "registry_values.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace purgex {
namespace {

using testsupport::WindowDriver;

// The file the scan is given as its sample. The four copies below get the same bytes, so they are
// found by content although their names and folders differ.
const std::wstring kSample = L"C:\\pgx-places\\virus.exe";
// The one copy with a space in its path, so its policy value has to quote the path before the
// argument; without the quotes the command line could be split at the space.
const std::wstring kUserPolicyCopy = L"D:\\places\\policy user.exe";
const std::wstring kMachinePolicyCopy = L"D:\\places\\policy-machine.exe";
const std::wstring kDebuggerCopy = L"D:\\places\\debugger.exe";
const std::wstring kServiceCopy = L"D:\\places\\svc\\service.exe";
const std::wstring kHarmless = L"D:\\places\\harmless.exe";

const wchar_t kPolicyKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
// Since Windows 7 the 32-bit view's path of the machine's policies is a
// link to the one key on 64-bit Windows, as it is here; 32-bit Windows has
// no such path.
const wchar_t kWowPolicyKey[] =
    L"Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
// Each subkey here is named after a program's file, and Windows starts the subkey's Debugger
// command in place of that program. A finding is therefore named by the subkey, not by the value,
// which is called Debugger in every one.
const wchar_t kOptionsKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
const wchar_t kServiceName[] = L"pgxvirus";
const wchar_t kHarmlessService[] = L"pgxkeep";

std::vector<uint8_t> Virus() {
    return testsupport::SleeperVirus();
}

// A failed write ends this helper only: ASSERT_TRUE returns from the function it stands in, which
// must return void, and the calling test goes on with the failure recorded. The same holds for
// SetText and CreateTestService.
void Plant(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    testsupport::MakeFoldersFor(path);
    ASSERT_TRUE(suite::WriteWholeFile(path, bytes)) << path;
}

// Type and bytes count as well as presence, so a value put back with the same text but as another
// string type is not equal. Two untouched defaults are equal, so a comparison proves something
// only when one side is known to be present.
struct Value {
    bool present = false;
    DWORD type = 0;
    std::vector<uint8_t> data;
    bool operator==(const Value& o) const { return present == o.present && type == o.type && data == o.data; }
};

// Reads in two steps, first the size with no buffer, then the bytes into a buffer of that size. A
// key that cannot be opened and a value that is not there both come back with `present` false.
Value ReadValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    Value value;
    suite::RegKey opened;
    // KEY_WOW64_64KEY picks the 64-bit view, the one SetText writes through. A 32-bit build of the
    // test would otherwise be redirected for the machine's Software keys and read another place
    // than it planted.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, opened.put()) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    value.data.resize(size);
    // Set from the second read alone: if the value vanishes or grows between the two reads, it
    // counts as absent although `type` and `data` are already filled in.
    value.present = RegQueryValueExW(opened.get(), name.c_str(), nullptr, &value.type, value.data.data(),
                                     &size) == ERROR_SUCCESS;
    return value;
}

void SetText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
             DWORD type = REG_SZ) {
    suite::RegKey opened;
    // Creates the key with any missing parents or opens the one that is there, so several values
    // can be planted under one key, as the tests do with the Policies Run keys and taskmgr.exe.
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                              opened.put(), nullptr),
              ERROR_SUCCESS)
        << key;
    // The size is in bytes and includes the closing null, as the registry expects for text: L"0"
    // is stored as (1 + 1) * 2 = 4 bytes.
    ASSERT_EQ(RegSetValueExW(opened.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::wstring ServiceKey(const std::wstring& name) {
    return L"System\\CurrentControlSet\\Services\\" + name;
}

// A service's configuration as the manager gives it, with its description;
// `exists` false when there is no such service.
struct ServiceState {
    bool exists = false;
    std::wstring displayName, imagePath, dependencies, account, description;
    DWORD type = 0, start = 0, errorControl = 0;
    // Compares every field, so one EXPECT_EQ shows that a restored service has the same
    // configuration as before. Two states of missing services are equal too, which is why the
    // first test asserts `exists` before it relies on this.
    bool operator==(const ServiceState& o) const {
        return exists == o.exists && displayName == o.displayName && imagePath == o.imagePath &&
               dependencies == o.dependencies && account == o.account && description == o.description &&
               type == o.type && start == o.start && errorControl == o.errorControl;
    }
};

// Any failure up to the configuration query gives `exists` false, be it a missing service or a
// refused handle. A failed description query does not: the service then exists with an empty
// description.
ServiceState StateOf(const std::wstring& name) {
    ServiceState state;
    suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    suite::ServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
    if (!service) return state;
    // Eight-byte elements align the buffer for the structure, and 8192 bytes is the most
    // QueryServiceConfigW needs. The texts the structure points to lie in this same buffer, so
    // they are copied into `state` before it goes.
    std::vector<uint64_t> buffer(8192 / sizeof(uint64_t));
    DWORD needed = 0;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service.get(), config, 8192, &needed)) return state;
    state.exists = true;
    state.displayName = config->lpDisplayName ? config->lpDisplayName : L"";
    state.imagePath = config->lpBinaryPathName ? config->lpBinaryPathName : L"";
    state.account = config->lpServiceStartName ? config->lpServiceStartName : L"";
    // The dependencies are a run of null-terminated names closed by an empty one. Each step skips
    // a name and its null: "pgxkeep", null, null becomes "pgxkeep;". A null pointer or an empty
    // list leaves the text empty.
    for (const wchar_t* d = config->lpDependencies; d && *d; d += wcslen(d) + 1)
        state.dependencies += d + std::wstring(L";");
    state.type = config->dwServiceType;
    state.start = config->dwStartType;
    state.errorControl = config->dwErrorControl;
    std::vector<uint64_t> more(8192 / sizeof(uint64_t));
    if (QueryServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, reinterpret_cast<BYTE*>(more.data()),
                             8192, &needed)) {
        const auto* description = reinterpret_cast<const SERVICE_DESCRIPTIONW*>(more.data());
        if (description->lpDescription) state.description = description->lpDescription;
    }
    return state;
}

// Registers a service without starting it. Demand start keeps it from running by itself, and the
// null account means LocalSystem. `dependencies` must end in two nulls; a null pointer means none.
void CreateTestService(const std::wstring& name, const std::wstring& imagePath,
                       const wchar_t* dependencies = nullptr, const wchar_t* description = nullptr) {
    suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    ASSERT_TRUE(manager) << GetLastError();
    // SERVICE_CHANGE_CONFIG is the right the description call below needs on this handle. Creating
    // the service cannot set a description, so that takes a second call.
    suite::ServiceHandle service(CreateServiceW(manager.get(), name.c_str(), (name + L" display").c_str(),
                                                SERVICE_CHANGE_CONFIG, SERVICE_WIN32_OWN_PROCESS,
                                                SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, imagePath.c_str(),
                                                nullptr, nullptr, dependencies, nullptr, nullptr));
    ASSERT_TRUE(service) << GetLastError();
    if (description) {
        SERVICE_DESCRIPTIONW text{const_cast<wchar_t*>(description)};
        ASSERT_TRUE(ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &text));
    }
}

// A service that is not there is passed over without a failure, so clean-up may call this after a
// test has already removed it. DeleteService only marks the service: it disappears once it is
// stopped and the last handle to it is closed.
void DeleteTestService(const std::wstring& name) {
    suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    suite::ServiceHandle service(OpenServiceW(manager.get(), name.c_str(), DELETE));
    if (service) DeleteService(service.get());
}

suite::ListView Rows(const frmMain& main, Ctl list) {
    return suite::ListView(WindowDriver(main.handle()).Control(list));
}

TEST(RegistryPlaces, ScanKillAndPutBackThroughTheWindows) {
    const std::vector<uint8_t> virus = Virus();
    for (const std::wstring& file :
         {kSample, kUserPolicyCopy, kMachinePolicyCopy, kDebuggerCopy, kServiceCopy})
        Plant(file, virus);
    // Seven bytes that begin like a program but differ from the sample. The file exists and is
    // startable by name, so the entries pointing to it must survive because of its content, not
    // because there was nothing to look at.
    Plant(kHarmless, std::vector<uint8_t>{'M', 'Z', ' ', 'm', 'i', 'n', 'e'});

    // Each place: one entry starting a copy, one starting the harmless file.
    SetText(HKEY_CURRENT_USER, kPolicyKey, L"pgx-policy", L"\"" + kUserPolicyCopy + L"\" /run");
    SetText(HKEY_CURRENT_USER, kPolicyKey, L"pgx-keep", kHarmless);
    // The other string type: this value is REG_EXPAND_SZ where the user's is REG_SZ, so the scan
    // and the kill have to read both. The path holds no variable, so expanding it changes nothing.
    SetText(HKEY_LOCAL_MACHINE, kPolicyKey, L"pgx-policy", kMachinePolicyCopy, REG_EXPAND_SZ);
    SetText(HKEY_LOCAL_MACHINE, kPolicyKey, L"pgx-keep", kHarmless);
    // Makes sure that both paths reach the one value before the scan runs. The single row expected
    // for the machine's policy further down depends on this link.
    if (testsupport::OnWindows64()) {
        ASSERT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kWowPolicyKey, L"pgx-policy"),
                  ReadValue(HKEY_LOCAL_MACHINE, kPolicyKey, L"pgx-policy"));
    }
    const std::wstring taskmgr = std::wstring(kOptionsKey) + L"\\taskmgr.exe";
    const std::wstring keptOptions = std::wstring(kOptionsKey) + L"\\pgxkeep.exe";
    SetText(HKEY_LOCAL_MACHINE, taskmgr, L"Debugger", kDebuggerCopy + L" -z");  // unquoted, with an argument
    // A second value in the very key that holds the copy's Debugger. It has to outlive the kill,
    // which shows that the value is removed and not the whole key.
    SetText(HKEY_LOCAL_MACHINE, taskmgr, L"GlobalFlag", L"0");
    SetText(HKEY_LOCAL_MACHINE, keptOptions, L"Debugger", kHarmless + L" -z");
    CreateTestService(kHarmlessService, kHarmless);
    // Unquoted with arguments. The scan has to cut this to the path alone, as its row is expected
    // to show kServiceCopy without "-k netsvcs".
    const std::wstring serviceImage = kServiceCopy + L" -k netsvcs";
    // The written null and the one the literal adds make the two nulls that end a dependency list.
    const wchar_t dependencies[] = L"pgxkeep\0";
    CreateTestService(kServiceName, serviceImage, dependencies, L"Pgx test service");
    // Taken before the kill as the yardstick for the restore. The asserts below keep a service
    // that was not created from passing as "unchanged" later.
    const ServiceState serviceBefore = StateOf(kServiceName);
    ASSERT_TRUE(serviceBefore.exists);
    ASSERT_EQ(serviceBefore.imagePath, serviceImage);
    const Value userPolicyBefore = ReadValue(HKEY_CURRENT_USER, kPolicyKey, L"pgx-policy");

    ASSERT_TRUE(testsupport::WaitForTestDrives());
    // Declared before the main window, so it is destroyed after it and can still catch a box shown
    // while the window closes. It gathers the boxes of the whole test, so the later checks count
    // from here.
    testsupport::MessageBoxCatcher boxes;
    frmMain main;
    ASSERT_TRUE(ScanThroughTheWindow(main, kSample));

    // One row per place, in the scan's order: {value name, file, Location}.
    // The machine's policy value once, though its key has two paths.
    const std::vector<std::vector<std::wstring>> expected = {
        {L"pgx-policy", kUserPolicyCopy, std::wstring(kPolicyRunKeys[0]) + L"\\pgx-policy"},
        {L"pgx-policy", kMachinePolicyCopy, std::wstring(kPolicyRunKeys[1]) + L"\\pgx-policy"},
        {L"taskmgr.exe", kDebuggerCopy, std::wstring(kDebuggerOptionsLocation) + L"\\taskmgr.exe\\Debugger"},
        {kServiceName, kServiceCopy, std::wstring(kServicesLocation) + L"\\" + kServiceName},
    };
    suite::ListView registry = Rows(main, Ctl::LVREG);
    // Four rows for the four copies; the entries starting the harmless file and the GlobalFlag
    // value must add none. It is an ASSERT because the loop below uses the row number as an index
    // into `expected`.
    ASSERT_EQ(registry.Count(), static_cast<int>(expected.size()));
    for (int row = 0; row < registry.Count(); ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(registry.Cell(row, column),
                      expected[static_cast<size_t>(row)][static_cast<size_t>(column)])
                << row << " " << column;

    // The kill: only what the scan found (the registry table left alone).
    WindowDriver(main.handle()).Click(Ctl::cmdOption);
    HWND killWindow = FindWindowW(nullptr, kKillCaption);
    ASSERT_NE(killWindow, nullptr);
    WindowDriver kill(killWindow);
    suite::CheckBox(kill.Control(KillCtl::cmdFix1)).SetChecked(false);
    kill.Click(KillCtl::cmdKill);
    // One box since the catcher was set up, the closing message: neither the scan nor the kill
    // showed another. The ASSERT also guards the [0] in the next line.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kKillDoneMessage);
    EXPECT_EQ(Rows(main, Ctl::LVREG).Count(), 0);

    // Every planted reference is gone, every harmless one still there.
    for (const std::wstring& file : {kUserPolicyCopy, kMachinePolicyCopy, kDebuggerCopy, kServiceCopy})
        EXPECT_FALSE(suite::FileExists(file)) << file;
    EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kPolicyKey, L"pgx-policy").present);
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kPolicyKey, L"pgx-policy").present);
    // The same value by its other path. On 32-bit Windows, where that key does not exist,
    // ReadValue reports it as absent and the check holds as well.
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kWowPolicyKey, L"pgx-policy").present);
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, taskmgr, L"Debugger").present);
    EXPECT_FALSE(StateOf(kServiceName).exists);
    // Looks past the service manager into its registry key, since StateOf would also say "no
    // service" if it merely failed to open one.
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, ServiceKey(kServiceName), L"ImagePath").present);
    EXPECT_TRUE(suite::FileExists(kHarmless));
    EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, kPolicyKey, L"pgx-keep").present);
    EXPECT_TRUE(ReadValue(HKEY_LOCAL_MACHINE, kPolicyKey, L"pgx-keep").present);
    EXPECT_TRUE(ReadValue(HKEY_LOCAL_MACHINE, taskmgr, L"GlobalFlag").present);
    EXPECT_TRUE(ReadValue(HKEY_LOCAL_MACHINE, keptOptions, L"Debugger").present);
    EXPECT_TRUE(StateOf(kHarmlessService).exists);

    // "Khoi phuc": the service and the user's policy value come back as they were.
    size_t services = 0, chosen = 0;
    // Tells whether the lambda below found the window. Without it, a quarantine that did not open
    // would leave the counters at zero with no hint of the cause.
    bool driven = false;
    // Scheduled before the click that opens the quarantine, because the lambda has to run while
    // that click is still being handled: `driven` is asserted right after it. The lambda closes
    // the window itself as its last step. It captures the locals by reference, so they must
    // outlive it.
    testsupport::RunLater(50, [&] {
        HWND window = FindWindowW(nullptr, kQuarantineCaption);
        if (!window) return;
        driven = true;
        WindowDriver ui(window);
        testsupport::PumpFor(100);  // the list is read once the window shows
        suite::ListView list(ui.Control(QuarantineCtl::lstItems));
        const std::wstring userPolicy = std::wstring(kPolicyRunKeys[0]) + L"\\pgx-policy";
        for (int row = 0; row < list.Count(); ++row) {
            // Column 1 is the kind and column 2 the place. A service's place has more text after "
            // -> ", so it is matched by its beginning (rfind from position 0 looks nowhere else);
            // the policy value's place is compared whole, ignoring case.
            const bool service = list.Cell(row, 1) == L"Service";
            services += service ? 1 : 0;
            // The place, then what putting it back starts and as whom.
            const bool wanted = (service && list.Cell(row, 2).rfind(expected[3][2] + L" -> ", 0) == 0) ||
                                SameIgnoringAsciiCase(list.Cell(row, 2), userPolicy);
            // Counted so that a text that matched too many rows, or none, shows up as something
            // other than 2. The row for the machine's policy value must stay unchosen, and it is
            // checked at the end as not restored.
            chosen += wanted ? 1 : 0;
            list.Select(row, wanted);
        }
        ui.Click(QuarantineCtl::cmdRestore);
        ui.Click(QuarantineCtl::cmdClose);
    });
    WindowDriver(main.handle()).Click(Ctl::cmdQuarantine);
    ASSERT_TRUE(driven);
    EXPECT_EQ(services, 1u);
    EXPECT_EQ(chosen, 2u);
    // Asked first, naming the program it starts and the account.
    size_t asked = 0;
    // Goes through all the boxes caught so far, the kill's message among them, and counts those
    // that open with the question and name both the program and the account. One is expected for
    // two restored items, so the policy value comes back without this question.
    for (const testsupport::ShownMessage& m : boxes.shown())
        asked += m.text.rfind(L"Khoi phuc dich vu/tac vu nay?", 0) == 0 &&
                 m.text.find(kServiceCopy) != std::wstring::npos &&
                 m.text.find(serviceBefore.account) != std::wstring::npos;
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(StateOf(kServiceName), serviceBefore);
    // Wine's service manager keeps no dependencies (Windows does): they are
    // passed on, and compared with the rest, whatever they are here.
    EXPECT_EQ(serviceBefore.description, L"Pgx test service");
    // Compares type and bytes with the planted value, so the quotes, the "/run" and REG_SZ have to
    // come back too.
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kPolicyKey, L"pgx-policy"), userPolicyBefore);
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kPolicyKey, L"pgx-policy").present);  // not chosen

    DeleteTestService(kServiceName);
    DeleteTestService(kHarmlessService);
}

// The removal of one place on its own: it acts only while the place still
// starts the row's file, read as the scan read it, and keeps it first.
class PlaceRemoval : public ::testing::Test {
protected:
    // Lets the work go on at every turn without handling messages, as the fixture has no window of
    // its own.
    struct Turns : suite::WorkHost {
        bool PumpEvents() override { return true; }
    };
    // Runs even when an ASSERT ended the test early, so no service or debugger key is left for the
    // next one, which uses the same names. The results are ignored because a test may have created
    // neither or already removed them.
    void TearDown() override {
        DeleteTestService(L"pgxsvc");
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, debuggerKey_.c_str(), KEY_WOW64_64KEY, 0);
    }

    const std::wstring debuggerKey_ = std::wstring(kOptionsKey) + L"\\pgxtool.exe";

    testsupport::ScratchFolder dir_{L"service-removal"};
    testsupport::ScratchFolder storeDir_{L"service-removal-quarantine"};
    quarantine::Store store_{storeDir_.path()};
    // No samples, so nothing matches by content: the outcomes below rest on what an entry starts.
    SampleMatcher matcher_{std::vector<Sample>{}};
    Turns turns_;
    // Has to stay below the matcher, the turns and the store: members are built in the order they
    // are declared, and this one is built from all three. The store likewise needs its folder
    // above it.
    SystemRemoval machine_{matcher_, turns_, store_};
};

TEST_F(PlaceRemoval, OnlyWhileItsImageStillStartsTheFile) {
    // This file is never created. The removal judges the command line against the path, and must
    // manage without the file, since it comes after the file's deletion.
    const std::wstring file = dir_ / L"svc.exe";
    EXPECT_EQ(machine_.DeleteService(L"pgxsvc", file), ValueOutcome::Absent);

    // The image starts other.exe and has the row's file only as its argument, so merely naming the
    // file must not be enough to have the service deleted.
    CreateTestService(L"pgxsvc", L"\"" + dir_ / L"other.exe" + L"\" " + file);
    EXPECT_EQ(machine_.DeleteService(L"pgxsvc", file), ValueOutcome::Repointed);
    EXPECT_TRUE(StateOf(L"pgxsvc").exists);
    // A refused deletion must leave nothing behind: the quarantine is empty after the Absent and
    // the Repointed call.
    ASSERT_TRUE(store_.Open());
    EXPECT_TRUE(store_.items().empty());

    // The kernel's prefix and an environment variable: the system's reading.
    DeleteTestService(L"pgxsvc");
    SetEnvironmentVariableW(L"PGX_PLACES", dir_.path().c_str());
    CreateTestService(L"pgxsvc", L"\\??\\%PGX_PLACES%\\svc.exe /service");
    const ServiceState before = StateOf(L"pgxsvc");
    EXPECT_EQ(machine_.DeleteService(L"pgxsvc", file), ValueOutcome::Deleted);
    EXPECT_FALSE(StateOf(L"pgxsvc").exists);
    ASSERT_EQ(store_.items().size(), 1u);
    // A copy, so it can be given to Restore twice, whatever the first call does to the store's own
    // list.
    const quarantine::Item item = store_.items()[0];
    EXPECT_EQ(item.kind, quarantine::ItemKind::Service);
    EXPECT_EQ(item.service->name, L"pgxsvc");
    // What is kept is the text as registered, with its prefix and variable, not the path it was
    // read as; the restored service could not equal `before` otherwise.
    EXPECT_EQ(item.service->imagePath, before.imagePath);

    EXPECT_EQ(store_.Restore(item, false), quarantine::PutBack::Done);
    EXPECT_EQ(StateOf(L"pgxsvc"), before);
    // One that stands again is not created twice.
    EXPECT_EQ(store_.Restore(item, false), quarantine::PutBack::Failed);
}

// A debugger is a command line, read so again once its file is gone: one
// that starts another program now stays.
TEST_F(PlaceRemoval, ADebuggerIsDeletedOnlyWhileItStartsTheFile) {
    const std::wstring file = dir_ / L"tool.exe";
    SetText(HKEY_LOCAL_MACHINE, debuggerKey_, L"Debugger", L"\"" + dir_ / L"other.exe" + L"\" " + file);
    EXPECT_EQ(machine_.DeleteValue(Hive::LocalMachine, debuggerKey_, L"Debugger", file),
              ValueOutcome::Repointed);
    // Overwrites the same value with one that does start the file, unquoted and as REG_EXPAND_SZ,
    // so the next call differs from the refused one in the value's content alone.
    SetText(HKEY_LOCAL_MACHINE, debuggerKey_, L"Debugger", file + L" -z", REG_EXPAND_SZ);
    EXPECT_EQ(machine_.DeleteValue(Hive::LocalMachine, debuggerKey_, L"Debugger", file),
              ValueOutcome::Deleted);
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, debuggerKey_, L"Debugger").present);
    ASSERT_TRUE(store_.Open());
    // One item for two calls: the Repointed one kept nothing, and the Deleted one kept the value
    // first.
    ASSERT_EQ(store_.items().size(), 1u);
    EXPECT_EQ(store_.items()[0].kind, quarantine::ItemKind::RegistryValue);
}

// Asked to stop, it stops (the service leaves its mark), and then it is
// deleted; its file is not this routine's to delete.
TEST_F(PlaceRemoval, ARunningServiceIsStoppedThenDeleted) {
    // The space in the name makes the quotes in the image path matter both to the service manager,
    // which has to start it, and to the removal, which has to recognise it.
    const std::wstring file = dir_ / L"running svc.exe";
    ASSERT_TRUE(
        CopyFileW((testsupport::OwnFolder() + L"\\purgex_test_service.exe").c_str(), file.c_str(), FALSE));
    CreateTestService(L"pgxsvc", L"\"" + file + L"\" -k pgx");
    {
        // The block closes both handles before the removal. With one still open the service would
        // only be marked for deletion and could still be found by StateOf afterwards.
        suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        suite::ServiceHandle service(
            OpenServiceW(manager.get(), L"pgxsvc", SERVICE_START | SERVICE_QUERY_STATUS));
        ASSERT_TRUE(StartServiceW(service.get(), 0, nullptr)) << GetLastError();
        SERVICE_STATUS status{};
        // StartServiceW returns before the service is up, and one that is still starting does not
        // accept a stop. The wait, 30 seconds at most, makes sure the removal meets a running
        // service.
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] {
                return QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
            },
            30000));
    }
    EXPECT_EQ(machine_.DeleteService(L"pgxsvc", file), ValueOutcome::Deleted);
    EXPECT_TRUE(suite::FileExists(file + L".stopped"));
    EXPECT_FALSE(StateOf(L"pgxsvc").exists);
    EXPECT_TRUE(suite::FileExists(file));
}

}  // namespace
}  // namespace purgex
