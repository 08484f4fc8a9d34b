/*
 * Moves whole buffers through file handles and reads whole files into memory. The two transfer
 * loops advance by what the platform reports, until the size is reached or a call fails, and leave
 * the reason in the thread's last error. Whole-file reading goes from path to handle to one
 * bounded read, and carries its error in the result instead. Callers who need the entire file must
 * check `complete`, because a short read keeps its bytes.
 */
#include "common/whole_file.h"

#include <algorithm>

#include "common/handles.h"
#include "common/native_path.h"

namespace suite {

namespace {

// Far below the 32-bit lengths ReadFile and WriteFile take.
constexpr size_t kPiece = size_t{1} << 30;

}  // namespace

bool WriteAll(HANDLE file, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        // At most 1 GiB a call: 2.5 GiB goes out as 1, 1 and 0.5. The minimum is taken in size_t,
        // before the cast could cut a larger rest.
        const auto ask = static_cast<DWORD>(std::min(kPiece, size - done));
        DWORD wrote = 0;
        if (!WriteFile(file, p + done, ask, &wrote, nullptr)) return false;
        // A call that succeeds without writing a byte would repeat forever, so it counts as a full
        // disk.
        if (wrote == 0) {
            SetLastError(ERROR_HANDLE_DISK_FULL);
            return false;
        }
        done += wrote;
    }
    return true;
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    return WriteAll(file, bytes.data(), bytes.size());
}

bool ReadAll(HANDLE file, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const auto ask = static_cast<DWORD>(std::min(kPiece, size - done));
        DWORD got = 0;
        if (!ReadFile(file, p + done, ask, &got, nullptr)) return false;
        // Success with 0 bytes is how ReadFile reports the end of a file; here it came before
        // `size` bytes did.
        if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        done += got;
    }
    return true;
}

FileContent ReadOpenFile(HANDLE file, uint64_t maxBytes) {
    FileContent content;
    // Failures through here drop the bytes and leave `complete` false, so no half-filled buffer
    // gets out.
    auto failed = [&content](DWORD error) {
        content.bytes.clear();
        content.error = error;
        return content;
    };
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return failed(GetLastError());
    if (size.QuadPart < 0) return failed(ERROR_INVALID_DATA);
    if (size.QuadPart == 0) {
        content.complete = true;  // an empty file is read completely: it has nothing
        return content;
    }
    // The cap applies even when `maxBytes` is larger. It keeps the size within a DWORD, so the
    // cast below loses nothing and one ReadFile can ask for it all.
    if (static_cast<uint64_t>(size.QuadPart) > std::min<uint64_t>(maxBytes, kMaxWholeRead))
        return failed(ERROR_FILE_TOO_LARGE);
    const LARGE_INTEGER start{};
    // The handle may have been read before; without the rewind the content would start at its
    // current position.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return failed(GetLastError());

    const auto wanted = static_cast<DWORD>(size.QuadPart);
    content.bytes.resize(wanted);
    DWORD got = 0;
    if (!ReadFile(file, content.bytes.data(), wanted, &got, nullptr)) return failed(GetLastError());
    // Cuts the zero bytes that the first resize left behind a short read.
    content.bytes.resize(got);
    content.complete = got == wanted;
    if (!content.complete) content.error = ERROR_HANDLE_EOF;  // it shrank while it was read
    return content;
}

FileContent ReadFileContent(const std::wstring& path, uint64_t maxBytes) {
    // Sharing for writing lets the open succeed while another program holds the file open to
    // write, which is why the size can change before the read.
    UniqueHandle file(CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        FileContent content;
        content.error = GetLastError();
        return content;
    }
    return ReadOpenFile(file.get(), maxBytes);
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
    return ReadFileContent(path).bytes;
}

}  // namespace suite
