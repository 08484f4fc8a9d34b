// The program itself at a terminal: the hint shown, the password asked for
// without echo, and the terminal's echo given back when Ctrl+C ends it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "stub/tests/locked_file_fixture.h"

namespace {

namespace fs = std::filesystem;

// The program on a new terminal; `Read` collects what it writes there.
class OnTerminal {
public:
    explicit OnTerminal(const std::string& locked) {
        // The child gets the new terminal as its standard streams and controlling terminal; the
        // parent keeps the master side.
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            execl(SEALDEX_OPEN, SEALDEX_OPEN, locked.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. Unlike exit, _exit skips the exit handlers and
            // buffered output copied from the test process.
            _exit(127);
        }
    }
    ~OnTerminal() {
        // Zero means the child still runs, for instance after a failed assertion. Once Wait has
        // reaped it, pid_ is -1, so a stale process number is not signalled.
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }
    // Reads until `text` has appeared (true) or 20 s passed.
    bool ReadUntil(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            // Slices of 100 ms let the deadline be checked while the program stays silent.
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[512];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            // Linux reports a read error once the terminal's other side is closed, so an ended
            // program stops the loop before the 20 s are over.
            if (got <= 0) break;
            seen_.append(buffer, static_cast<size_t>(got));
        }
        return seen_.find(text) != std::string::npos;
    }
    void Type(const std::string& text) {
        // A failed ASSERT returns from Type only; the calling test runs on.
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    bool EchoOn() const {
        termios t{};
        // The master shares its settings with the program's side, so this still answers after the
        // program has ended.
        return tcgetattr(master_, &t) == 0 && (t.c_lflag & ECHO);
    }
    const std::string& seen() const { return seen_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string seen_;
};

class Terminal : public ::testing::Test {
protected:
    fs::path folder;
    std::string locked;
    latchkin::testing::LockRecipe recipe;
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, hence a writable array.
        char name[] = "/tmp/sealdex-open-tty.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        recipe.enciphered = true;
        locked = (folder / "report.doc.exe").string();
        const auto bytes = latchkin::testing::Lock(recipe);
        std::ofstream(locked, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(Terminal, ThePasswordIsTypedWithoutEchoAfterTheHint) {
    OnTerminal program(locked);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.ReadUntil("Password: ")) << program.seen();
    // A missing hint gives npos, the largest size_t, so this fails then too.
    EXPECT_LT(program.seen().find("Hint: the usual one"), program.seen().find("Password: "));
    program.Type("open sesame\n");
    ASSERT_TRUE(program.ReadUntil("Restored: ")) << program.seen();
    const int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(program.seen().find("open sesame"), std::string::npos) << program.seen();
    std::ifstream restored(folder / "report.doc", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}),
              std::string(recipe.content.begin(), recipe.content.end()));
}

TEST_F(Terminal, CtrlCAtThePromptGivesTheEchoBack) {
    OnTerminal program(locked);
    ASSERT_TRUE(program.ReadUntil("Password: ")) << program.seen();
    // Checked as soon as the prompt is seen, so the echo has to be off before the prompt is
    // written.
    EXPECT_FALSE(program.EchoOn());
    // Byte 3 is the terminal's interrupt character, which becomes SIGINT for the foreground
    // program.
    program.Type("\x03");
    const int status = program.Wait();
    // Holds only if the signal itself ended the program; catching it and exiting with a code would
    // fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(program.EchoOn());
    // Just the locked file may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
