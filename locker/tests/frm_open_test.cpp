// frmOpen in-process: locked files of every mode opened by password and by
// key file; the program at their head compared with this build's stub and
// the other architecture's, and a program that would leave a marker if run
// never run; wrong passwords, changed and forged files refused as the stub
// refuses them; an existing file replaced only after a question; keys.
#include "locker/frm_open.h"

#include <gtest/gtest.h>

#include <deque>

#include "common/file_find.h"
#include "common/message_loop.h"
#include "common/strong_crypto.h"
#include "common/text.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "locker/frm_main.h"
#include "locker/stub_image.h"
#include "stub/tests/locked_file_fixture.h"
#include "stub/texts.h"
#include "ui_test_support.h"
#include "uniui/open_dialog.h"
#include "window_driver.h"

namespace sealdex {
namespace {

using latchkin::testing::Bytes;
using latchkin::testing::LockRecipe;
using testsupport::MessageBoxCatcher;
using testsupport::ScratchFolder;
using testsupport::WindowDriver;
namespace texts = latchkin::texts;

constexpr int kOtherStubResource = 102;  // the other architecture's stub, carried by the test

enum class Mode { Stored, Enciphered, Strong };
const wchar_t* const kModeNames[] = {L"stored", L"enciphered", L"strong"};

Bytes Content(size_t n) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 3) ^ (i * i >> 5));
    return bytes;
}

// A strong lock of the recipe as the locker makes it, at the lowest count a
// reader takes; `change` may alter its sealed data.
lockcore::LockedFileDescription DescribeStrong(const LockRecipe& recipe,
                                               const std::function<void(Bytes&)>& change = {}) {
    lockcore::StrongHead head;
    head.iterations = lockcore::kStrongMinIterations;
    head.chunkBytes = 4096;
    head.name = recipe.fileName;
    head.hint = recipe.hint;
    suite::SystemRandom(head.salt, sizeof head.salt);
    suite::SystemRandom(head.prefix, sizeof head.prefix);
    uint8_t key[lockcore::kStrongKeyBytes];
    suite::AesGcm aead;
    Bytes form = recipe.content;
    lockcore::Work work;
    EXPECT_TRUE(suite::Pbkdf2Sha256(recipe.password.data(), recipe.password.size(), head.salt,
                                    sizeof head.salt, head.iterations, key, sizeof key));
    EXPECT_TRUE(aead.SetKey(key));
    EXPECT_EQ(lockcore::HuffmanEncode(form, work), lockcore::He3Status::Ok);
    head.formBytes = form.size();
    EXPECT_TRUE(lockcore::SealKeyCheck(head, aead));
    Bytes data = lockcore::SealStrongData(head, form, aead, work).value_or(Bytes{});
    if (change) change(data);
    return lockcore::BuildStrongDescription(head, std::move(data), recipe.icon);
}

Bytes Locked(const LockRecipe& recipe, Mode mode, const Bytes& stub) {
    LockRecipe r = recipe;
    r.enciphered = mode == Mode::Enciphered;
    if (mode == Mode::Strong) return latchkin::testing::Compose(DescribeStrong(r), stub);
    return latchkin::testing::Lock(r, stub);
}

Bytes OtherStub() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kOtherStubResource), kStubResourceType);
    const auto* bytes =
        found ? static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found))) : nullptr;
    return bytes ? Bytes(bytes, bytes + SizeofResource(nullptr, found)) : Bytes{};
}

// The window with its choosers answered by the test.
class TestOpen : public frmOpen {
public:
    using frmOpen::frmOpen;
    std::wstring keyFile, folder;  // "": cancelled
    bool closed = false;
    std::function<void()> whenAccepted;  // once, as "Password OK!" shows

    std::wstring ChooseKeyFile() override { return keyFile; }
    std::wstring BrowseFolder(const std::wstring&) override { return folder; }
    void ShowMessage(const std::wstring& text, const wchar_t* title, UINT icon) override {
        if (text == texts::kPasswordOk && whenAccepted) std::exchange(whenAccepted, nullptr)();
        frmOpen::ShowMessage(text, title, icon);
    }
};

class OpenWindow : public ::testing::Test {
protected:
    ScratchFolder scratch{L"sealdex-open"};
    std::wstring chosen = scratch / L"chosen";
    MessageBoxCatcher boxes;
    const Bytes stub = LoadStubImage();

    void SetUp() override {
        ASSERT_FALSE(stub.empty());
        CreateDirectoryW(chosen.c_str(), nullptr);
    }

    std::unique_ptr<TestOpen> Open(const Bytes& file, Language language = Language::English,
                                   const std::wstring& name = L"report.doc.exe") {
        auto window = std::make_unique<TestOpen>(scratch.Write(name, file), language, stub);
        window->SetClosedHandler([w = window.get()] { w->closed = true; });
        if (!window->Create(nullptr, SW_HIDE)) window.reset();
        return window;
    }
    static WindowDriver Ui(const TestOpen& window) { return WindowDriver(window.handle()); }
    void Save(TestOpen& window, const std::wstring& password, const std::wstring& folder) {
        Ui(window).SetText(OpenCtl::txtPassword, password);
        Ui(window).SetText(OpenCtl::txtFolder, folder);
        Ui(window).Click(OpenCtl::cmdSave);
    }
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> shown;
        for (const auto& box : boxes.shown()) shown.push_back(box.text);
        return shown;
    }
};

TEST_F(OpenWindow, EveryModeOpensByPasswordAndByKeyFileIntoTheFolderShown) {
    const std::wstring key = scratch.Write(L"key.jpg", std::string("any file can be a key"));
    for (const Mode mode : {Mode::Stored, Mode::Enciphered, Mode::Strong}) {
        for (const bool byKeyFile : {false, true}) {
            SCOPED_TRACE(std::wstring(kModeNames[static_cast<int>(mode)]) + (byKeyFile ? L" key file" : L""));
            LockRecipe recipe;
            recipe.content = Content(70000);
            if (byKeyFile) recipe.password = suite::ToAnsi(latchkin::PasswordFromKeyFile(key).password);
            auto window = Open(Locked(recipe, mode, stub));
            ASSERT_TRUE(window);
            EXPECT_EQ(window->program(), ProgramPart::Known);
            EXPECT_FALSE(Ui(*window).Shown(OpenCtl::lblWarning));
            EXPECT_EQ(Ui(*window).Text(OpenCtl::lblFileName), L"report.doc");
            EXPECT_EQ(Ui(*window).Text(OpenCtl::lblHint), L"the usual one");
            EXPECT_EQ(Ui(*window).Text(OpenCtl::txtFolder), scratch.path());  // the locked file's own folder
            if (byKeyFile) {
                window->keyFile = key;
                Ui(*window).Click(OpenCtl::cmdChooseKey);
                EXPECT_EQ(Ui(*window).Text(OpenCtl::txtPassword).size(), 32u);
                Ui(*window).Click(OpenCtl::cmdSave);
            } else {
                Ui(*window).SetText(OpenCtl::txtPassword, L"open sesame");
                Ui(*window).Click(OpenCtl::cmdSave);
            }
            EXPECT_TRUE(window->closed);
            EXPECT_EQ(testsupport::ReadAll(scratch / L"report.doc"), recipe.content);
            EXPECT_EQ(boxes.shown().back().text, texts::kPasswordOk);
            DeleteFileW((scratch / L"report.doc").c_str());
        }
    }
}

TEST_F(OpenWindow, OnlyTheStubsThisVersionWritesAreKnownAndTheWarningComesBeforeThePassword) {
    const Bytes other = OtherStub();
    ASSERT_GT(other.size(), 10000u);
    ASSERT_NE(other, stub);
    Bytes changed = stub;
    changed[changed.size() / 3] ^= 0x40;
    const struct {
        const wchar_t* what;
        Bytes program;
        bool known;
    } cases[] = {
        {L"this build's stub", stub, true},
        {L"the other build's stub", other, true},
        {L"one byte changed", changed, false},
        {L"another program", latchkin::testing::FakeStub(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = boxes.shown().size();
        auto window = Open(Locked(LockRecipe{}, Mode::Enciphered, c.program));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->program() == ProgramPart::Known, c.known);
        EXPECT_EQ(Ui(*window).Shown(OpenCtl::lblWarning), !c.known);
        ASSERT_EQ(boxes.shown().size(), before + (c.known ? 0 : 1));
        if (!c.known) {
            EXPECT_EQ(boxes.shown().back().text, InLanguage(kAlteredProgram, Language::English).text);
            EXPECT_EQ(boxes.shown().back().icon, static_cast<UINT>(MB_ICONEXCLAMATION));
            EXPECT_EQ(Ui(*window).Text(OpenCtl::lblWarning), boxes.shown().back().text);
        }
        // The content opens either way.
        Save(*window, L"open sesame", chosen);
        EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), LockRecipe{}.content);
        DeleteFileW((chosen + L"\\report.doc").c_str());
    }
    auto vietnamese = Open(Locked(LockRecipe{}, Mode::Stored, changed), Language::Vietnamese);
    ASSERT_TRUE(vietnamese);
    EXPECT_EQ(boxes.shown().back().text, InLanguage(kAlteredProgram, Language::Vietnamese).text);
}

TEST_F(OpenWindow, AProgramThatWouldLeaveAMarkerIsNeverRun) {
    const Bytes marker = testsupport::ReadAll(testsupport::OwnFolder() + L"\\marker.exe");
    ASSERT_FALSE(marker.empty());
    ASSERT_EQ(marker.back(), 0);
    const std::wstring markerFile = scratch / L"ran-marker.txt";
    for (const Mode mode : {Mode::Enciphered, Mode::Strong}) {
        SCOPED_TRACE(kModeNames[static_cast<int>(mode)]);
        LockRecipe recipe;
        recipe.content = Content(5000);
        const Bytes locked = Locked(recipe, mode, marker);
        {
            // Run, the locked file is that program: the test would see it.
            const std::wstring proof = scratch.Write(L"proof.exe", locked);
            testsupport::RunningProgram run(proof);
            ASSERT_TRUE(run.WaitForExit(30000));
            ASSERT_TRUE(suite::FileExists(markerFile));
            DeleteFileW(markerFile.c_str());
            DeleteFileW(proof.c_str());
        }
        auto window = Open(locked);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->program(), ProgramPart::Altered);
        EXPECT_EQ(boxes.shown().back().text, InLanguage(kAlteredProgram, Language::English).text);
        Save(*window, L"open sesame", chosen);
        EXPECT_TRUE(window->closed);
        EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), recipe.content);
        testsupport::PumpFor(500);
        EXPECT_FALSE(suite::FileExists(markerFile));
        DeleteFileW((chosen + L"\\report.doc").c_str());
    }
}

TEST_F(OpenWindow, AWrongPasswordIsRefusedAsTheStubRefusesIt) {
    for (const Mode mode : {Mode::Stored, Mode::Strong}) {
        auto window = Open(Locked(LockRecipe{}, mode, stub));
        ASSERT_TRUE(window);
        const size_t before = boxes.shown().size();
        Save(*window, L"Open sesame", chosen);
        ASSERT_EQ(boxes.shown().size(), before + 1);
        EXPECT_EQ(boxes.shown().back().text, texts::kPasswordFailed);
        EXPECT_EQ(boxes.shown().back().title, texts::kPasswordFailedTitle);
        EXPECT_EQ(Ui(*window).Text(OpenCtl::txtPassword), L"");
        EXPECT_FALSE(window->closed);
        EXPECT_TRUE(Ui(*window).Enabled(OpenCtl::cmdSave));
        EXPECT_TRUE(testsupport::NamesIn(chosen).empty());
    }
}

TEST_F(OpenWindow, ChangedAndForgedFilesAreRefused) {
    // Refused at once, as the stub refuses them: no window.
    const lockcore::LockedFileDescription description = latchkin::testing::Describe(LockRecipe{});
    const Bytes good = latchkin::testing::Compose(description, stub);
    EXPECT_FALSE(Open(latchkin::testing::Compose(
        latchkin::testing::WithText(description, lockcore::kFileNameEntry, "report.exe"), stub)));
    EXPECT_EQ(boxes.shown().back().title, texts::kTamperedTitle);
    EXPECT_EQ(boxes.shown().back().text, texts::kTamperedText);
    EXPECT_FALSE(Open(Bytes(good.begin(), good.end() - 3)));
    EXPECT_EQ(boxes.shown().back().text, open_texts::kNotLocked);
    EXPECT_FALSE(Open(stub));
    EXPECT_EQ(boxes.shown().back().text, open_texts::kNotLocked);

    // A strong lock's changed chunk shows once the key is known; nothing is written.
    LockRecipe recipe;
    recipe.content = Content(20000);
    auto window =
        Open(latchkin::testing::Compose(DescribeStrong(recipe, [](Bytes& d) { d[5000] ^= 1; }), stub));
    ASSERT_TRUE(window);
    Save(*window, L"open sesame", chosen);
    EXPECT_EQ(boxes.shown().back().title, texts::kTamperedTitle);
    EXPECT_TRUE(window->closed);
    EXPECT_TRUE(testsupport::NamesIn(chosen).empty());
}

TEST_F(OpenWindow, AnExistingFileIsReplacedOnlyAfterAQuestion) {
    LockRecipe recipe;
    recipe.enciphered = true;
    const std::string own = "the user's own report";
    const std::wstring existing = scratch.Write(L"chosen\\report.doc", own);
    auto window = Open(latchkin::testing::Lock(recipe, stub));
    ASSERT_TRUE(window);
    boxes.Answer(IDNO);
    Save(*window, L"open sesame", chosen);
    EXPECT_EQ(boxes.shown().back().text, existing + open_texts::kReplaceQuestion);
    EXPECT_EQ(boxes.shown().back().icon, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_FALSE(window->closed);
    EXPECT_EQ(testsupport::ReadAll(existing), Bytes(own.begin(), own.end()));
    EXPECT_EQ(testsupport::NamesIn(chosen), std::vector<std::wstring>{L"report.doc"});  // nothing beside it

    boxes.Answer(IDYES);
    boxes.Answer(IDOK);  // "Password OK!"
    Save(*window, L"open sesame", chosen);
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(testsupport::ReadAll(existing), recipe.content);
}

TEST_F(OpenWindow, KeysAndClosingBehaveAsInTheStub) {
    // Enter in the password box saves.
    auto window = Open(latchkin::testing::Lock(LockRecipe{}, stub));
    ASSERT_TRUE(window);
    WindowDriver ui = Ui(*window);
    ui.SetText(OpenCtl::txtPassword, L"open sesame");
    ui.SetText(OpenCtl::txtFolder, chosen);
    SetForegroundWindow(window->handle());
    SetFocus(ui.Control(OpenCtl::txtPassword));
    MSG enter{ui.Control(OpenCtl::txtPassword), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    if (!suite::PreTranslate(enter)) {
        TranslateMessage(&enter);
        DispatchMessageW(&enter);
    }
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(testsupport::NamesIn(chosen), std::vector<std::wstring>{L"report.doc"});

    // No folder: asked for one, nothing restored. Escape closes.
    auto second = Open(latchkin::testing::Lock(LockRecipe{}, stub), Language::English, L"other.exe");
    ASSERT_TRUE(second);
    Save(*second, L"open sesame", scratch / L"no such folder");
    EXPECT_EQ(boxes.shown().back().text, open_texts::kNoFolder);
    EXPECT_FALSE(second->closed);
    SendMessageW(second->handle(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(second->closed);

    // Closing while a restore runs stops it; nothing is written.
    const std::string kept = "kept";
    scratch.Write(L"chosen\\report.doc", kept);
    LockRecipe large;
    large.enciphered = true;
    large.content = Content(3000000);
    auto third = Open(latchkin::testing::Lock(large, stub), Language::English, L"third.exe");
    ASSERT_TRUE(third);
    third->whenAccepted = [&] { PostMessageW(third->handle(), WM_CLOSE, 0, 0); };
    boxes.Answer(IDYES);
    boxes.Answer(IDOK);
    Save(*third, L"open sesame", chosen);
    EXPECT_TRUE(third->closed);
    EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), Bytes(kept.begin(), kept.end()));
    EXPECT_EQ(testsupport::NamesIn(chosen), std::vector<std::wstring>{L"report.doc"});
}

TEST_F(OpenWindow, TheLockersButtonChoosesALockedFileAndOpensIt) {
    static std::wstring choice;
    static uniui::OpenDialogRequest asked;
    choice = scratch.Write(L"report.doc.exe", Locked(LockRecipe{}, Mode::Enciphered, stub));
    const uniui::OpenDialogAnswer before = uniui::SetOpenDialogAnswer([](const uniui::OpenDialogRequest& r) {
        asked = r;
        return choice;
    });
    frmMain locker;
    ASSERT_TRUE(locker.Create(SW_SHOW));
    bool seen = false;
    testsupport::RunLater(300, [&] {
        HWND open = FindWindowW(nullptr, kOpenCaption);
        seen = open != nullptr && GetWindow(open, GW_OWNER) == locker.handle();
        if (open) SendMessageW(open, WM_CLOSE, 0, 0);
    });
    WindowDriver(locker.handle()).Click(Ctl::cmdOpenLocked);
    uniui::SetOpenDialogAnswer(before);
    EXPECT_TRUE(seen);
    EXPECT_EQ(asked.title, open_texts::kChooseTitle);
    EXPECT_EQ(asked.filter.substr(0, 20), L"Locked files (*.exe)");
    EXPECT_TRUE(IsWindowEnabled(locker.handle()));
}

}  // namespace
}  // namespace sealdex
