// The file-level routines: whole files in, a file written beside its
// destination and renamed into place out.
#include <cerrno>
#include <fstream>
#include <system_error>

#include "lockcore/cipher.h"
#include "lockcore/cipher_parts.h"

namespace lockcore {
namespace fs = std::filesystem;

using namespace cipher_parts;

namespace {

// Encodes or decodes one file through a single in-memory buffer. EncodeFile and DecodeFile share
// one path: clear the abort flag, refuse identical source and destination, load the source,
// transform the buffer in place, then write it through a PendingFile whose Commit is the last step
// that can fail. Early returns need no cleanup of their own, because WorkEnd resets the busy state
// and progress, and PendingFile deletes an uncommitted temporary. Messages built from errno must
// be taken before another call can change it.
std::string ErrnoText(const char* fallback) {
    const int code = errno;
    return code != 0 ? std::generic_category().message(code) : std::string(fallback);
}

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // Checked before the buffer is sized, so an oversized file fails without a huge allocation.
    if (size > kMaxSourceBytes) {
        error = "The file is too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = ErrnoText("The file cannot be opened");
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken delivers fewer bytes and fails here; an empty
    // file gives 0 == 0 and succeeds.
    if (static_cast<uintmax_t>(in.gcount()) != size) {
        error = ErrnoText("The file cannot be read");
        return false;
    }
    return true;
}

// A file written beside its destination and renamed over it when complete;
// removed if it is never committed, so a failure leaves the old file alone.
class PendingFile {
public:
    explicit PendingFile(fs::path destination) : destination_(std::move(destination)) {
        std::uniform_int_distribution<unsigned> dist;
        for (int attempt = 0; attempt < 8; ++attempt) {
            temp_ = destination_;
            // Appends to the file name rather than adding a path component: "a.txt" with a draw of
            // 123 becomes "a.txt.123.part". Staying in the destination's directory lets Commit
            // finish with a plain rename.
            temp_ += "." + std::to_string(dist(Random())) + ".part";
            std::error_code ec;
            if (!fs::exists(temp_, ec) && !ec) break;
        }
        // Cleared so that the caller's ErrnoText after a failed open doesn't report an error left
        // by earlier work.
        errno = 0;
        out_.open(temp_, std::ios::binary | std::ios::trunc);
        opened_ = out_.is_open();
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (committed_) return;
        if (out_.is_open()) out_.close();
        std::error_code ec;
        if (opened_) fs::remove(temp_, ec);
    }

    bool opened() const { return opened_; }
    void Write(const uint8_t* data, size_t length) {
        out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    }

    bool Commit(std::string& error) {
        out_.close();
        // Write checks nothing itself: stream failures are sticky and close flushes what is still
        // buffered, so this one test covers every earlier write.
        if (out_.fail()) {
            error = ErrnoText("The file cannot be written");
            return false;
        }
        std::error_code ec;
        fs::rename(temp_, destination_, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    fs::path destination_;
    fs::path temp_;
    std::ofstream out_;
    bool opened_ = false;
    bool committed_ = false;
};

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Equal spellings match even if nothing exists there; equivalent also catches links and other
    // spellings. When it fails, as for a destination not yet created, it returns false and the
    // paths count as different.
    return a == b || fs::equivalent(a, b, ec);
}

}  // namespace

CipherResult EncodeFile(const fs::path& source, const fs::path& destination, std::string_view key,
                        Work& work) {
    work.ClearAbort();
    WorkEnd end(work);
    if (SameFile(source, destination))
        return Result(CipherStatus::EncodeFailed, "The source and the destination are the same file");

    std::vector<uint8_t> data;
    std::string error;
    work.Busy(true);
    const bool read = ReadWholeFile(source, data, error);
    work.Busy(false);
    if (!read) return Result(CipherStatus::EncodeFailed, error);

    ImageFrame frame;
    CipherResult result = EncodeInPlace(data, FileExtensionOf(source.string()), key, work, frame);
    if (!result.ok()) return result;

    work.Busy(true);
    PendingFile out(destination);
    if (!out.opened()) return Result(CipherStatus::EncodeFailed, ErrnoText("The file cannot be created"));
    // The order forms the image: head, enciphered body, then the two check bytes.
    out.Write(frame.head.data(), frame.head.size());
    out.Write(data.data(), data.size());
    out.Write(frame.check, 2);
    if (!out.Commit(error)) return Result(CipherStatus::EncodeFailed, error);
    return result;
}

CipherResult DecodeFile(const fs::path& source, const fs::path& destination, std::string_view key,
                        Work& work) {
    work.ClearAbort();
    WorkEnd end(work);
    if (SameFile(source, destination))
        return Result(CipherStatus::DecodeFailed, "The source and the destination are the same file");

    std::vector<uint8_t> image;
    std::string error;
    work.Busy(true);
    const bool read = ReadWholeFile(source, image, error);
    work.Busy(false);
    if (!read) return Result(CipherStatus::DecodeFailed, error);

    CipherResult result = DecodeInPlace(image, key, work);
    if (!result.ok()) return result;

    // Created only after decoding succeeded, so a failed decode never touches the destination's
    // directory.
    PendingFile out(destination);
    if (!out.opened()) return Result(CipherStatus::DecodeFailed, ErrnoText("The file cannot be created"));
    out.Write(image.data(), image.size());
    if (!out.Commit(error)) return Result(CipherStatus::DecodeFailed, error);
    return result;
}

}  // namespace lockcore
