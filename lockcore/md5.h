// MD5 (RFC 1321) of single-byte texts and byte buffers (module
// mMD5). Digest text: 32 upper-case hexadecimal digits, the 16 bytes in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lockcore {

// Incremental MD5: Init, any number of Update calls, then Final.
class Md5 {
public:
    Md5() { Init(); }
    void Init();
    void Update(const void* data, size_t length);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // Writes the 16 digest bytes; the object must be Init-ed again before reuse.
    void Final(uint8_t (&digest)[16]);

private:
    void Blocks(const uint8_t* data, size_t count);  // count whole 64-byte blocks

    uint32_t state_[4];
    uint64_t length_ = 0;  // bytes hashed so far
    uint8_t buffer_[64];
    size_t buffered_ = 0;
};

// 32 upper-case hexadecimal digits of a digest.
std::string DigestToText(const uint8_t (&digest)[16]);

// The digest text of the MD5 of these bytes (a single-byte text).
std::string MD5OfText(std::string_view bytes);

}  // namespace lockcore
