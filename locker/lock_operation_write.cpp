// Writing a locked file in blocks, each through the test probe first, and
// streaming a description around its content rather than joining it.
#include <exception>
#include <ostream>
#include <streambuf>

#include "lockcore/locked_file.h"
#include "locker/lock_operation_parts.h"

namespace sealdex {

namespace {

WriteProbe g_writeProbe = nullptr;
PlacedProbe g_placedProbe = nullptr;

}  // namespace

namespace lock_parts {

DWORD WriteToFile(HANDLE file, const uint8_t* data, size_t size) {
    std::vector<uint8_t> probed;
    while (size > 0) {
        const DWORD count = static_cast<DWORD>(std::min<size_t>(size, kBlock));
        const uint8_t* block = data;
        if (g_writeProbe) {
            probed.assign(data, data + count);
            if (const DWORD error = g_writeProbe(probed.data(), count)) return error;
            block = probed.data();
        }
        DWORD written = 0;
        if (!WriteFile(file, block, count, &written, nullptr)) return GetLastError();
        if (written != count) return ERROR_HANDLE_DISK_FULL;
        data += count;
        size -= count;
    }
    return 0;
}

namespace {

// Passes what is written to a file handle in blocks, through the test probe;
// keeps the first error and writes nothing after it. A failure thrown inside
// (out of memory) is kept too: the stream would swallow it and leave a
// silently shortened file, so RethrowFailure hands it on afterwards.
class FileSink : public std::streambuf {
public:
    explicit FileSink(HANDLE file) : file_(file), buffer_(kBlock) {
        setp(buffer_.data(), buffer_.data() + kBlock);
    }
    DWORD error() const { return error_; }
    void RethrowFailure() const {
        if (thrown_) std::rethrow_exception(thrown_);
    }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }
    // Large pieces (the content) go straight to the file, not through the buffer.
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (static_cast<size_t>(size) < kBlock) return std::streambuf::xsputn(data, size);
        return Put(data, static_cast<size_t>(size)) ? size : 0;
    }

private:
    bool Drain() {
        const size_t size = static_cast<size_t>(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + kBlock);
        return Write(buffer_.data(), size);
    }
    bool Put(const char* data, size_t size) { return Drain() && Write(data, size); }
    bool Write(const char* data, size_t size) {
        try {
            WriteBlocks(data, size);
        } catch (...) {
            thrown_ = std::current_exception();
            error_ = ERROR_NOT_ENOUGH_MEMORY;
        }
        return error_ == 0;
    }
    void WriteBlocks(const char* data, size_t size) {
        if (error_ == 0) error_ = WriteToFile(file_, reinterpret_cast<const uint8_t*>(data), size);
    }

    HANDLE file_;
    std::vector<char> buffer_;
    std::exception_ptr thrown_;
    DWORD error_ = 0;
};

}  // namespace

DWORD WriteNewLockedFile(const std::wstring& path, const std::vector<uint8_t>& stub,
                         const lockcore::LockedFileDescription& description, std::wstring& made, bool flush) {
    if (!lockcore::LockedFileFits(stub.size(), description.SerializedSize())) return ERROR_FILE_TOO_LARGE;
    suite::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    made = path;
    DWORD error = 0;
    {
        FileSink sink(file.get());
        std::ostream out(&sink);
        lockcore::EmitLockedFile(out, stub, description);
        out.flush();
        sink.RethrowFailure();
        error = sink.error();
    }
    // On the disk before the original may go.
    if (error == 0 && flush && !FlushFileBuffers(file.get())) error = GetLastError();
    return error;
}

FlushOnThread::FlushOnThread(const std::wstring& path)
    : file_(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (!file_)
        error_ = GetLastError();
    else if (!thread_.Start(*this))
        (*this)();  // no thread to spare: flushed here
}

void FlushOnThread::operator()() {
    if (!FlushFileBuffers(file_.get())) error_ = GetLastError();
}

DWORD FlushOnThread::Wait(suite::WorkHost& host) {
    if (!thread_.Wait(host)) thread_.Join();  // the program closes: no more events
    return error_;
}

void ProbePlaced(const std::wstring& lockedPath) {
    if (g_placedProbe) g_placedProbe(lockedPath);
}

}  // namespace lock_parts

WriteProbe SetWriteProbe(WriteProbe probe) {
    const WriteProbe before = g_writeProbe;
    g_writeProbe = probe;
    return before;
}

PlacedProbe SetPlacedProbe(PlacedProbe probe) {
    const PlacedProbe before = g_placedProbe;
    g_placedProbe = probe;
    return before;
}

}  // namespace sealdex
