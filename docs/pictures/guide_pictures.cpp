// Makes the pictures of the user's guide from real runs: plants an infection
// on the test drive (copies of a "virus" on D:, one of them started and named
// in the Run key, and an autorun.inf), cleans it with Purgex's windows, shows
// what the quarantine kept and a fingerprint list loaded, locks a file with
// Sealdex's window and opens the locked file with Latchkin's. Each step's
// window is captured from the screen, as the user sees it, into OUT\NAME.bmp;
// scripts/guide-pictures runs this under Wine and turns them into PNGs.
//
//   guide_pictures OUT       the pictures
//   guide_pictures --virus   what the planted copies run: waits, like a virus
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleaner/browser/frm_browser.h"
#include "cleaner/frm_main.h"
#include "cleaner/quarantine/frm_quarantine.h"
#include "cleaner/removal/frm_kill.h"
#include "cleaner/removal/frm_report.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/message_loop.h"
#include "common/ui.h"
#include "locker/frm_main.h"
#include "locker/frm_open.h"
#include "locker/stub_image.h"
#include "stub/frm_unlock.h"
#include "ui_test_support.h"
#include "uniui/open_dialog.h"
#include "window_driver.h"

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::WindowDriver;

std::wstring g_out;
bool g_failed = false;

void Fail(const std::wstring& what) {
    fwprintf(stderr, L"guide_pictures: %ls\n", what.c_str());
    g_failed = true;
}

// A 24-bit bottom-up BMP of the screen under the window: what the user sees,
// frame and caption included. Events run for `settleMs` first, for the window
// to paint.
void Capture(HWND window, const std::wstring& name, DWORD settleMs = 600) {
    if (!window) return Fail(L"no window for " + name);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpFor(settleMs);
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return Fail(L"empty window for " + name);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
    {
        suite::WindowDC screen(nullptr);
        suite::MemoryDC memory = suite::MakeMemoryDC(screen.get());
        suite::GdiObject bitmap(CreateCompatibleBitmap(screen.get(), width, height));
        {
            suite::SelectedObject selected(memory.get(), bitmap.get());
            BitBlt(memory.get(), 0, 0, width, height, screen.get(), r.left, r.top, SRCCOPY);
        }
        GetDIBits(memory.get(), static_cast<HBITMAP>(bitmap.get()), 0, static_cast<UINT>(height),
                  pixels.data(), &info, DIB_RGB_COLORS);
    }
    BITMAPFILEHEADER head{};
    head.bfType = 0x4D42;
    head.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    head.bfSize = head.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* file = _wfopen((g_out + L"\\" + name + L".bmp").c_str(), L"wb");
    if (!file) return Fail(L"cannot write " + name);
    fwrite(&head, sizeof head, 1, file);
    fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file);
    fwrite(pixels.data(), 1, pixels.size(), file);
    fclose(file);
    wprintf(L"captured %ls\n", name.c_str());
}

// Captures the next dialog (a message box) once it has painted, presses its
// `button`, and once the box is gone runs `then`.
void CaptureNextDialog(const std::wstring& name, int button = IDOK, std::function<void()> then = nullptr) {
    testsupport::WhenDialogShows(
        [name, button, then](HWND dialog) {
            Capture(dialog, name);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            if (then) testsupport::RunLater(300, then);
        },
        500);
}

void WriteFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    const size_t slash = path.find_last_of(L'\\');
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos && at <= slash;
         at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    suite::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        Fail(L"cannot plant " + path);
}

// --- Purgex: a planted infection found and removed -------------------------

const wchar_t kSample[] = L"D:\\Virus samples\\usb_worm.scr";
const wchar_t kRunningCopy[] = L"D:\\ProgramData\\Update\\svchost.scr";
const wchar_t kHiddenCopy[] = L"D:\\Photos\\Holiday 2026.scr";
const wchar_t kAutorun[] = L"D:\\autorun.inf";
const wchar_t kList[] = L"D:\\Virus samples\\club.hdb";

std::vector<uint8_t> Bytes(const char* text) {
    return std::vector<uint8_t>(text, text + strlen(text));
}

// The virus: this program with a tail, so that its copies differ from the
// running picture maker (which the scan must not suspend).
std::vector<uint8_t> VirusBytes() {
    std::vector<uint8_t> bytes = testsupport::ReadAll(suite::OwnProgramPath());
    const char tail[] = "usb worm of the guide's pictures";
    bytes.insert(bytes.end(), tail, tail + sizeof tail);
    return bytes;
}

void PlantInfection(PROCESS_INFORMATION& running) {
    const std::vector<uint8_t> virus = VirusBytes();
    for (const wchar_t* path : {kSample, kRunningCopy, kHiddenCopy}) WriteFile(path, virus);
    SetFileAttributesW(kHiddenCopy, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    WriteFile(kAutorun,
              Bytes("[autorun]\r\nopen=Photos\\Holiday 2026.scr\r\nshell\\open\\command=Photos\\Holiday "
                    "2026.scr\r\n"));
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr,
                        0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const std::wstring data = kRunningCopy;
        RegSetValueExW(key, L"Windows Update", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    std::wstring command = L"\"" + std::wstring(kRunningCopy) + L"\" --virus";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(kRunningCopy, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &running))
        Fail(L"cannot start the planted copy");
    PumpFor(1500);  // until its image path can be read
}

void PurgexPictures() {
    PROCESS_INFORMATION running{};
    PlantInfection(running);

    purgex::frmMain main;
    bool closed = false;
    main.SetEvents({[&] { closed = true; }, nullptr, nullptr});
    if (!main.Create(SW_SHOW)) return Fail(L"Purgex's window");
    WindowDriver ui(main.handle());
    PumpFor(500);

    // The browser, as "Them vao mau virus" opens it, in the samples' folder
    // (it opens in the current one); closed again unpicked.
    SetCurrentDirectoryW(L"D:\\Virus samples");
    testsupport::RunLater(1500, [] {
        HWND browser = FindWindowW(nullptr, purgex::kBrowserCaption);
        Capture(browser, L"purgex-browser");
        if (browser) PostMessageW(browser, WM_CLOSE, 0, 0);
    });
    ui.Click(purgex::Ctl::cmdAdd);

    main.AddSample(kSample);
    main.LayDanhSachEXT();
    Capture(main.handle(), L"purgex-sample");

    // Early in the registry list's animation: the whole scan of the test
    // drive takes a few seconds.
    ui.Click(purgex::Ctl::cmdStart);
    Capture(main.handle(), L"purgex-scanning", 150);
    if (!PumpUntil([&] { return main.state() == purgex::ScanState::Finished || closed; }, 600000))
        return Fail(L"the scan did not finish");

    HWND report = FindWindowW(nullptr, purgex::kReportCaption);
    Capture(report, L"purgex-report");
    if (report) SendMessageW(report, WM_CLOSE, 0, 0);  // hides it
    Capture(main.handle(), L"purgex-found");

    ui.Click(purgex::Ctl::cmdOption);
    HWND kill = testsupport::WaitForWindow(purgex::kKillCaption);
    Capture(kill, L"purgex-kill");
    if (kill) {
        CaptureNextDialog(L"purgex-killed");
        WindowDriver(kill).Click(WindowDriver(kill).ControlByCaption(L"Diet Virus", L"Button"));
        PumpFor(500);
    }

    // The quarantine window over what the kill removed, wide enough for
    // every column; closed again untouched.
    testsupport::RunLater(1500, [] {
        HWND quarantine = FindWindowW(nullptr, purgex::kQuarantineCaption);
        if (quarantine) SetWindowPos(quarantine, nullptr, 20, 40, 1010, 420, SWP_NOZORDER);
        Capture(quarantine, L"purgex-quarantine");
        if (quarantine) PostMessageW(quarantine, WM_CLOSE, 0, 0);
    });
    ui.Click(purgex::Ctl::cmdQuarantine);
    PumpFor(300);

    if (running.hProcess) {
        TerminateProcess(running.hProcess, 0);
        CloseHandle(running.hProcess);
        CloseHandle(running.hThread);
    }
    DestroyWindow(main.handle());
    PumpFor(300);
}

// A fingerprint list loaded beside a sample file: two good lines, a line
// that is no fingerprint and one with a size of 0, told by their numbers.
void ListPictures() {
    WriteFile(kSample, VirusBytes());  // the kill removed it
    WriteFile(kList, Bytes("# Fingerprints shared by the computer club\r\n"
                           "44D88612FEA8A8F36DE82E1278ABB02F:68:Eicar-Test-Signature\r\n"
                           "7A1C3E5D9B2F4A6C8E0D1B3F5A7C9E2D:245760:Win.Worm.Autorun-1302\r\n"
                           "Win.Trojan.Agent-7781 B3F2A4C6D8E0F1A3\r\n"
                           "9C4E6A8B0D2F4E6A8C0B2D4F6E8A0C2B:0:Empty.Dropper\r\n"));

    purgex::frmMain main;
    if (!main.Create(SW_SHOW)) return Fail(L"Purgex's window for the list");
    main.SetListDialog([](HWND, bool) -> std::optional<std::wstring> { return std::wstring(kList); });
    PumpFor(500);
    main.AddSample(kSample);
    CaptureNextDialog(L"purgex-list-refused");
    WindowDriver(main.handle()).Click(purgex::Ctl::cmdLoadList);
    PumpFor(800);
    Capture(main.handle(), L"purgex-list");
    DestroyWindow(main.handle());
    PumpFor(300);
}

// --- Sealdex and Latchkin: a file locked and opened -------------------------

const wchar_t kDocument[] = L"D:\\Documents\\Budget 2026.xlsx";

std::wstring AnswerChooser(const uniui::OpenDialogRequest&) {
    return kDocument;
}

void SelectTab(HWND window, HWND tabs, int page) {
    TabCtrl_SetCurSel(tabs, page);
    NMHDR header{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(window, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void SealdexPictures() {
    std::vector<uint8_t> sheet(48000);
    for (size_t i = 0; i < sheet.size(); ++i)
        sheet[i] = static_cast<uint8_t>("Budget 2026;rent;food;"[i % 22]);
    WriteFile(kDocument, sheet);
    uniui::SetOpenDialogAnswer(AnswerChooser);

    sealdex::frmMain window;
    if (!window.Create(SW_SHOW)) return Fail(L"Sealdex's window");
    WindowDriver ui(window.handle());
    PumpFor(500);
    Capture(window.handle(), L"sealdex-start");

    ui.Click(sealdex::Ctl::cmdSelectFile);
    ui.Click(sealdex::Ctl::optPass);
    ui.SetText(sealdex::Ctl::lblEnterPass, L"Sunflower-42");
    ui.SetText(sealdex::Ctl::lblEnterPassAgain, L"Sunflower-42");
    ui.SetText(sealdex::Ctl::txtHint, L"the flower and the house number");
    Capture(window.handle(), L"sealdex-lock");

    SelectTab(window.handle(), ui.Control(sealdex::Ctl::tabPages), 1);
    Capture(window.handle(), L"sealdex-options");
    SelectTab(window.handle(), ui.Control(sealdex::Ctl::tabPages), 0);

    // "Ask user": the question after the enciphering, answered No (kept as
    // a .bak), then the success message.
    CaptureNextDialog(L"sealdex-ask", IDNO, [] { CaptureNextDialog(L"sealdex-locked"); });
    ui.Click(sealdex::Ctl::cmdLock);
    PumpUntil([&] { return !window.locking() && !testsupport::VisibleDialogOf(); }, 60000);
    PumpFor(500);
    DestroyWindow(window.handle());
    PumpFor(300);

    const std::wstring locked = std::wstring(kDocument) + L".exe";
    if (!suite::FileExists(locked)) return Fail(L"no locked file");
    latchkin::frmUnlock unlock(locked);
    if (!unlock.Create(SW_SHOW)) return Fail(L"Latchkin's window");
    PumpFor(500);
    Capture(unlock.handle(), L"latchkin-window");
    WindowDriver open(unlock.handle());
    open.SetText(latchkin::Ctl::txtPassword, L"Sunflower-24");
    CaptureNextDialog(L"latchkin-wrong");
    open.Click(latchkin::Ctl::cmdUnlock);
    PumpFor(800);
    DestroyWindow(unlock.handle());
    PumpFor(300);

    // The same file opened in Sealdex, without running it.
    sealdex::frmOpen opened(locked, sealdex::Language::English, sealdex::LoadStubImage());
    if (!opened.Create(nullptr, SW_SHOW)) return Fail(L"Sealdex's open window");
    PumpFor(500);
    WindowDriver(opened.handle()).SetText(sealdex::OpenCtl::txtPassword, L"Sunflower-42");
    Capture(opened.handle(), L"sealdex-open");
    DestroyWindow(opened.handle());
    PumpFor(300);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"--virus") {
        Sleep(600000);
        return 0;
    }
    if (argc < 2) {
        fwprintf(stderr, L"usage: guide_pictures OUT | --virus\n");
        return 2;
    }
    g_out = argv[1];
    CreateDirectoryW(g_out.c_str(), nullptr);
    suite::InitCommonControls();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PurgexPictures();
    ListPictures();
    SealdexPictures();
    return g_failed ? 1 : 0;
}
