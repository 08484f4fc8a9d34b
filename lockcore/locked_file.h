// The locked executable: the stub image, then the DescriptionRecord starting
// on the stub's last byte, then BeginPos. See FORMAT.md for the byte layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lockcore/bag.h"

namespace lockcore {

// Entry names before scrambling. Only kHintEntry and kEncipheredEntry are
// stored as they are; EntryName gives the stored form of each.
constexpr char kPasswordEntry[] = "sPassword";
constexpr char kHintEntry[] = "sHint";
constexpr char kFileNameEntry[] = "sFileName";
constexpr char kFileSizeEntry[] = "sFileSize";
constexpr char kFileIconEntry[] = "sFileIcon";
constexpr char kEncipheredEntry[] = "CMHFHK";
constexpr char kNoHint[] = "No hint!";

// The record's head: type tag, dimensions, element count N, lower bound.
constexpr size_t kRecordHeadBytes = 12;
// The layout's lengths are 32-bit and the programs' own are signed.
constexpr uint64_t kMaxLockedFileBytes = 0x7FFFFFFFu;

// The length of a locked file made of a stub of S bytes and a description of
// N bytes: the record starts on the stub's last byte, so S - 1 + 12 + N + 4.
constexpr uint64_t LockedFileLength(uint64_t stubBytes, uint64_t descriptionBytes) {
    return stubBytes - 1 + kRecordHeadBytes + descriptionBytes + 4;
}

// True when that file stays within the limit, which is exactly when the
// reader accepts its length. Each size is bounded first, so the sum cannot wrap.
constexpr bool LockedFileFits(uint64_t stubBytes, uint64_t descriptionBytes) {
    return stubBytes >= 1 && stubBytes <= kMaxLockedFileBytes && descriptionBytes <= kMaxLockedFileBytes &&
           LockedFileLength(stubBytes, descriptionBytes) <= kMaxLockedFileBytes;
}

std::string EntryName(std::string_view entry);
// The SizeEntry's name for a size text.
std::string SizeEntryName(std::string_view sizeText);

// A text value as the user wrote it: the stored value unscrambled, with a byte
// 255 restored. Empty when the entry is missing.
std::string ReadStoredText(const LockedFileDescription& description, std::string_view entry);

struct LockInputs {
    std::string passwordDigest;    // P = PasswordDigest(T)
    std::string hint;              // stored as "No hint!" when empty
    std::string fileName;          // without its folder
    std::vector<uint8_t> content;  // the stored content: the file or its CipherImage
    bool enciphered = false;
    Picture icon;
};

// CMHFHK first (present only when enciphered), then the other seven entries
// in an order drawn anew for every call. Fails when two entries would share a
// name (possible only with unusual shifts) or the icon is malformed.
std::optional<LockedFileDescription> BuildDescription(LockInputs inputs, std::string* error = nullptr);

// The size BuildDescription's description would have with a content of
// `contentBytes` bytes (those in `inputs.content` are ignored), worked out
// without the content itself: a lock checks it against LockedFileFits before
// it reads the file. Nothing when BuildDescription would fail.
std::optional<uint64_t> DescriptionBytes(LockInputs inputs, uint64_t contentBytes);

// The whole locked file in memory. The stub must end with a zero byte, which
// the record overwrites. Like WriteLockedFile, it refuses what the reader
// would refuse: a malformed picture, or a file longer than the limit.
std::optional<std::vector<uint8_t>> ComposeLockedFile(const std::vector<uint8_t>& stub,
                                                      const LockedFileDescription& description,
                                                      std::string* error = nullptr);

// The locked file around one byte array of its description, so that a
// writer can put that value on disk itself, a stretch at a time: `before` is
// the stub but its last byte, the record head and the description up to the
// value, `after` the rest of the description and BeginPos. The same checks
// as ComposeLockedFile; nothing, too, when there is no such byte array.
struct LockedFileFrame {
    std::vector<uint8_t> before, after;
};
std::optional<LockedFileFrame> FrameLockedFile(const std::vector<uint8_t>& stub,
                                               const LockedFileDescription& description,
                                               std::string_view entryName, std::string* error = nullptr);

// Streams the locked file to `out` without joining it in memory: the stub
// but its last byte, the record head, the description, BeginPos. The caller
// checks first what ComposeLockedFile checks.
void EmitLockedFile(std::ostream& out, const std::vector<uint8_t>& stub,
                    const LockedFileDescription& description);

// Writes the locked file to `target`, which must not exist yet; a failure
// removes what was written.
bool WriteLockedFile(const std::filesystem::path& target, const std::vector<uint8_t>& stub,
                     const LockedFileDescription& description, std::string* error = nullptr);

// Reads the description back. BeginPos and N are trusted only when the record
// they point at fills the file up to BeginPos exactly; nothing beyond the
// file's (or buffer's) size is ever read or allocated.
std::optional<LockedFileDescription> ReadDescription(const uint8_t* data, size_t size,
                                                     std::string* error = nullptr);
std::optional<LockedFileDescription> ReadDescriptionFile(const std::filesystem::path& path,
                                                         std::string* error = nullptr);

struct LocatedContent {
    std::string entryName;                // ContentEntryName, from the SizeEntry
    const std::vector<uint8_t>* content;  // points into the description
    bool enciphered;                      // CMHFHK is not 0
};

// sFileSize -> size text -> SizeEntry -> ContentEntryName -> content.
std::optional<LocatedContent> LocateContent(const LockedFileDescription& description);

// True when the SizeEntry's value equals the ContentEntryName recomputed from
// the stored check value, hint, file name and size text.
bool DescriptionCheckPasses(const LockedFileDescription& description);

}  // namespace lockcore
