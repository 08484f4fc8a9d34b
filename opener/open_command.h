// sealdex-open: a locked file's content restored without running the
// program at its head, on a system without Windows. The same reading and
// checks as the stub's (stub/unlock.h), the single-byte texts made as the
// locking machine made them (uniui/code_page.h), the strong lock's
// cryptography from OpenSSL's libcrypto.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace opener {

enum ExitCode : int {
    kRestored = 0,
    kRefused = 1,       // wrong password or key file
    kDamaged = 2,       // a damaged or changed locked file
    kBadArguments = 3,  // bad arguments, a file that is not a locked file, a target that exists
    kNotWritten = 4,    // the restored file could not be written
};

constexpr unsigned kDefaultCodePage = 1252;

struct Options {
    std::string lockedPath;
    std::string folder;  // empty: the locked file's own folder
    std::string keyFile;
    std::string passwordFile;
    unsigned codePage = kDefaultCodePage;
    bool force = false;
    bool help = false;
    bool version = false;
};

struct ParsedArguments {
    std::optional<Options> options;  // nothing when the arguments are wrong
    std::string error;
};
ParsedArguments ParseArguments(const std::vector<std::string>& args);
std::string Usage();

// What the open needs around it: the terminal and the two outputs. The
// program's own reads the password from /dev/tty without echo; tests answer.
class Console {
public:
    virtual ~Console() = default;
    // The line typed after `prompt`, without its line end; nothing when there
    // is no terminal to ask.
    virtual std::optional<std::string> ReadPassword(const std::string& prompt) = 0;
    virtual void Out(const std::string& text) = 0;
    virtual void Err(const std::string& text) = 0;
};

// "sealdex-open <version>" and a line end: what --version prints, kept whole
// in the program so that a release check finds it.
extern const char kVersionLine[];

int RunOpen(const Options& options, Console& console);
// Parses, then runs: the program's whole life but its signals.
int Main(const std::vector<std::string>& args, Console& console);

}  // namespace opener
