// Sealdex's open of a 100 MB strong locked file ("Open Locked File - Sealdex",
// read, checked and saved) against Latchkin's restore of the same file in the
// stub's own window ("Save"), each window hidden and its messages answered,
// on the test drive. The file is locked as the locker locks it (600,000
// rounds, 1 MiB chunks) behind this build's stub.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/control_table.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/message_loop.h"
#include "common/strong_crypto.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "locker/frm_open.h"
#include "locker/stub_image.h"
#include "stub/frm_unlock.h"

namespace {

// Decimal megabytes: 100,000,000 bytes, not the 104,857,600 of 100 MiB.
constexpr size_t kContentBytes = 100u * 1000u * 1000u;
constexpr int kRounds = 3;
const wchar_t kRoot[] = L"D:\\open-bench";
const char kPassword[] = "correct horse battery staple";

// Words of a small vocabulary in a skewed order, with line breaks: text HE3
// compresses, as the restore benchmark's.
std::vector<uint8_t> MakeText(size_t size) {
    static const char* const kWords[] = {"the",  "of",     "and",    "locked", "file",  "report", "a",
                                         "to",   "window", "stub",   "in",     "hint",  "is",     "for",
                                         "Save", "Run",    "folder", "with",   "2024,", "key."};
    constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
    // A fixed seed gives the same text on each run. It must not be 0, since the shifts and
    // exclusive-ors below would then yield 0 forever.
    uint32_t seed = 2463534242u;
    std::vector<uint8_t> out;
    // The loop may pass the size by one word and its separator. From size - 1, a six-letter word
    // and a line break end at size + 7, so the 16 spare bytes avoid a reallocation.
    out.reserve(size + 16);
    size_t line = 0;
    while (out.size() < size) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Two draws of 0 to 19 are multiplied and divided by 20, which favours low indices: 7 and
        // 12 give 84 / 20 = 4, "file". The highest result is 19 * 19 / 20 = 18.
        const size_t pick = (seed % kWordCount) * ((seed >> 8) % kWordCount) / kWordCount;
        for (const char* c = kWords[pick]; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
        // Counts six columns for each word whatever its length, so a line break follows every
        // twelfth word, when the count reaches 72.
        line += 6;
        if (line > 70) {
            out.push_back('\r');
            out.push_back('\n');
            line = 0;
        } else {
            out.push_back(' ');
        }
    }
    // Cuts the overshoot, possibly in the middle of a word, so that the length is exact.
    out.resize(size);
    return out;
}

// Builds the locked file in memory: random salt and prefix, key from password and salt,
// compression, key check, sealed data, then the description joined to the stub. Each step uses
// what the earlier ones left in the head or the key, so the order matters. A failing step gives an
// empty vector.
std::vector<uint8_t> StrongLocked(const std::vector<uint8_t>& content, const std::vector<uint8_t>& stub) {
    lockcore::StrongHead head;
    head.name = "report.txt";
    head.hint = "No hint!";
    // The salt must be in place before the derivation below, which reads it from the head.
    suite::SystemRandom(head.salt, sizeof head.salt);
    suite::SystemRandom(head.prefix, sizeof head.prefix);
    uint8_t key[lockcore::kStrongKeyBytes];
    // One less than the array's size, so that the terminating zero is not taken as part of the
    // password.
    if (!suite::Pbkdf2Sha256(kPassword, sizeof kPassword - 1, head.salt, sizeof head.salt, head.iterations,
                             key, sizeof key))
        return {};
    suite::AesGcm aead;
    // A copy, because the encoder replaces its input with the compressed form and the caller still
    // needs the content to compare the restored files with.
    std::vector<uint8_t> form = content;
    lockcore::Work work;
    if (!aead.SetKey(key) || lockcore::HuffmanEncode(form, work) != lockcore::He3Status::Ok) return {};
    // The compressed length, not the content's. It is known only after encoding and must be set
    // before the head goes to the two sealing calls.
    head.formBytes = form.size();
    if (!lockcore::SealKeyCheck(head, aead)) return {};
    std::optional<std::vector<uint8_t>> data = lockcore::SealStrongData(head, form, aead, work);
    if (!data) return {};
    return lockcore::ComposeLockedFile(stub, lockcore::BuildStrongDescription(head, std::move(*data), {}))
        .value_or(std::vector<uint8_t>{});
}

double Seconds() {
    LARGE_INTEGER frequency{}, now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Finds a control by its id at any depth. EnumChildWindows also visits children of children,
// whereas GetDlgItem would look at direct children alone. The first match wins, and nullptr means
// there is none.
HWND ControlIn(HWND window, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    // The enumeration finishes before the call returns, so the callback may safely work on the
    // local search through its pointer.
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) != s->id) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The stub's window saving into a fixed folder, its messages unseen.
class QuietUnlock : public latchkin::frmUnlock {
public:
    QuietUnlock(std::wstring locked, std::wstring folder)
        : frmUnlock(std::move(locked)), folder_(std::move(folder)) {}
    std::wstring ChooseFolder() override { return folder_; }
    // A real message box would wait for a click in a hidden run and its waiting would count as
    // restore time.
    void ShowMessage(const std::wstring&, const wchar_t*, UINT) override {}

private:
    std::wstring folder_;
};

// Sealdex's window, its messages answered.
class QuietOpen : public sealdex::frmOpen {
public:
    using frmOpen::frmOpen;

protected:
    // Answers every question with Yes at once, so that none can hold up the timed save.
    int Ask(const std::wstring&, const std::wstring&, UINT, bool) override { return IDYES; }
};

// Times the window's creation as well as the restore. A result of -1 means that the window could
// not be created; whether the content came out right is settled by the comparison in wmain.
double LatchkinRestore(const std::wstring& locked, const std::wstring& folder) {
    const double start = Seconds();
    QuietUnlock window(locked, folder);
    if (!window.Create(SW_HIDE)) return -1;
    SetWindowTextA(ControlIn(window.handle(), suite::ControlId(latchkin::Ctl::txtPassword)), kPassword);
    // SendMessageW returns after the window has handled the click, so work done inside the handler
    // falls within the measured time.
    SendMessageW(ControlIn(window.handle(), suite::ControlId(latchkin::Ctl::cmdSaveFile)), BM_CLICK, 0, 0);
    return Seconds() - start;
}

// The counterpart of LatchkinRestore, timed from the same point. Here the folder is typed into the
// window's own box, and the window's last result decides between a time and -1.
double SealdexOpen(const std::wstring& locked, const std::wstring& folder, const std::vector<uint8_t>& stub) {
    const double start = Seconds();
    QuietOpen window(locked, sealdex::Language::English, stub);
    if (!window.Create(nullptr, SW_HIDE)) return -1;
    SetWindowTextA(ControlIn(window.handle(), suite::ControlId(sealdex::OpenCtl::txtPassword)), kPassword);
    SetWindowTextW(ControlIn(window.handle(), suite::ControlId(sealdex::OpenCtl::txtFolder)), folder.c_str());
    SendMessageW(ControlIn(window.handle(), suite::ControlId(sealdex::OpenCtl::cmdSave)), BM_CLICK, 0, 0);
    return window.lastResult().outcome == latchkin::RestoreOutcome::Restored ? Seconds() - start : -1;
}

}  // namespace

int wmain() {
    suite::InitCommonControls();
    CreateDirectoryW(kRoot, nullptr);
    const std::wstring locked = std::wstring(kRoot) + L"\\report.txt.exe";
    const std::wstring byStub = std::wstring(kRoot) + L"\\latchkin",
                       bySealdex = std::wstring(kRoot) + L"\\sealdex";
    CreateDirectoryW(byStub.c_str(), nullptr);
    CreateDirectoryW(bySealdex.c_str(), nullptr);
    const std::vector<uint8_t> stub = sealdex::LoadStubImage();
    const std::vector<uint8_t> content = MakeText(kContentBytes);
    // The stub is tested first, so without one the costly derivation and sealing are skipped.
    if (stub.empty() || !suite::WriteWholeFile(locked, StrongLocked(content, stub))) {
        std::fprintf(stderr, "cannot prepare the strong locked file\n");
        return 1;
    }
    // Larger than any real time, so the first round replaces both values.
    double stubBest = 1e9, sealdexBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts with neither output present, so a file left by an earlier round cannot
        // stand in for this one. In the first round there may be nothing to delete, and that
        // failure is ignored.
        DeleteFileW((byStub + L"\\report.txt").c_str());
        DeleteFileW((bySealdex + L"\\report.txt").c_str());
        const double restored = LatchkinRestore(locked, byStub);
        const double opened = SealdexOpen(locked, bySealdex, stub);
        if (restored < 0 || opened < 0) {
            std::fprintf(stderr, "a restore failed\n");
            return 1;
        }
        stubBest = std::min(stubBest, restored);
        sealdexBest = std::min(sealdexBest, opened);
    }
    // Done after the rounds, outside the timing, on what the last round left. A missing or empty
    // file differs from the content and fails here too.
    if (suite::ReadWholeFile(byStub + L"\\report.txt") != content ||
        suite::ReadWholeFile(bySealdex + L"\\report.txt") != content) {
        std::fprintf(stderr, "a restored file differs from the original\n");
        return 1;
    }
    std::printf("figure sealdex_open_strong_seconds %.3f s\n", sealdexBest);
    std::printf("figure latchkin_window_strong_seconds %.3f s\n", stubBest);
    // Above 1 means that Sealdex's window took longer than the stub's.
    std::printf("figure sealdex_open_over_restore %.3f ratio\n", sealdexBest / stubBest);
    return 0;
}
