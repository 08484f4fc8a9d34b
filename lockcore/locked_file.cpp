// Reading a locked file in memory: the record, entry names, the content and
// the description check.
#include "lockcore/locked_file.h"

#include "lockcore/build_settings.h"
#include "lockcore/derive.h"
#include "lockcore/locked_file_parts.h"
#include "lockcore/scramble.h"

namespace lockcore {

// The hint and CMHFHK names pass through unchanged; any other name is scrambled with kNameShift,
// so writer and reader must share that setting or lookups miss.
std::string EntryName(std::string_view entry) {
    if (entry == kHintEntry || entry == kEncipheredEntry) return std::string(entry);
    return ScrambleText(entry, settings::kNameShift);
}

std::string SizeEntryName(std::string_view sizeText) {
    return ScrambleText(sizeText, settings::kSizeNameShift);
}

// Name and value are handled separately: the hint's name is stored plain, yet its value is still
// unscrambled with kNameShift.
std::string ReadStoredText(const LockedFileDescription& description, std::string_view entry) {
    return UnscrambleStoredText(description.ReadText(EntryName(entry)), settings::kNameShift);
}

std::optional<locked_file_parts::RecordPlace> locked_file_parts::LocateRecordIn(const uint8_t* data,
                                                                                size_t size,
                                                                                std::string* error) {
    // Copying from memory cannot fail, hence the constant true; the ranges asked for must lie
    // within size, since nothing is checked here.
    const auto read = [data](uint64_t offset, size_t length, uint8_t* out) {
        std::copy_n(data + offset, length, out);
        return true;
    };
    return LocateRecord(size, read, error);
}

std::optional<LockedFileDescription> ReadDescription(const uint8_t* data, size_t size, std::string* error) {
    const auto place = locked_file_parts::LocateRecordIn(data, size, error);
    if (!place) return std::nullopt;
    // Parsed where it lies: the content is copied once, into the description.
    return LockedFileDescription::Parse(data + place->offset, place->length, error);
}

std::optional<LocatedContent> LocateContent(const LockedFileDescription& description) {
    // An entry of another type counts as missing, as it does for every read.
    const BagValue* sizeEntry = description.Find(EntryName(kFileSizeEntry));
    // ReadStoredText gives empty text for a missing entry, so without this test the search would
    // go on under a name made from an empty size.
    if (!sizeEntry || !std::holds_alternative<std::string>(*sizeEntry)) return std::nullopt;
    const std::string size = ReadStoredText(description, kFileSizeEntry);
    // The size text, scrambled with its own shift, is the key here; the value found under it names
    // the content entry.
    const BagValue* name = description.Find(SizeEntryName(size));
    const auto* contentName = name ? std::get_if<std::string>(name) : nullptr;
    if (!contentName) return std::nullopt;
    const std::vector<uint8_t>* content = description.FindBytes(*contentName);
    if (!content) return std::nullopt;
    // The content pointer is borrowed, so the description must outlive the result. A missing
    // CMHFHK reads as 0, meaning not enciphered.
    return LocatedContent{*contentName, content, description.ReadInteger(kEncipheredEntry, 0) != 0};
}

// Recomputes the content's name from four stored texts and compares it with the one recorded under
// the size; the content bytes take no part.
bool DescriptionCheckPasses(const LockedFileDescription& description) {
    const std::string size = ReadStoredText(description, kFileSizeEntry);
    const std::string expected =
        ContentEntryName(ReadStoredText(description, kPasswordEntry), ReadStoredText(description, kHintEntry),
                         ReadStoredText(description, kFileNameEntry), size);
    const BagValue* stored = description.Find(SizeEntryName(size));
    const auto* text = stored ? std::get_if<std::string>(stored) : nullptr;
    // A missing entry or one of another type leaves text null and fails the check.
    return text && *text == expected;
}

}  // namespace lockcore
