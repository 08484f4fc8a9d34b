// The restore of a 100 MB enciphered file, without the window, against the
// core's DecodeFile of the same CipherImage, on the test drive. The restore
// also reads and checks the whole locked file and writes beside the target,
// so the figure is what the stub's own steps cost over deciphering alone.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/strong_crypto.h"
#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "stub/restore.h"
#include "stub/tests/locked_file_fixture.h"

namespace {

constexpr size_t kContentBytes = 100u * 1000u * 1000u;
// The best round of each measurement is reported, which damps disturbances from the rest of the
// system.
constexpr int kRounds = 3;
const wchar_t kRoot[] = L"D:\\restore-bench";
const char kPassword[] = "correct horse battery staple";

// Text-like bytes: words of a small vocabulary in a skewed pseudo-random
// order, with line breaks, so that HE3 has something to compress.
std::vector<uint8_t> MakeText(size_t size) {
    static const char* const kWords[] = {"the",  "of",     "and",    "locked", "file",  "report", "a",
                                         "to",   "window", "stub",   "in",     "hint",  "is",     "for",
                                         "Save", "Run",    "folder", "with",   "2024,", "key."};
    constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
    // The fixed seed makes the same text in each run. It must not be zero, because the shifts and
    // XORs below would then yield zero forever.
    uint32_t seed = 2463534242u;
    std::vector<uint8_t> out;
    // The last word may overshoot: at most 6 letters plus a line break, 8 bytes, follow a size
    // below the target, so 16 spare bytes avoid a reallocation.
    out.reserve(size + 16);
    size_t line = 0;
    while (out.size() < size) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Both factors lie between 0 and 19, so the result is at most 361 / 20 = 18 and stays
        // inside the table. Factors 10 and 10 give word 5, and a zero in either gives word 0.
        const size_t pick =
            (seed % kWordCount) * ((seed >> 8) % kWordCount) / kWordCount;  // skewed to the start
        for (const char* c = kWords[pick]; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
        // Counts a flat 6 per word whatever its length, so the break comes after the twelfth word,
        // when the sum reaches 72.
        line += 6;
        if (line > 70) {
            out.push_back('\r');
            out.push_back('\n');
            line = 0;
        } else {
            out.push_back(' ');
        }
    }
    // Cuts the overshoot, possibly in the middle of a word.
    out.resize(size);
    return out;
}

double Seconds() {
    static LARGE_INTEGER frequency{};
    // The counter's frequency does not change while the system runs, so one query serves all later
    // calls.
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// "Save" into a fixed folder, without messages.
class QuietHost : public latchkin::RestoreHost {
public:
    explicit QuietHost(std::wstring folder) : folder_(std::move(folder)) {}
    // Keeps the latest text instead of showing it, so a round is not held up by a message box and
    // main can print the reason when a restore fails.
    void ShowMessage(const std::wstring& text, const wchar_t*, UINT) override { last_ = text; }
    std::wstring ChooseFolder() override { return folder_; }
    std::wstring Templates() override { return folder_; }
    const std::wstring& last() const { return last_; }

private:
    std::wstring folder_;
    std::wstring last_;
};

// A strong lock of the same file, as the locker makes it (600,000 rounds,
// 1 MiB chunks); `kdfSeconds` is what the one key derivation took.
std::vector<uint8_t> StrongLocked(const latchkin::testing::LockRecipe& recipe, double& kdfSeconds) {
    // The iteration count and chunk size are not set here, so the head's own defaults apply.
    lockcore::StrongHead head;
    head.name = recipe.fileName;
    head.hint = recipe.hint;
    // The salt has to be filled before the derivation below, which takes it as input.
    suite::SystemRandom(head.salt, sizeof head.salt);
    suite::SystemRandom(head.prefix, sizeof head.prefix);
    uint8_t key[lockcore::kStrongKeyBytes];
    const double start = Seconds();
    if (!suite::Pbkdf2Sha256(recipe.password.data(), recipe.password.size(), head.salt, sizeof head.salt,
                             head.iterations, key, sizeof key))
        return {};
    // Covers the derivation alone; encoding and sealing come later and stay out of the figure. A
    // failed derivation leaves the caller's value untouched.
    kdfSeconds = Seconds() - start;
    suite::AesGcm aead;
    std::vector<uint8_t> form = recipe.content;
    lockcore::Work work;
    if (!aead.SetKey(key) || lockcore::HuffmanEncode(form, work) != lockcore::He3Status::Ok) return {};
    // The size after encoding, which differs from that of the content; it is set before the head
    // goes into the sealing calls.
    head.formBytes = form.size();
    if (!lockcore::SealKeyCheck(head, aead)) return {};
    std::optional<std::vector<uint8_t>> data = lockcore::SealStrongData(head, form, aead, work);
    if (!data) return {};
    return latchkin::testing::Compose(lockcore::BuildStrongDescription(head, std::move(*data), recipe.icon));
}

}  // namespace

int main() {
    using namespace latchkin;
    // The result is ignored because the folder may be left from an earlier run; if it really could
    // not be made, the writes below fail.
    CreateDirectoryW(kRoot, nullptr);
    const std::wstring lockedPath = std::wstring(kRoot) + L"\\report.txt.exe";
    const std::wstring imagePath = std::wstring(kRoot) + L"\\report.cipher";
    const std::wstring decodedPath = std::wstring(kRoot) + L"\\decoded.txt";
    const std::wstring restoredFolder = std::wstring(kRoot) + L"\\restored";
    CreateDirectoryW(restoredFolder.c_str(), nullptr);

    testing::LockRecipe recipe;
    recipe.password = kPassword;
    recipe.fileName = "report.txt";
    recipe.content = MakeText(kContentBytes);
    recipe.enciphered = true;
    const lockcore::LockedFileDescription description = testing::Describe(recipe);
    const std::optional<lockcore::LocatedContent> content = lockcore::LocateContent(description);
    // The first test guards the dereference in the last one. The located content goes to a file of
    // its own, so that DecodeFile starts from a file just as the restore does.
    if (!content || !suite::WriteWholeFile(lockedPath, testing::Compose(description)) ||
        !suite::WriteWholeFile(imagePath, *content->content)) {
        std::fprintf(stderr, "cannot prepare the locked file\n");
        return 1;
    }
    const std::string key = lockcore::ContentKey(recipe.password, recipe.hint, recipe.fileName);
    // Widening byte by byte is right only for ASCII, which kPassword is; another password would
    // need a real UTF-8 conversion.
    const std::wstring password(recipe.password.begin(), recipe.password.end());

    const std::wstring strongPath = std::wstring(kRoot) + L"\\strong.txt.exe";
    const std::wstring strongFolder = std::wstring(kRoot) + L"\\strong";
    CreateDirectoryW(strongFolder.c_str(), nullptr);
    double kdfSeconds = 0;
    if (!suite::WriteWholeFile(strongPath, StrongLocked(recipe, kdfSeconds))) {
        std::fprintf(stderr, "cannot prepare the strong locked file\n");
        return 1;
    }

    // Start values far above a real duration, so the first round replaces them.
    double decodeBest = 1e9, restoreBest = 1e9, strongBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        lockcore::Work work;
        double start = Seconds();
        const lockcore::CipherResult decoded = lockcore::DecodeFile(imagePath, decodedPath, key, work);
        // The time is taken before the result is checked; a failed round cannot distort the
        // figures, since it ends the program before they are printed.
        decodeBest = std::min(decodeBest, Seconds() - start);
        if (!decoded.ok()) {
            std::fprintf(stderr, "DecodeFile failed: %s\n", decoded.errorText.c_str());
            return 1;
        }

        // Made before the clock is read, so that setting up the host is not timed.
        QuietHost host(restoredFolder);
        start = Seconds();
        const RestoreResult restored = RestoreFile(lockedPath, password, RestoreAction::Save, host);
        restoreBest = std::min(restoreBest, Seconds() - start);
        if (restored.outcome != RestoreOutcome::Restored) {
            std::fprintf(stderr, "the restore failed: %ls\n", host.last().c_str());
            return 1;
        }

        QuietHost strongHost(strongFolder);
        start = Seconds();
        const RestoreResult strong = RestoreFile(strongPath, password, RestoreAction::Save, strongHost);
        strongBest = std::min(strongBest, Seconds() - start);
        if (strong.outcome != RestoreOutcome::Restored) {
            std::fprintf(stderr, "the strong restore failed: %ls\n", strongHost.last().c_str());
            return 1;
        }
    }
    // Compared once after the last round, which keeps these reads out of the timings. The figures
    // are printed only if the three outputs equal the original content.
    if (suite::ReadWholeFile(restoredFolder + L"\\report.txt") != recipe.content ||
        suite::ReadWholeFile(decodedPath) != recipe.content ||
        suite::ReadWholeFile(strongFolder + L"\\report.txt") != recipe.content) {
        std::fprintf(stderr, "a restored file differs from the original\n");
        return 1;
    }
    std::printf("figure decodefile_seconds %.3f s\n", decodeBest);
    std::printf("figure restore_seconds %.3f s\n", restoreBest);
    // Divides the two best times, which may come from different rounds: 1.5 s over 1.2 s prints
    // 1.250.
    std::printf("figure restore_over_decodefile %.3f ratio\n", restoreBest / decodeBest);
    std::printf("figure strong_restore_seconds %.3f s\n", strongBest);
    // The divisor is again the DecodeFile time of the enciphered file, so both ratios share one
    // base and can be compared.
    std::printf("figure strong_restore_over_decodefile %.3f ratio\n", strongBest / decodeBest);
    // Measured once while the strong file was prepared, not during the timed rounds.
    std::printf("figure strong_kdf_ms %.0f ms\n", kdfSeconds * 1000);
    return 0;
}
