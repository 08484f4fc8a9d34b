// sealdex-open on a 100 MB strong locked file, locked as the locker locks it
// (600,000 rounds, 1 MiB chunks): the whole run of the tool, reading,
// checking, deriving the key, opening every chunk and writing the file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "opener/open_command.h"
#include "opener/openssl_crypto.h"

namespace {

// Decimal megabytes: 100,000,000 bytes, not 100 MiB.
constexpr size_t kContentBytes = 100u * 1000u * 1000u;
constexpr int kRounds = 3;
constexpr char kPassword[] = "correct horse battery staple";

// The words of the Windows benchmark, so that HE3 meets the same text.
std::vector<uint8_t> MakeText(size_t size) {
    static const char* const kWords[] = {"the",  "of",     "and",    "locked", "file",  "report", "a",
                                         "to",   "window", "stub",   "in",     "hint",  "is",     "for",
                                         "Save", "Run",    "folder", "with",   "2024,", "key."};
    constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
    // A fixed seed gives the same text on every run, so figures can be compared. It must not be
    // zero, because the xorshift steps below would then stay at zero.
    uint32_t seed = 2463534242u;
    std::vector<uint8_t> out;
    // The loop may overshoot by part of a word and its separator; the spare bytes avoid a
    // reallocation, and resize cuts the excess.
    out.reserve(size + 16);
    size_t line = 0;
    while (out.size() < size) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Multiplying two picks favours the words at the front, as in real text: 10 and 10 give
        // 100 / 20 = 5, and the highest, 19 and 19, give 361 / 20 = 18, inside the table.
        const size_t pick = (seed % kWordCount) * ((seed >> 8) % kWordCount) / kWordCount;
        for (const char* c = kWords[pick]; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
        // Counts every word as six characters whatever its length, so a line ends after twelve
        // words, when the count reaches 72.
        line += 6;
        if (line > 70) {
            out.push_back('\r');
            out.push_back('\n');
            line = 0;
        } else {
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

// Builds the file in the order the format needs: key, compressed form, its length in the head, key
// check, then the sealed chunks. Any failure gives an empty vector, which main takes as a failed
// preparation.
std::vector<uint8_t> StrongLocked(const std::vector<uint8_t>& content) {
    lockcore::StrongHead head;
    head.name = "report.txt";
    head.hint = "No hint!";
    // Fixed patterns instead of random bytes (the salt begins 1, 38, 75), so each run derives the
    // same key.
    for (uint8_t i = 0; i < sizeof head.salt; ++i) head.salt[i] = static_cast<uint8_t>(i * 37 + 1);
    for (uint8_t i = 0; i < sizeof head.prefix; ++i) head.prefix[i] = static_cast<uint8_t>(i * 11 + 5);
    uint8_t key[lockcore::kStrongKeyBytes];
    opener::OpensslAesGcm aead;
    // A copy, because HuffmanEncode replaces its input and main still needs the original content
    // for the comparison.
    std::vector<uint8_t> form = content;
    lockcore::Work work;
    if (!opener::DeriveStrongKey(kPassword, head, key) || !aead.SetKey(key) ||
        lockcore::HuffmanEncode(form, work) != lockcore::He3Status::Ok)
        return {};
    // The length after compression, so it can only be set once the encoding is done.
    head.formBytes = form.size();
    if (!lockcore::SealKeyCheck(head, aead)) return {};
    std::optional<std::vector<uint8_t>> data = lockcore::SealStrongData(head, form, aead, work);
    if (!data) return {};
    // A small program part is enough because the tool never runs it. It ends in the zero byte that
    // the record overwrites.
    std::vector<uint8_t> stub(4096, 0x90);
    stub.back() = 0;
    return lockcore::ComposeLockedFile(stub, lockcore::BuildStrongDescription(head, std::move(*data), {}))
        .value_or(std::vector<uint8_t>{});
}

// Keeps error text for a failed round and drops the rest. A request for a password would end the
// run with an error, which cannot happen while --password-file is given.
class Quiet : public opener::Console {
public:
    std::string err;
    std::optional<std::string> ReadPassword(const std::string&) override { return std::nullopt; }
    void Out(const std::string&) override {}
    void Err(const std::string& text) override { err += text; }
};

}  // namespace

int main() {
    namespace fs = std::filesystem;
    // mkdtemp writes the real name over the X characters, so this must be a writable array.
    char name[] = "/tmp/sealdex-open-bench.XXXXXX";
    if (!mkdtemp(name)) return 1;
    const fs::path folder = name;
    const std::vector<uint8_t> content = MakeText(kContentBytes);
    const std::vector<uint8_t> locked = StrongLocked(content);
    if (locked.empty()) {
        std::fprintf(stderr, "cannot prepare the strong locked file\n");
        return 1;
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool opens it.
    std::ofstream(folder / "report.txt.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(locked.data()), static_cast<std::streamsize>(locked.size()));
    std::ofstream(folder / "password") << kPassword << "\n";
    double best = 1e9;
    int code = 0;
    for (int round = 0; round < kRounds && code == 0; ++round) {
        // Without --force the tool refuses an existing target, so the last round's file has to go.
        // This happens before the clock starts.
        fs::remove(folder / "report.txt");
        Quiet console;
        const auto start = std::chrono::steady_clock::now();
        code = opener::Main(
            {(folder / "report.txt.exe").string(), "--password-file", (folder / "password").string()},
            console);
        // The fastest round counts, as the one least disturbed by other work on the machine.
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (code != 0) std::fprintf(stderr, "sealdex-open failed (%d): %s", code, console.err.c_str());
    }
    std::ifstream restored(folder / "report.txt", std::ios::binary);
    // Compares the file of the last round; the figure is printed only when it matches.
    const bool same =
        code == 0 && std::vector<uint8_t>(std::istreambuf_iterator<char>(restored), {}) == content;
    fs::remove_all(folder);
    if (!same) {
        std::fprintf(stderr, "the restored file differs from the original\n");
        return 1;
    }
    std::printf("figure sealdex_open_native_strong_seconds %.3f s\n", best);
    return 0;
}
