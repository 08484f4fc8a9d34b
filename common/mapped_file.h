// A whole file mapped read-only: its bytes without copying them into memory.
// The platform refuses to shorten a file while a view of it exists, so the
// size stays true while the view lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/handles.h"

namespace suite {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False for a missing or unreadable file, an empty one, or one larger
    // than `maxBytes`. Others may read and write the file meanwhile.
    bool Open(const std::wstring& path, uint64_t maxBytes);
    const uint8_t* data() const { return static_cast<const uint8_t*>(view_); }
    size_t size() const { return size_; }

private:
    UniqueHandle file_, mapping_;
    void* view_ = nullptr;
    size_t size_ = 0;
};

}  // namespace suite
