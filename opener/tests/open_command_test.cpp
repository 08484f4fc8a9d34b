// sealdex-open on locked files made by the core's own writer: every mode
// and both ways back, the program part's check, wrong passwords, changed,
// damaged and truncated files, stored names that try to leave the folder,
// existing files, and the locking machine's code page.
#include "opener/open_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "lockcore/locked_file.h"
#include "lockcore/md5.h"
#include "lockcore/strong.h"
#include "locker/language.h"
#include "opener/tests/strong_fixture.h"
#include "stub/tests/locked_file_fixture.h"

namespace opener {
namespace {

namespace fs = std::filesystem;
using latchkin::testing::Bytes;
using latchkin::testing::LockRecipe;

class RecordingConsole : public Console {
public:
    std::optional<std::string> answer;  // what the terminal gives
    std::string out, err;
    std::vector<std::string> events;

    std::optional<std::string> ReadPassword(const std::string& prompt) override {
        events.push_back("ask " + prompt);
        return answer;
    }
    void Out(const std::string& text) override {
        out += text;
        events.push_back("out " + text);
    }
    void Err(const std::string& text) override { err += text; }
};

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void WriteText(const fs::path& path, const std::string& text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

Bytes Content(size_t n) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 31) ^ (i >> 7) ^ (i % 251));
    return bytes;
}

enum class Mode { Stored, Enciphered, Strong };
const char* const kModeNames[] = {"stored", "enciphered", "strong"};

Bytes Locked(const LockRecipe& recipe, Mode mode, const Bytes& stub = {}) {
    LockRecipe r = recipe;
    r.enciphered = mode == Mode::Enciphered;
    if (mode == Mode::Strong) return latchkin::testing::Compose(testing::DescribeStrong(r), stub);
    return latchkin::testing::Lock(r, stub);
}

std::string KeyDigest(const Bytes& key) {
    lockcore::Md5 md5;
    md5.Update(key.data(), key.size());
    uint8_t digest[16];
    md5.Final(digest);
    return lockcore::DigestToText(digest);
}

class SealdexOpen : public ::testing::Test {
protected:
    fs::path top;
    fs::path folder;  // where the locked file lies, and the restore goes by default
    RecordingConsole console;

    void SetUp() override {
        char name[] = "/tmp/sealdex-open-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        top = name;
        folder = top / "files";
        fs::create_directory(folder);
    }
    void TearDown() override { fs::remove_all(top); }

    std::string Plant(const Bytes& locked, const std::string& name = "report.doc.exe") {
        WriteBytes(folder / name, locked);
        return (folder / name).string();
    }
    std::string PasswordFile(const std::string& text) {
        WriteText(top / "password.txt", text);
        return (top / "password.txt").string();
    }
    int Open(std::vector<std::string> args) {
        console = RecordingConsole{};
        console.answer = std::nullopt;
        return Main(args, console);
    }
    int OpenWithPassword(const std::string& locked, const std::string& password,
                         std::vector<std::string> more = {}) {
        std::vector<std::string> args{locked, "--password-file", PasswordFile(password + "\n")};
        args.insert(args.end(), more.begin(), more.end());
        return Open(args);
    }
};

TEST_F(SealdexOpen, EveryModeRestoresByteForByteByPasswordAndByKeyFile) {
    const Bytes key = Content(3000);
    WriteBytes(top / "key.bin", key);
    for (const Mode mode : {Mode::Stored, Mode::Enciphered, Mode::Strong}) {
        for (const bool byKeyFile : {false, true}) {
            SCOPED_TRACE(std::string(kModeNames[static_cast<int>(mode)]) +
                         (byKeyFile ? " key file" : " password"));
            fs::remove_all(folder);
            fs::create_directory(folder);
            LockRecipe recipe;
            recipe.content = Content(150000);
            if (byKeyFile) recipe.password = KeyDigest(key);
            const std::string locked = Plant(Locked(recipe, mode));
            const int code = byKeyFile ? Open({locked, "--key-file", (top / "key.bin").string()})
                                       : OpenWithPassword(locked, "open sesame");
            ASSERT_EQ(code, kRestored) << console.err;
            EXPECT_EQ(ReadBytes(folder / "report.doc"), recipe.content);
            EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"report.doc", "report.doc.exe"}));
            EXPECT_NE(console.out.find("File: report.doc\nHint: the usual one\n"), std::string::npos)
                << console.out;
            EXPECT_NE(console.out.find("Restored: " + (folder / "report.doc").string()), std::string::npos);
        }
    }
}

TEST_F(SealdexOpen, TheProgramIsKnownOnlyWhenItIsAStubThisVersionWrites) {
    const Bytes win64 = ReadBytes(STUB_WIN64), win32 = ReadBytes(STUB_WIN32);
    ASSERT_GT(win64.size(), 10000u);
    ASSERT_GT(win32.size(), 10000u);
    Bytes infected = win64;
    infected[infected.size() / 2] ^= 1;
    Bytes grown = win32;
    grown.insert(grown.end() - 1, 0x90);
    const struct {
        const char* what;
        const Bytes& stub;
        bool known;
    } cases[] = {
        {"the 64-bit stub", win64, true},
        {"the 32-bit stub", win32, true},
        {"one byte changed", infected, false},
        {"one byte more", grown, false},
        {"another program", latchkin::testing::FakeStub(), false},
    };
    for (const auto& c : cases) {
        for (const Mode mode : {Mode::Stored, Mode::Strong}) {
            SCOPED_TRACE(std::string(c.what) + " " + kModeNames[static_cast<int>(mode)]);
            fs::remove(folder / "report.doc");
            LockRecipe recipe;
            const int code = OpenWithPassword(Plant(Locked(recipe, mode, c.stub)), "open sesame");
            // The content opens either way: only the program is not to be run.
            ASSERT_EQ(code, kRestored) << console.err;
            EXPECT_EQ(ReadBytes(folder / "report.doc"), recipe.content);
            EXPECT_EQ(console.err.find(sealdex::kAlteredProgram.english) != std::string::npos, !c.known)
                << console.err;
        }
    }
}

TEST_F(SealdexOpen, AWrongPasswordOrKeyFileIsRefusedAndNothingIsWritten) {
    WriteBytes(top / "other.key", Content(100));
    for (const Mode mode : {Mode::Stored, Mode::Enciphered, Mode::Strong}) {
        SCOPED_TRACE(kModeNames[static_cast<int>(mode)]);
        LockRecipe recipe;
        const std::string locked = Plant(Locked(recipe, mode));
        EXPECT_EQ(OpenWithPassword(locked, "Open sesame"), kRefused);
        EXPECT_NE(console.err.find("Password Failed!"), std::string::npos) << console.err;
        EXPECT_EQ(Open({locked, "--key-file", (top / "other.key").string()}), kRefused);
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"report.doc.exe"});
    }
}

TEST_F(SealdexOpen, ChangedOrDamagedFilesAreRefusedBeforeAnythingIsWritten) {
    LockRecipe recipe;
    recipe.content = Content(20000);
    recipe.enciphered = true;
    const lockcore::LockedFileDescription enciphered = latchkin::testing::Describe(recipe);
    lockcore::LockedFileDescription damaged = enciphered;
    const std::string entry = lockcore::LocateContent(damaged)->entryName;
    damaged.TakeBytes(entry);
    Bytes image = *enciphered.FindBytes(entry);
    image[image.size() / 2] ^= 0x20;
    damaged.Write(entry, image);

    const lockcore::LockedFileDescription strong = testing::DescribeStrong(recipe);
    lockcore::LockedFileDescription changedChunk = strong, changedLastChunk = strong, changedHead = strong;
    Bytes data = *strong.FindBytes(lockcore::kStrongDataEntry);
    data[100] ^= 1;
    changedChunk.Write(lockcore::kStrongDataEntry, data);
    data[100] ^= 1;
    data[data.size() - 20] ^= 1;
    changedLastChunk.Write(lockcore::kStrongDataEntry, data);
    Bytes head = *strong.FindBytes(lockcore::kStrongHeadEntry);
    head[50] ^= 1;
    changedHead.Write(lockcore::kStrongHeadEntry, head);

    const struct {
        const char* what;
        lockcore::LockedFileDescription description;
    } cases[] = {
        {"hint edited", latchkin::testing::WithText(enciphered, lockcore::kHintEntry, "another hint")},
        {"name edited", latchkin::testing::WithText(enciphered, lockcore::kFileNameEntry, "other.doc")},
        {"enciphered content damaged", damaged},
        {"strong first chunk changed", changedChunk},
        {"strong last chunk changed", changedLastChunk},
        {"strong head changed", changedHead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenWithPassword(Plant(latchkin::testing::Compose(c.description)), "open sesame"), kDamaged)
            << console.err;
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"report.doc.exe"});
    }
    EXPECT_NE(console.err.find("File's data has been changed!"), std::string::npos);
}

TEST_F(SealdexOpen, WhatIsNoLockedFileIsRefusedAsBadInput) {
    const Bytes locked = Locked(LockRecipe{}, Mode::Enciphered);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"one byte short", Bytes(locked.begin(), locked.end() - 1)},
        {"cut in half", Bytes(locked.begin(), locked.begin() + static_cast<long>(locked.size() / 2))},
        {"its program alone", latchkin::testing::FakeStub()},
        {"four bytes", Bytes{1, 0, 0, 0}},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenWithPassword(Plant(c.bytes), "open sesame"), kBadArguments);
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"report.doc.exe"});
    }
    EXPECT_EQ(OpenWithPassword((folder / "missing.exe").string(), "x"), kBadArguments);
    EXPECT_EQ(OpenWithPassword(folder.string(), "x"), kBadArguments);
}

TEST_F(SealdexOpen, TheStoredNameNeverLeadsOutOfTheChosenFolder) {
    const fs::path out = folder / "out";
    const struct {
        const char* stored;
        const char* written;  // null: refused
    } cases[] = {
        {"../escape.txt", "escape.txt"},
        {"..\\..\\escape.txt", "escape.txt"},
        {"/etc/passwd", "passwd"},
        {"sub/dir/x.txt", "x.txt"},
        {"a:b?.txt", "a_b_.txt"},
        {"tab\there", "tab_here"},
        {"..", nullptr},
        {"CON.txt", nullptr},
    };
    for (const auto& c : cases) {
        for (const Mode mode : {Mode::Stored, Mode::Strong}) {
            SCOPED_TRACE(std::string(c.stored) + " " + kModeNames[static_cast<int>(mode)]);
            fs::remove_all(out);
            fs::create_directory(out);
            LockRecipe recipe;
            recipe.fileName = c.stored;
            const int code =
                OpenWithPassword(Plant(Locked(recipe, mode)), "open sesame", {"-o", out.string()});
            EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"out", "report.doc.exe"}));
            EXPECT_EQ(NamesIn(top), (std::set<std::string>{"files", "password.txt"}));
            if (!c.written) {
                EXPECT_EQ(code, kDamaged);
                EXPECT_TRUE(fs::is_empty(out));
                continue;
            }
            ASSERT_EQ(code, kRestored) << console.err;
            EXPECT_EQ(NamesIn(out), std::set<std::string>{c.written});
            EXPECT_EQ(ReadBytes(out / c.written), recipe.content);
        }
    }
}

TEST_F(SealdexOpen, AnExistingFileIsReplacedOnlyWhenForced) {
    LockRecipe recipe;
    const std::string locked = Plant(Locked(recipe, Mode::Enciphered));
    const std::string own = "the user's own report";
    WriteText(folder / "report.doc", own);
    EXPECT_EQ(OpenWithPassword(locked, "open sesame"), kBadArguments);
    EXPECT_NE(console.err.find("--force"), std::string::npos);
    EXPECT_EQ(ReadBytes(folder / "report.doc"), Bytes(own.begin(), own.end()));
    ASSERT_EQ(OpenWithPassword(locked, "open sesame", {"--force"}), kRestored) << console.err;
    EXPECT_EQ(ReadBytes(folder / "report.doc"), recipe.content);

    // A link planted under the name counts as a file there; forced, the link
    // itself is replaced and what it points at stays.
    fs::remove(folder / "report.doc");
    const std::string untouched = "not to be touched";
    WriteText(top / "elsewhere", untouched);
    fs::create_symlink(top / "elsewhere", folder / "report.doc");
    EXPECT_EQ(OpenWithPassword(locked, "open sesame"), kBadArguments);
    ASSERT_EQ(OpenWithPassword(locked, "open sesame", {"--force"}), kRestored) << console.err;
    EXPECT_FALSE(fs::is_symlink(folder / "report.doc"));
    EXPECT_EQ(ReadBytes(folder / "report.doc"), recipe.content);
    EXPECT_EQ(ReadBytes(top / "elsewhere"), Bytes(untouched.begin(), untouched.end()));
}

TEST_F(SealdexOpen, ThePasswordIsMadeOnTheLockingMachinesCodePage) {
    const struct {
        const char* stored;  // the password as the locker's code page made it
        const char* typed;   // UTF-8
        const char* codePage;
        int code;
    } cases[] = {
        {"caf\xE9", "caf\xC3\xA9", nullptr, kRestored},                                   // 1252 unless told
        {"m\xE2\xF2t kh\xE2\xD2u", "m\xE1\xBA\xADt kh\xE1\xBA\xA9u", "1258", kRestored},  // decomposed
        {"m\xE2\xF2t kh\xE2\xD2u", "m\xE1\xBA\xADt kh\xE1\xBA\xA9u", "1252", kRefused},
        {"a", "\xC4\x83", "1252", kRestored},  // best fit: "ă" is "a" there
        {"\xCF\xE0\xF0", "\xD0\x9F\xD0\xB0\xD1\x80", "1251", kRestored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        LockRecipe recipe;
        recipe.password = c.stored;
        const std::string locked = Plant(Locked(recipe, Mode::Enciphered));
        std::vector<std::string> more;
        if (c.codePage) more = {"--codepage", c.codePage};
        EXPECT_EQ(OpenWithPassword(locked, c.typed, more), c.code) << console.err;
        fs::remove(folder / "report.doc");
    }

    // The name and hint shown, and the name written, as the locking machine showed them.
    LockRecipe vietnamese;
    vietnamese.hint = "Ti\xEA\xECng Vi\xEA\xF2t";
    vietnamese.fileName = "b\xE1o c\xE1o.txt";
    ASSERT_EQ(
        OpenWithPassword(Plant(Locked(vietnamese, Mode::Stored)), "open sesame", {"--codepage", "1258"}),
        kRestored)
        << console.err;
    EXPECT_NE(console.out.find("Hint: Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t\n"), std::string::npos) << console.out;
    EXPECT_TRUE(fs::exists(folder / "b\xC3\xA1o c\xC3\xA1o.txt"));

    // A strong lock keeps the typed UTF-8 whatever the page.
    LockRecipe strong;
    strong.password = "m\xE1\xBA\xADt kh\xE1\xBA\xA9u";
    strong.fileName = "Th\xC6\xB0.txt";
    ASSERT_EQ(OpenWithPassword(Plant(Locked(strong, Mode::Strong)), strong.password, {"--codepage", "1252"}),
              kRestored)
        << console.err;
    EXPECT_TRUE(fs::exists(folder / "Th\xC6\xB0.txt"));
}

TEST_F(SealdexOpen, ThePasswordIsAskedAtTheTerminalOnceTheHintIsShown) {
    const std::string locked = Plant(Locked(LockRecipe{}, Mode::Enciphered));
    console = RecordingConsole{};
    console.answer = "open sesame";
    ASSERT_EQ(Main({locked}, console), kRestored) << console.err;
    ASSERT_GE(console.events.size(), 3u);
    EXPECT_EQ(console.events[0], "out File: report.doc\n");
    EXPECT_EQ(console.events[1], "out Hint: the usual one\n");
    EXPECT_EQ(console.events[2], "ask Password: ");

    fs::remove(folder / "report.doc");
    console = RecordingConsole{};  // no terminal
    EXPECT_EQ(Main({locked}, console), kBadArguments);
    EXPECT_NE(console.err.find("--password-file"), std::string::npos);

    // Only the password file's first line counts, with or without its CR.
    WriteText(top / "crlf.txt", "open sesame\r\nsecond line\n");
    EXPECT_EQ(Open({locked, "--password-file", (top / "crlf.txt").string()}), kRestored) << console.err;
}

TEST_F(SealdexOpen, ArgumentsAreChecked) {
    const std::string locked = Plant(Locked(LockRecipe{}, Mode::Stored));
    const std::string key = (top / "key").string();
    WriteText(key, "k");
    const std::vector<std::vector<std::string>> bad = {
        {},
        {locked, locked},
        {locked, "--key-file", key, "--password-file", key},
        {locked, "-o"},
        {locked, "--codepage", "65001"},
        {locked, "--codepage", "12x"},
        {locked, "--codepage=1252", "--codepage", "1258"},
        {locked, "--colour"},
        {locked, "--key-file="},
        {locked, "-o", (folder / "no such folder").string(), "--key-file", key},
    };
    for (const auto& args : bad) {
        EXPECT_EQ(Open(args), kBadArguments) << ::testing::PrintToString(args);
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"report.doc.exe"});
    }
    EXPECT_EQ(Open({"--help"}), kRestored);
    EXPECT_EQ(console.out.rfind("usage: sealdex-open FILE", 0), 0u);
    EXPECT_EQ(Open({"--version"}), kRestored);
    EXPECT_EQ(console.out.rfind("sealdex-open ", 0), 0u);
    // "--" ends the options: a file may begin with a dash.
    fs::rename(locked, folder / "-x.exe");
    EXPECT_EQ(Open({"--key-file", key, "--", (folder / "-x.exe").string()}), kRefused);
}

}  // namespace
}  // namespace opener
