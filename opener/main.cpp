// sealdex-open: restores the content of a locked file without running it.
#include <cstdio>
#include <string>
#include <vector>

#include "opener/open_command.h"
#include "opener/posix_system.h"

namespace {

// Standard output is flushed before a prompt or an error, so the file name and hint already
// printed appear ahead of it even when the output is buffered.
class TerminalConsole : public opener::Console {
public:
    std::optional<std::string> ReadPassword(const std::string& prompt) override {
        std::fflush(stdout);
        return opener::ReadPasswordFromTerminal(prompt);
    }
    void Out(const std::string& text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void Err(const std::string& text) override {
        std::fflush(stdout);
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Comes before Main, so that it is in place by the time RunOpen has a half-written file.
    opener::CleanUpOnSignals();
    TerminalConsole console;
    // The program's own name in argv[0] is left out.
    const int code = opener::Main(std::vector<std::string>(argv + 1, argv + argc), console);
    std::fflush(stdout);
    return code;
}
