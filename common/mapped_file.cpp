/*
 * Opens a file, makes a read-only mapping of it and maps one view over the whole, each step
 * resting on the one before; the size is recorded only once the view exists.
 */
#include "common/mapped_file.h"

#include "common/native_path.h"

namespace suite {

MappedFile::~MappedFile() {
    if (view_) UnmapViewOfFile(view_);
}

bool MappedFile::Open(const std::wstring& path, uint64_t maxBytes) {
    file_.reset(CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // Zero length is refused early because the platform cannot map an empty file. The SIZE_MAX
    // test matters where size_t has 32 bits.
    if (!file_ || !GetFileSizeEx(file_.get(), &size) || size.QuadPart <= 0 ||
        static_cast<uint64_t>(size.QuadPart) > maxBytes || static_cast<uint64_t>(size.QuadPart) > SIZE_MAX)
        return false;
    mapping_.reset(CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_) return false;
    view_ = MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0);
    if (!view_) return false;
    size_ = static_cast<size_t>(size.QuadPart);
    return true;
}

}  // namespace suite
