#include "opener/posix_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lockcore/md5.h"

namespace opener {

namespace {

// What a signal handler puts right: set while the terminal's echo is off or
// a temporary file exists, read only by the handler.
struct SignalCleanUp {
    volatile sig_atomic_t ttyFd = -1;
    struct termios tty {};
    volatile sig_atomic_t folderFd = -1;
    char pendingName[64] = {};
};
SignalCleanUp g_cleanUp;

void OnEndingSignal(int signal) {
    if (g_cleanUp.ttyFd >= 0) tcsetattr(g_cleanUp.ttyFd, TCSANOW, &g_cleanUp.tty);
    if (g_cleanUp.folderFd >= 0 && g_cleanUp.pendingName[0])
        unlinkat(g_cleanUp.folderFd, g_cleanUp.pendingName, 0);
    // Ends as the signal would have.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

std::string Reason(int code) {
    return std::strerror(code);
}

bool WriteAll(int fd, const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
        const ssize_t written = write(fd, data, bytes);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

// Regular files only: a device or a pipe has no size to trust.
bool OpenRegular(const std::string& path, int& fd, struct stat& status, std::string& error) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = path + ": " + Reason(errno);
        return false;
    }
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + ": not a file";
        close(fd);
        return false;
    }
    return true;
}

}  // namespace

MappedFile::~MappedFile() {
    if (view_) munmap(view_, size_);
}

bool MappedFile::Open(const std::string& path, uint64_t maxBytes, std::string& error) {
    int fd = -1;
    struct stat status {};
    if (!OpenRegular(path, fd, status, error)) return false;
    const auto size = static_cast<uint64_t>(status.st_size);
    if (size == 0 || size > maxBytes) {
        error = path + (size == 0 ? ": the file is empty" : ": the file is too large to be a locked file");
        close(fd);
        return false;
    }
    void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    const int code = errno;
    close(fd);
    if (view == MAP_FAILED) {
        error = path + ": " + Reason(code);
        return false;
    }
    view_ = view;
    size_ = static_cast<size_t>(size);
    return true;
}

std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes, std::string& error) {
    int fd = -1;
    struct stat status {};
    if (!OpenRegular(path, fd, status, error)) return std::nullopt;
    std::string bytes;
    char piece[4096];
    for (;;) {
        const ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path + ": " + Reason(errno);
            close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            error = path + ": the file is too large";
            close(fd);
            return std::nullopt;
        }
        bytes.append(piece, static_cast<size_t>(got));
    }
    close(fd);
    return bytes;
}

std::optional<std::string> KeyFileDigest(const std::string& path, std::string& error) {
    int fd = -1;
    struct stat status {};
    if (!OpenRegular(path, fd, status, error)) return std::nullopt;
    lockcore::Md5 md5;
    uint64_t total = 0;
    std::vector<uint8_t> piece(1 << 20);
    for (;;) {
        const ssize_t got = read(fd, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path + ": " + Reason(errno);
            close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        md5.Update(piece.data(), static_cast<size_t>(got));
        total += static_cast<uint64_t>(got);
    }
    close(fd);
    // The digest of no bytes would be the same key for everyone.
    if (total == 0) {
        error = "The key file is empty, so it cannot be a key.";
        return std::nullopt;
    }
    uint8_t digest[16];
    md5.Final(digest);
    return lockcore::DigestToText(digest);
}

Folder::~Folder() {
    if (fd_ >= 0) close(fd_);
}

bool Folder::Open(const std::string& path, std::string& error) {
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error = path + ": " + Reason(errno);
        return false;
    }
    path_ = path;
    return true;
}

bool Folder::Has(const std::string& name) const {
    struct stat status {};
    return fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

PendingFile::~PendingFile() {
    Discard();
}

void PendingFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!name_.empty()) unlinkat(folder_.fd(), name_.c_str(), 0);
    name_.clear();
    g_cleanUp.pendingName[0] = 0;
    g_cleanUp.folderFd = -1;
}

bool PendingFile::Create() {
    // O_EXCL: never a file or link that is there already, whoever made it.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[sizeof g_cleanUp.pendingName];
        std::snprintf(name, sizeof name, ".sealdex-open-%ld-%u.tmp", static_cast<long>(getpid()), ++counter);
        fd_ = openat(folder_.fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) {
            // Told to the signal handler only once it is ours: a file of that
            // name that was there already is never removed.
            name_ = name;
            g_cleanUp.folderFd = folder_.fd();
            std::memcpy(g_cleanUp.pendingName, name, sizeof name);
            return true;
        }
        if (errno != EEXIST) break;
    }
    code_ = errno;
    return false;
}

bool PendingFile::Put(std::vector<uint8_t>& stretch) {
    if (code_ != 0 || (fd_ < 0 && !Create())) return false;
    if (!WriteAll(fd_, stretch.data(), stretch.size())) {
        code_ = errno;
        return false;
    }
    stretch.clear();
    return true;
}

std::string PendingFile::Error() const {
    return code_ ? Reason(code_) : std::string();
}

bool PendingFile::MoveTo(const std::string& name, bool replace, std::string& error) {
    if (fd_ < 0 && code_ == 0) Create();  // an empty original still gets its file
    // The permissions the user's mask gives a new file; on disk before it
    // takes the name.
    const mode_t mask = umask(0);
    umask(mask);
    if (code_ == 0 && (fchmod(fd_, 0666 & ~mask) != 0 || fsync(fd_) != 0)) code_ = errno;
    if (code_ == 0 && close(fd_) != 0) code_ = errno;
    fd_ = -1;
    if (code_ != 0) {
        error = Reason(code_);
        Discard();
        return false;
    }
    int moved = -1;
    if (replace) {
        moved = renameat(folder_.fd(), name_.c_str(), folder_.fd(), name.c_str());
    } else {
#ifdef RENAME_NOREPLACE
        moved = renameat2(folder_.fd(), name_.c_str(), folder_.fd(), name.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
#endif
        {
            // A link fails on an existing name as the rename above does.
            moved = linkat(folder_.fd(), name_.c_str(), folder_.fd(), name.c_str(), 0);
            if (moved == 0)
                unlinkat(folder_.fd(), name_.c_str(), 0);
            else if (errno != EEXIST && !folder_.Has(name))  // a file system without links
                moved = renameat(folder_.fd(), name_.c_str(), folder_.fd(), name.c_str());
        }
    }
    if (moved != 0) {
        error =
            errno == EEXIST ? name + " appeared in the folder meanwhile; it stays as it was" : Reason(errno);
        Discard();
        return false;
    }
    name_.clear();
    Discard();
    return true;
}

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    struct termios saved {};
    if (tcgetattr(tty, &saved) != 0) {
        close(tty);
        return std::nullopt;
    }
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    g_cleanUp.tty = saved;
    g_cleanUp.ttyFd = tty;
    tcsetattr(tty, TCSAFLUSH, &quiet);
    WriteAll(tty, reinterpret_cast<const uint8_t*>(prompt.data()), prompt.size());
    std::string line;
    bool ended = false;
    constexpr size_t kMaxLine = 64 * 1024;
    while (!ended && line.size() < kMaxLine) {
        char c = 0;
        const ssize_t got = read(tty, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (c == '\n')
            ended = true;
        else
            line.push_back(c);
    }
    tcsetattr(tty, TCSAFLUSH, &saved);
    g_cleanUp.ttyFd = -1;
    WriteAll(tty, reinterpret_cast<const uint8_t*>("\n"), 1);
    close(tty);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void CleanUpOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

}  // namespace opener
