// The 32-bit Purgex on 64-bit Windows sees the machine as the 64-bit one
// does. One planted machine: copies of a 64-bit sample in the real System32
// (one of them running) and in SysWOW64, Run values in both registry views,
// a service, a debugger and a task of the 64-bit side starting the System32
// copy, and beside them an innocent file in System32 and a Run value
// starting Notepad. Both builds' command lines scan it in one prefix and
// report the same rows in the same order; the 32-bit one's kill removes
// them all and leaves the innocent ones, the 64-bit one then finds nothing,
// and the quarantine puts a copy and its value back where they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleaner/browser/folder_read.h"
#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/scan/scan_rules.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/native_path.h"
#include "common/task_scheduler.h"
#include "registry_values.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kOptionsKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
const wchar_t kService[] = L"pgxwow";
const std::wstring kSample = L"D:\\wow\\sample.exe";

std::wstring WindowsFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(folder, MAX_PATH);
    return folder;
}

// The report's lines but its time, which differs from run to run.
std::vector<std::wstring> ReportLines(const std::wstring& path) {
    const std::vector<uint8_t> bytes = testsupport::ReadAll(path);
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)  // UTF-16 after its mark
        text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
    std::vector<std::wstring> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        if (line.rfind(L"Time: ", 0) != 0) lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// The lines after `heading` up to the next heading ("[+] ...", "[o] ...") or
// blank line, as the report lists its rows.
std::vector<std::wstring> Rows(const std::vector<std::wstring>& lines, const std::wstring& heading) {
    std::vector<std::wstring> rows;
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::wstring& l) { return l.find(heading) != std::wstring::npos; });
    if (at == lines.end()) return rows;
    for (++at; at != lines.end() && at->find(L"[-] ") != std::wstring::npos; ++at)
        rows.push_back(at->substr(at->find(L"[-] ") + 4));
    return rows;
}

// Runs one of the two programs beside the test with a command line, to its
// end; its exit code, or -1 when it did not start or end in time.
int RunPurgex(const std::wstring& program, const std::wstring& arguments) {
    testsupport::RunningProgram run(testsupport::OwnFolder() + L"\\" + program, arguments);
    DWORD code = 0;
    if (!run.started() || !run.WaitForExit(300000, &code)) return -1;
    return static_cast<int>(code);
}

std::wstring ScanArguments(const std::wstring& more) {
    return L"/scan /sample \"" + kSample + L"\" /drive C: /quiet " + more;
}

class Wow64View : public ::testing::Test {
protected:
    void SetUp() override {
        if (!suite::RunsUnderWow64()) GTEST_SKIP() << "only a 32-bit program on 64-bit Windows has two views";
        system32_ = WindowsFolder() + L"\\System32";
        syswow64_ = WindowsFolder() + L"\\SysWOW64";
        copy64_ = system32_ + L"\\pgx64.exe";
        copy32_ = syswow64_ + L"\\pgx32.exe";
        innocent_ = system32_ + L"\\pgxkeep.exe";
        task_ = suite::TaskDefinitionFolder() + L"\\PgxWow";
    }
    void TearDown() override {
        for (const wchar_t* name : {L"pgx64", L"pgxnotepad"})
            testsupport::DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRunKey, name);
        testsupport::DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRunKey, L"pgx32", KEY_WOW64_32KEY);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kOptionsKey) + L"\\pgxtool.exe").c_str(),
                        KEY_WOW64_64KEY, 0);
        suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        suite::ServiceHandle service(OpenServiceW(manager.get(), kService, DELETE));
        if (service) DeleteService(service.get());
        for (const std::wstring& file : {copy64_, copy32_, innocent_, task_})
            DeleteFileW(suite::NativePath(file).c_str());
    }

    std::wstring system32_, syswow64_, copy64_, copy32_, innocent_, task_;
};

TEST_F(Wow64View, Both32And64BitPurgexSeeTheSameMachineAndThe32BitOneCleansIt) {
    // The 64-bit build's sleeper: a 64-bit program as the sample.
    const std::vector<uint8_t> virus = testsupport::SleeperVirus(0, L"sleeper64.exe");
    ASSERT_FALSE(virus.empty()) << "sleeper64.exe, the 64-bit build's sleeper, is not beside the test";
    testsupport::MakeFoldersFor(kSample);
    for (const std::wstring& file : {kSample, copy64_, copy32_})
        ASSERT_TRUE(suite::WriteWholeFile(file, virus)) << file;
    ASSERT_TRUE(suite::WriteWholeFile(innocent_, {'M', 'Z', ' ', 'k', 'e', 'e', 'p'}));
    // Through the file layer, and never as the redirection would show them.
    ASSERT_NE(GetFileAttributesW((WindowsFolder() + L"\\Sysnative\\pgx64.exe").c_str()),
              INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(GetFileAttributesW((syswow64_ + L"\\pgx64.exe").c_str()), INVALID_FILE_ATTRIBUTES);

    using testsupport::SetRegistryText;
    ASSERT_TRUE(SetRegistryText(HKEY_LOCAL_MACHINE, kRunKey, L"pgx64", copy64_));
    ASSERT_TRUE(SetRegistryText(HKEY_LOCAL_MACHINE, kRunKey, L"pgx32", copy32_, REG_SZ, KEY_WOW64_32KEY));
    ASSERT_TRUE(SetRegistryText(HKEY_LOCAL_MACHINE, kRunKey, L"pgxnotepad", system32_ + L"\\notepad.exe"));
    ASSERT_TRUE(SetRegistryText(HKEY_LOCAL_MACHINE, std::wstring(kOptionsKey) + L"\\pgxtool.exe", L"Debugger",
                                copy64_ + L" -z"));
    {
        suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
        suite::ServiceHandle service(CreateServiceW(manager.get(), kService, kService, SERVICE_CHANGE_CONFIG,
                                                    SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                                    SERVICE_ERROR_NORMAL, copy64_.c_str(), nullptr, nullptr,
                                                    nullptr, nullptr, nullptr));
        ASSERT_TRUE(service) << GetLastError();
    }
    // A task as the scheduler keeps its definition, in the real System32.
    const std::wstring xml =
        L"<?xml version=\"1.0\"?><Task version=\"1.2\" "
        L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Actions>"
        L"<Exec><Command>" +
        copy64_ + L"</Command></Exec></Actions></Task>";
    std::vector<uint8_t> ascii;
    for (wchar_t c : xml) ascii.push_back(static_cast<uint8_t>(c));
    ASSERT_TRUE(suite::WriteWholeFile(task_, ascii));
    testsupport::RunningProgram running(copy64_);
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(running.WaitUntilImageReadable());

    // The browser lists the real folder too.
    const FolderContent listed = ReadFolder(system32_);
    auto lists = [&](const wchar_t* name) {
        return std::any_of(listed.files.begin(), listed.files.end(),
                           [&](const FolderEntry& e) { return SameIgnoringAsciiCase(e.name, name); });
    };
    EXPECT_TRUE(lists(L"pgx64.exe"));
    EXPECT_FALSE(lists(L"pgx32.exe"));

    ASSERT_EQ(RunPurgex(L"Purgex64.exe", ScanArguments(L"/report D:\\wow\\report64.txt")), 1);
    ASSERT_EQ(RunPurgex(L"Purgex.exe", ScanArguments(L"/report D:\\wow\\report32.txt")), 1);
    const std::vector<std::wstring> report64 = ReportLines(L"D:\\wow\\report64.txt");
    const std::vector<std::wstring> report32 = ReportLines(L"D:\\wow\\report32.txt");
    EXPECT_EQ(report32, report64);

    // What they found: each copy once under its own folder's name, the
    // running one, and every place starting a copy; nothing innocent.
    const std::vector<std::wstring> expectedPlaces = {
        L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run | Value: pgx64",
        L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run | Value: pgx32",
        std::wstring(kDebuggerOptionsLocation) + L"\\pgxtool.exe\\Debugger | Value: pgxtool.exe",
        std::wstring(kServicesLocation) + L"\\" + kService + L" | Value: " + kService,
        L"\\PgxWow | Value: PgxWow",
    };
    std::vector<std::wstring> places = Rows(report32, L"[+] Write in registry:");
    for (const std::wstring& place : expectedPlaces)
        EXPECT_EQ(std::count_if(places.begin(), places.end(),
                                [&](const std::wstring& p) { return SameIgnoringAsciiCase(p, place); }),
                  1)
            << place;
    EXPECT_EQ(places.size(), expectedPlaces.size());
    const std::vector<std::wstring> processes = Rows(report32, L"[+] Virus's Process:");
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_TRUE(SameIgnoringAsciiCase(processes[0], copy64_)) << processes[0];
    const std::vector<std::wstring> files = Rows(report32, L"[+] Virus Path(s):");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(SameIgnoringAsciiCase(files[0], copy64_) || SameIgnoringAsciiCase(files[1], copy64_));
    EXPECT_TRUE(SameIgnoringAsciiCase(files[0], copy32_) || SameIgnoringAsciiCase(files[1], copy32_));

    // The 32-bit kill removes all of it, as the 64-bit one would.
    ASSERT_EQ(RunPurgex(L"Purgex.exe", ScanArguments(L"/remove")), 1);
    EXPECT_TRUE(running.WaitForExit(10000));
    EXPECT_FALSE(suite::FileExists(copy64_));
    EXPECT_FALSE(suite::FileExists(copy32_));
    EXPECT_FALSE(suite::FileExists(task_));
    EXPECT_FALSE(testsupport::ReadRegistryValue(HKEY_LOCAL_MACHINE, kRunKey, L"pgx64").present);
    EXPECT_FALSE(
        testsupport::ReadRegistryValue(HKEY_LOCAL_MACHINE, kRunKey, L"pgx32", KEY_WOW64_32KEY).present);
    EXPECT_FALSE(testsupport::ReadRegistryValue(HKEY_LOCAL_MACHINE,
                                                std::wstring(kOptionsKey) + L"\\pgxtool.exe", L"Debugger")
                     .present);
    {
        suite::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        EXPECT_FALSE(suite::ServiceHandle(OpenServiceW(manager.get(), kService, SERVICE_QUERY_STATUS)));
    }
    EXPECT_TRUE(suite::FileExists(innocent_));
    EXPECT_TRUE(suite::FileExists(system32_ + L"\\notepad.exe"));
    EXPECT_TRUE(testsupport::ReadRegistryValue(HKEY_LOCAL_MACHINE, kRunKey, L"pgxnotepad").present);
    EXPECT_EQ(RunPurgex(L"Purgex64.exe", ScanArguments(L"")), 0);

    // The quarantine puts the System32 copy and its value back where they
    // were, in the real folder and the 64-bit view.
    quarantine::Store store;
    ASSERT_TRUE(store.Open());
    int restored = 0;
    for (const quarantine::Item& item : store.items()) {
        const bool copy =
            item.kind == quarantine::ItemKind::File && SameIgnoringAsciiCase(item.file.path, copy64_);
        const bool value = item.kind == quarantine::ItemKind::RegistryValue && item.value->name == L"pgx64";
        if (!copy && !value) continue;
        EXPECT_EQ(store.Restore(item, false), quarantine::PutBack::Done);
        ++restored;
    }
    EXPECT_EQ(restored, 2);
    EXPECT_NE(GetFileAttributesW((WindowsFolder() + L"\\Sysnative\\pgx64.exe").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((syswow64_ + L"\\pgx64.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(testsupport::ReadRegistryValue(HKEY_LOCAL_MACHINE, kRunKey, L"pgx64").data,
              testsupport::RegistryText(copy64_));
}

}  // namespace
}  // namespace purgex
