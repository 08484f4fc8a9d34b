// Writing a file so that a failure never leaves a half-written one: the new
// content goes into a file beside the target and is then renamed into place
// (the file layer's FileBeside).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace purgex {

// Writes `bytes` beside `path` and moves the result over it. With a
// `backupPath`, the previous file (when there is one) is first copied there,
// and nothing is replaced when that copy fails. True when the new content
// is in place; on failure (a read-only target included) the previous file is
// left as it was.
bool ReplaceFileContent(const std::wstring& path, const std::vector<uint8_t>& bytes,
                        const std::wstring& backupPath = {});

// The text as UTF-16 little-endian after the byte-order mark FF FE, no line
// end added, written as ReplaceFileContent does. True when written.
bool WriteTextFile(const std::wstring& path, const std::wstring& text);

}  // namespace purgex
