// Locking and unlocking on Vietnamese Windows (code page 1258; under Wine,
// LC_ALL=vi_VN.UTF-8), by the real windows: Sealdex's window locks
// "Tiếng Việt.txt" with a Vietnamese password and hint, Latchkin's window
// shows the hint, takes the password and restores the file under its name.
// Elsewhere the test is skipped; ctest runs it under that locale.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/file_find.h"
#include "locker/frm_main.h"
#include "stub/frm_unlock.h"
#include "stub/texts.h"
#include "ui_test_support.h"
#include "uniui/open_dialog.h"
#include "window_driver.h"

namespace {

using testsupport::MessageBoxCatcher;
using testsupport::WindowDriver;

// Code page 1258 has no single byte for U+1EBF or U+1EC7: it keeps tone marks as separate
// combining characters, so a plain one-to-one conversion would lose these letters.
const wchar_t kName[] = L"Ti\u1EBFng Vi\u1EC7t.txt";
const wchar_t kPassword[] = L"m\u1EADt kh\u1EA9u";
const wchar_t kHint[] = L"G\u1EE3i \u00FD: qu\u00EA nh\u00E0 \u0111\u01B0\u1EE3c m\u00F9a";

// AnswerChooser has no state of its own, so the path reaches it through this global, which must be
// set before the select button is clicked.
std::wstring g_chosen;
std::wstring AnswerChooser(const uniui::OpenDialogRequest&) {
    return g_chosen;
}

// The stub's window with its folder browser answered.
class Unlock : public latchkin::frmUnlock {
public:
    using frmUnlock::frmUnlock;
    std::wstring folder;
    std::wstring ChooseFolder() override { return folder; }
};

// Asks for the process's actual ANSI code page, not for the locale that was requested.
bool OnVietnameseWindows() {
    return GetACP() == 1258;
}

TEST(VietnameseWindows, LockAndUnlockAVietnameseNameByTheWindows) {
    if (!OnVietnameseWindows()) {
        wchar_t locale[32] = {};
        GetEnvironmentVariableW(L"LC_ALL", locale, 32);
        // If the Vietnamese locale was requested but the code page is still another one, the setup
        // is broken and the test fails. With any other value, or none, it is merely skipped.
        ASSERT_NE(std::wstring(locale), L"vi_VN.UTF-8")
            << "Wine did not take the Vietnamese code page: is the vi_VN.UTF-8 locale generated "
               "(scripts/install-deps)?";
        GTEST_SKIP() << "needs the Vietnamese code page (LC_ALL=vi_VN.UTF-8)";
    }
    testsupport::ScratchFolder scratch(L"vietnamese");
    std::vector<uint8_t> content(50000);
    // A 9-byte phrase in which 0xE0 is a byte beyond ASCII, masked by a value that changes every
    // 256 bytes, up to 195 at the end.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>("Xin ch\xE0o "[i % 9] ^ (i >> 8));
    const std::wstring file = scratch.Write(kName, content);
    // A folder apart from the locked file's own, so that the listing at the end holds nothing but
    // what the stub wrote.
    const std::wstring restored = scratch / L"restored";
    CreateDirectoryW(restored.c_str(), nullptr);

    {
        using sealdex::Ctl;
        g_chosen = file;
        // The earlier answer is kept and put back right after the click, so the replacement serves
        // this one selection.
        const auto before = uniui::SetOpenDialogAnswer(AnswerChooser);
        sealdex::frmMain locker;
        ASSERT_TRUE(locker.Create(SW_SHOW));
        const WindowDriver ui(locker.handle());
        ui.Click(Ctl::cmdSelectFile);
        uniui::SetOpenDialogAnswer(before);
        EXPECT_EQ(ui.Text(Ctl::lblFileName), kName);
        ui.Click(Ctl::optPass);
        ui.SetText(Ctl::lblEnterPass, kPassword);
        ui.SetText(Ctl::lblEnterPassAgain, kPassword);
        ui.SetText(Ctl::txtHint, kHint);
        SendMessageW(ui.Control(Ctl::opt1), BM_CLICK, 0, 0);  // delete the original

        // Set up just before the lock, so exactly one caught box means that it succeeded without a
        // further question or warning.
        MessageBoxCatcher boxes;
        ui.Click(Ctl::cmdLock);
        ASSERT_EQ(boxes.shown().size(), 1u);
        ASSERT_EQ(boxes.shown()[0].text, L"File locked successfully!");
    }
    EXPECT_FALSE(suite::FileExists(file));
    ASSERT_TRUE(suite::FileExists(file + L".exe"));

    using latchkin::Ctl;
    Unlock stub(file + L".exe");
    // Must be set before the save click, since ChooseFolder hands it out as the user's choice.
    stub.folder = restored;
    bool closed = false;
    stub.SetClosedHandler([&closed] { closed = true; });
    ASSERT_TRUE(stub.Create(SW_SHOW));
    const WindowDriver ui(stub.handle());
    // The label puts its own heading, with a capital U+00DD, before the hint, which itself begins
    // with the same word in lower case.
    EXPECT_EQ(ui.Text(Ctl::lblHints), std::wstring(L"G\u1EE3i \u00DD: ") + kHint);
    ui.SetText(Ctl::txtPassword, kPassword);
    MessageBoxCatcher boxes;
    ui.Click(Ctl::cmdSaveFile);
    // Guards the index below; further boxes may follow the first.
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown()[0].text, latchkin::texts::kPasswordOk);
    EXPECT_TRUE(closed);
    // Exactly one entry, under the composed name: no temporary file is left and no letter was
    // changed on the way.
    EXPECT_EQ(testsupport::NamesIn(restored), std::vector<std::wstring>{kName});
    EXPECT_EQ(testsupport::ReadAll(restored + L"\\" + kName), content);
}

}  // namespace
