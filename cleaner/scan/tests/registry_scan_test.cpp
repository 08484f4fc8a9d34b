// The registry phase against the prefix's real registry: values are planted
// in the start-up keys and the logon key, and removed afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleaner/scan/registry_scan.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/native_path.h"
#include "engine_test_support.h"
#include "ui_test_support.h"

namespace {

using enginetest::Content;
using enginetest::MatcherOf;
using enginetest::Rows;

const std::wstring kHkcuRun = purgex::kStartupKeys[0];
const std::wstring kHkcuRunOnce = purgex::kStartupKeys[1];
const wchar_t kWinlogon[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const wchar_t kUserinitLocation[] =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Userinit";

HKEY RootOf(const std::wstring& keyText) {
    return keyText.rfind(L"HKEY_CURRENT_USER\\", 0) == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}
std::wstring PathOf(const std::wstring& keyText) {
    return keyText.substr(keyText.find(L'\\') + 1);
}

std::vector<uint8_t> WideBytes(const std::wstring& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
    return std::vector<uint8_t>(p, p + (text.size() + 1) * sizeof(wchar_t));
}

// Plants values (creating keys as needed) and removes all of it afterwards:
// values, then the keys it created, deepest first.
class Planter {
public:
    ~Planter() {
        for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
            suite::RegKey key;
            if (RegOpenKeyExW(it->root, it->path.c_str(), 0, KEY_SET_VALUE | it->view, key.put()) ==
                ERROR_SUCCESS)
                RegDeleteValueW(key.get(), it->name.c_str());
        }
        for (auto it = createdKeys_.rbegin(); it != createdKeys_.rend(); ++it)
            RegDeleteKeyExW(it->root, it->path.c_str(), it->view, 0);
    }

    void Set(const std::wstring& keyText, const std::wstring& name, DWORD type,
             const std::vector<uint8_t>& data) {
        Raw(RootOf(keyText), PathOf(keyText), name, type, data);
    }
    void Text(const std::wstring& keyText, const std::wstring& name, const std::wstring& text,
              DWORD type = REG_SZ) {
        Set(keyText, name, type, WideBytes(text));
    }
    // `view`: the 64-bit one, where either build of a test plants what the
    // 64-bit system reads; KEY_WOW64_32KEY plants where a 32-bit program's
    // writes land.
    void Raw(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
             const std::vector<uint8_t>& data, REGSAM view = KEY_WOW64_64KEY) {
        suite::RegKey key;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                                  key.put(), &disposition),
                  ERROR_SUCCESS)
            << path;
        if (disposition == REG_CREATED_NEW_KEY) createdKeys_.push_back({root, path, L"", view});
        ASSERT_EQ(
            RegSetValueExW(key.get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS)
            << name;
        values_.push_back({root, path, name, view});
    }

private:
    struct Planted {
        HKEY root;
        std::wstring path;
        std::wstring name;
        REGSAM view;
    };
    std::vector<Planted> values_;
    std::vector<Planted> createdKeys_;
};

// Puts a logon value back as it was.
class SavedValue {
public:
    SavedValue(HKEY root, std::wstring path, std::wstring name)
        : root_(root), path_(std::move(path)), name_(std::move(name)) {
        suite::RegKey key;
        if (RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.put()) != ERROR_SUCCESS)
            return;
        DWORD size = 0;
        if (RegQueryValueExW(key.get(), name_.c_str(), nullptr, &type_, nullptr, &size) != ERROR_SUCCESS)
            return;
        data_.resize(size);
        existed_ =
            RegQueryValueExW(key.get(), name_.c_str(), nullptr, &type_, data_.data(), &size) == ERROR_SUCCESS;
    }
    ~SavedValue() {
        suite::RegKey key;
        if (RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                            key.put(), nullptr) != ERROR_SUCCESS)
            return;
        if (existed_)
            RegSetValueExW(key.get(), name_.c_str(), 0, type_, data_.data(),
                           static_cast<DWORD>(data_.size()));
        else
            RegDeleteValueW(key.get(), name_.c_str());
    }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

private:
    HKEY root_;
    std::wstring path_, name_;
    DWORD type_ = 0;
    std::vector<uint8_t> data_;
    bool existed_ = false;
};

Rows Scan(const purgex::SampleMatcher& matcher) {
    purgex::FindingRecorder found;
    purgex::ScanRegistry(matcher, found);
    return enginetest::RowsOf(found.findings.registry);
}

class RegistryScan : public ::testing::Test {
protected:
    testsupport::ScratchFolder dir_{L"registry"};
    std::wstring sample_ = dir_.Write(L"Virus Folder\\virus.exe", Content("registry-virus", 2048));
    purgex::SampleMatcher matcher_ = MatcherOf({sample_});
};

TEST_F(RegistryScan, ListsMatchingValuesOfEveryKeyInKeyOrder) {
    // Names sort the way they are planted, as the registry may enumerate in
    // either order. Planted from the last key to the first: rows still
    // follow the key order.
    Planter plant;
    plant.Text(kHkcuRun, L"", sample_);  // the default value
    for (int k = 4; k >= 0; --k)
        plant.Text(purgex::kStartupKeys[k], L"v" + std::to_wstring(k), L"\"" + sample_ + L"\" /silent");
    plant.Text(kHkcuRun, L"unquoted args", sample_ + L" /silent");
    plant.Text(kHkcuRun, L" spaced", sample_);
    plant.Text(kHkcuRun + L"\\Sub", L"in subkey", sample_);
    plant.Text(kHkcuRun, L"w plain", sample_);

    // Through an environment variable the value names the copy, but names
    // are not expanded.
    const std::wstring inWindows = L"C:\\windows\\purgex-test-virus.exe";
    ASSERT_TRUE(CopyFileW(sample_.c_str(), inWindows.c_str(), FALSE));
    plant.Text(kHkcuRun, L"env", L"%WINDIR%\\purgex-test-virus.exe", REG_EXPAND_SZ);
    plant.Text(kHkcuRun, L"env plain", L"%WINDIR%\\purgex-test-virus.exe");

    const Rows rows = Scan(matcher_);
    DeleteFileW(inWindows.c_str());

    Rows expected = {
        {L"", sample_, kHkcuRun + L"\\"},
        {L"v0", sample_, kHkcuRun + L"\\v0"},
        {L"w plain", sample_, kHkcuRun + L"\\w plain"},
    };
    for (int k = 1; k < 5; ++k) {
        const std::wstring name = L"v" + std::to_wstring(k);
        expected.push_back({name, sample_, std::wstring(purgex::kStartupKeys[k]) + L"\\" + name});
    }
    EXPECT_EQ(rows, expected);
}

TEST_F(RegistryScan, AnOverlongNameOrDataEndsTheKeysEnumeration) {
    const std::wstring quoted = L"\"" + sample_ + L"\"";
    const std::wstring name254 = L"n" + std::wstring(253, L'x');
    struct Planted {
        std::wstring name;
        std::wstring text;
    };
    const struct {
        const char* what;
        std::vector<Planted> values;
        std::vector<std::wstring> found;
    } cases[] = {
        {"data of 301 bytes",
         {{L"a before", quoted},
          {L"m long data", quoted + std::wstring(300 - quoted.size(), L' ')},
          {L"z after", quoted}},
         {L"a before"}},
        {"name of 255 characters",
         {{L"a before", quoted}, {L"m" + std::wstring(254, L'x'), quoted}, {L"z after", quoted}},
         {L"a before"}},
        {"name of 254 characters and data of 255 bytes",
         {{name254, quoted},
          {L"o full data", quoted + std::wstring(254 - quoted.size(), L' ')},
          {L"z after", quoted}},
         {name254, L"o full data", L"z after"}},
    };
    for (const auto& c : cases) {
        Planter plant;
        for (const auto& v : c.values) plant.Text(kHkcuRunOnce, v.name, v.text);
        std::vector<std::wstring> found;
        for (const auto& row : Scan(matcher_)) {
            found.push_back(row[0]);
            EXPECT_EQ(row[1], sample_) << c.what;
            EXPECT_EQ(row[2], kHkcuRunOnce + L"\\" + row[0]) << c.what;
        }
        EXPECT_EQ(found, c.found) << c.what;
    }
}

TEST_F(RegistryScan, DataOfOtherTypesIsReadAsItsText) {
    // The texts name files relative to the current folder, so a copy of the
    // sample under each expected text shows what the value was read as.
    const std::wstring texts[] = {L"0001", L"012FF0", L"41 42", L" Khong xac dinh duoc !"};
    const auto content = testsupport::ReadAll(sample_);
    for (const auto& text : texts) dir_.Write(text, content);
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(dir_.path().c_str()));

    Planter plant;
    plant.Set(kHkcuRun, L"a dword", REG_DWORD, {0x01, 0x00, 0x00, 0x00});
    plant.Set(kHkcuRun, L"b dword", REG_DWORD, {0xF0, 0x2F, 0x01, 0x00});  // "0", "1", "2F", "F0"
    plant.Set(kHkcuRun, L"c binary", REG_BINARY, {0x41, 0x42});  // "41 42 ": the trailing space falls away
    plant.Set(kHkcuRun, L"d qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    plant.Text(kHkcuRun, L"e multi", L"\"" + sample_ + L"\"" + std::wstring(1, L'\0') + L"second",
               REG_MULTI_SZ);
    const Rows rows = Scan(matcher_);
    SetCurrentDirectoryW(previous);

    const Rows expected = {
        {L"a dword", L"0001", kHkcuRun + L"\\a dword"},
        {L"b dword", L"012FF0", kHkcuRun + L"\\b dword"},
        {L"c binary", L"41 42 ", kHkcuRun + L"\\c binary"},
        {L"d qword", L" Khong xac dinh duoc !", kHkcuRun + L"\\d qword"},
        {L"e multi", sample_, kHkcuRun + L"\\e multi"},
    };
    EXPECT_EQ(rows, expected);
}

// Names and data outside the code page are read as they are; text of the
// code page gives the rows it always gave. The limits count the text as the
// code page holds it (one byte for each character here), not its UTF-16
// bytes.
TEST_F(RegistryScan, NamesAndDataOutsideTheCodePageAreReadAsTheyAre) {
    const auto content = testsupport::ReadAll(sample_);
    const std::wstring uni = dir_.Write(L"uni\\\u75c5\u6bd2.vxq", content);
    const std::wstring accented = dir_.Write(L"caf\u00e9\\virus.exe", content);
    const std::wstring quoted = L"\"" + uni + L"\"";
    // 255 characters and the NUL: 256 bytes in the code page, 512 in UTF-16.
    const std::wstring over = quoted + std::wstring(255 - quoted.size(), L'\u6bd2');
    const std::wstring within = over.substr(0, 254);
    const std::wstring name254 = L"c \u75c5" + std::wstring(251, L'x');

    struct Planted {
        std::wstring name;
        std::wstring text;
    };
    const struct {
        const char* what;
        std::vector<Planted> values;
        Rows rows;
    } cases[] = {
        {"names and paths",
         {{L"a audit \u75c5", uni}, {L"b caf\u00e9", accented}, {name254, uni}},
         {{L"a audit \u75c5", uni, kHkcuRunOnce + L"\\a audit \u75c5"},
          {L"b caf\u00e9", accented, kHkcuRunOnce + L"\\b caf\u00e9"},
          {name254, uni, kHkcuRunOnce + L"\\" + name254}}},
        {"data of 255 code-page bytes",
         {{L"a within", within}, {L"b after", uni}},
         {{L"a within", uni, kHkcuRunOnce + L"\\a within"}, {L"b after", uni, kHkcuRunOnce + L"\\b after"}}},
        {"data of 256 code-page bytes",
         {{L"a before", uni}, {L"b over", over}, {L"c after", uni}},
         {{L"a before", uni, kHkcuRunOnce + L"\\a before"}}},
    };
    for (const auto& c : cases) {
        Planter plant;
        for (const auto& v : c.values) plant.Text(kHkcuRunOnce, v.name, v.text);
        EXPECT_EQ(Scan(matcher_), c.rows) << c.what;
    }
}

// The 64-bit build also reads the start-up keys of the 32-bit view, and its
// rows name the key where the value really is: a removal that opens that
// key deletes the value a 32-bit program wrote.
TEST_F(RegistryScan, ValuesOfThe32BitViewAreFoundWhereTheyAre) {
    // Either build reads both views by their paths in the 64-bit view; a
    // same-named value of the other view, naming another file, is no finding.
    const wchar_t kRun[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    Planter plant;
    plant.Raw(HKEY_LOCAL_MACHINE, kRun, L"w32 virus", REG_SZ, WideBytes(sample_), KEY_WOW64_32KEY);
    plant.Raw(HKEY_LOCAL_MACHINE, kRun, L"w32 virus", REG_SZ, WideBytes(L"C:\\windows\\notepad.exe"),
              KEY_WOW64_64KEY);
    const std::wstring location =
        L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run\\w32 virus";
    EXPECT_EQ(Scan(matcher_), (Rows{{L"w32 virus", sample_, location}}));

    // Split and opened as the removal does: root, key, value, in its view.
    const size_t first = location.find(L'\\'), last = location.rfind(L'\\');
    suite::RegKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, location.substr(first + 1, last - first - 1).c_str(), 0,
                            purgex::RegistryAccess(KEY_SET_VALUE), key.put()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(key.get(), location.substr(last + 1).c_str()), ERROR_SUCCESS);
    suite::RegKey view32;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRun, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, view32.put()),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(view32.get(), L"w32 virus", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    suite::RegKey view64;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRun, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, view64.put()),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(view64.get(), L"w32 virus", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
}

TEST(RegistryLogon, ShellFindingCarriesTheCurrentShellText) {
    // The prefix's own shell file as the sample.
    const auto matcher = MatcherOf({L"C:\\windows\\explorer.exe"});
    SavedValue saved(HKEY_LOCAL_MACHINE, kWinlogon, L"Shell");
    Planter plant;
    plant.Raw(HKEY_LOCAL_MACHINE, kWinlogon, L"Shell", REG_SZ, WideBytes(L"explorer.exe /shell"));
    const Rows rows = Scan(matcher);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              (std::vector<std::wstring>{
                  L"Shell", L"explorer.exe /shell",
                  L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Shell"}));
}

TEST(RegistryLogon, UserinitFindingComesFirstWithTheLogonValueText) {
    // The prefix has no logon program of its own; one is made for the test,
    // in the real System32 also from a 32-bit test.
    const std::wstring userinit = L"C:\\windows\\system32\\userinit.exe";
    const bool made = !suite::FileExists(userinit);
    if (made) {
        ASSERT_TRUE(suite::WriteWholeFile(userinit, Content("userinit", 1500)));
    }
    const auto matcher = MatcherOf({userinit});
    SavedValue saved(HKEY_LOCAL_MACHINE, kWinlogon, L"Userinit");

    const struct {
        const char* what;
        DWORD type;
        std::vector<uint8_t> data;  // empty: no value
        std::wstring filePath;
    } cases[] = {
        {"logon program list", REG_SZ, WideBytes(L"C:\\WINDOWS\\system32\\userinit.exe,"),
         L"C:\\WINDOWS\\system32\\userinit.exe,"},
        {"quoted", REG_SZ, WideBytes(L"\"C:\\WINDOWS\\system32\\userinit.exe\" -x"),
         L"C:\\WINDOWS\\system32\\userinit.exe"},
        {"not a plain string", REG_EXPAND_SZ, WideBytes(L"C:\\WINDOWS\\system32\\userinit.exe"), L""},
        {"a number", REG_DWORD, {1, 0, 0, 0}, L""},
        {"missing", REG_SZ, {}, L""},
    };
    for (const auto& c : cases) {
        Planter plant;
        if (c.data.empty()) {
            suite::RegKey key;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogon, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, key.put()) ==
                ERROR_SUCCESS)
                RegDeleteValueW(key.get(), L"Userinit");
        } else {
            plant.Raw(HKEY_LOCAL_MACHINE, kWinlogon, L"Userinit", c.type, c.data);
        }
        plant.Text(kHkcuRun, L"logon copy", userinit);
        const Rows expected = {{L"Userinit", c.filePath, kUserinitLocation},
                               {L"logon copy", userinit, kHkcuRun + L"\\logon copy"}};
        EXPECT_EQ(Scan(matcher), expected) << c.what;
    }
    if (made) DeleteFileW(suite::NativePath(userinit).c_str());
}

}  // namespace
