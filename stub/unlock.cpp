#include "stub/unlock.h"

#include <algorithm>

#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"

namespace latchkin {

namespace {

// A description without a password entry: the default unscrambles to a text
// that no digest equals, so every attempt fails.
constexpr char kMissingCheckValue[] = "xxxxx";

// Expands the HE3 form from the opened chunks, where they lie, into `sink`
// a stretch at a time: the writing of one stretch can then overlap the
// expanding of the next.
lockcore::He3Status ExpandInto(const lockcore::StrongHead& head, const std::vector<uint8_t>& data,
                               lockcore::Work& work, ContentSink& sink) {
    constexpr size_t kStretch = size_t{1} << 20;  // of the output, at least
    lockcore::He3Decoder decoder(head.formBytes, work);
    const uint64_t count = head.ChunkCount();
    for (uint64_t i = 0; i < count; ++i) {
        size_t bytes = 0;
        const size_t at = head.ChunkAt(i, bytes);
        if (!decoder.Feed(data.data() + at, bytes)) break;
        if (decoder.Output().size() < kStretch && i + 1 < count) continue;
        if (!sink.Put(decoder.Output())) return lockcore::He3Status::Aborted;
        decoder.DropOutput();
    }
    return decoder.Finish();
}

}  // namespace

OpenedLock OpenLock(const uint8_t* data, size_t size) {
    std::optional<lockcore::LockedFileDescription> description = lockcore::ReadDescription(data, size);
    if (!description) return {};
    return OpenLock(std::move(*description));
}

OpenedLock OpenLock(lockcore::LockedFileDescription description) {
    using namespace lockcore;
    OpenedLock opened;
    LockInfo& info = opened.info;
    if (IsStrongDescription(description)) {
        // CMHFHK 2: the head's digest, bounds and the data's length are the
        // check at load; the chunks' tags are the check once the key is known.
        StrongLocated located;
        if (!LocateStrong(description, located)) {
            opened.status = LoadStatus::Tampered;
            return opened;
        }
        info.strong = true;
        info.enciphered = true;
        info.contentEntryName = kStrongDataEntry;
        info.strongHead = std::move(located.head);
        info.hint.swap(info.strongHead.hint);
        info.fileName.swap(info.strongHead.name);
    } else {
        // A changed check value, hint, name or size text no longer matches the
        // size entry (or no longer finds it).
        if (!DescriptionCheckPasses(description)) {
            opened.status = LoadStatus::Tampered;
            return opened;
        }
        const std::optional<LocatedContent> content = LocateContent(description);
        if (!content) return opened;
        info.enciphered = content->enciphered;
        info.contentEntryName = content->entryName;
        info.checkValue = description.ReadText(EntryName(kPasswordEntry), kMissingCheckValue);
        info.hint = ReadStoredText(description, kHintEntry);
        info.fileName = ReadStoredText(description, kFileNameEntry);
    }
    info.icon = description.ReadPicture(EntryName(kFileIconEntry));
    if (!info.icon.valid()) info.icon = Picture{};
    opened.description = std::move(description);
    opened.status = LoadStatus::Loaded;
    return opened;
}

bool PasswordAccepted(const LockInfo& info, std::string_view passwordText) {
    return lockcore::PasswordMatches(passwordText, info.checkValue);
}

bool HeadProven(const lockcore::LockedFileDescription& description, const LockInfo& info,
                lockcore::StrongAead& aead) {
    if (!info.strong) return true;
    const std::vector<uint8_t>* data = description.FindBytes(info.contentEntryName);
    return data && lockcore::FirstChunkOpens(info.strongHead, *data, aead);
}

RecoveredContent RecoverContent(lockcore::LockedFileDescription& description, const LockInfo& info,
                                std::string_view passwordText, lockcore::Work& work,
                                lockcore::StrongAead* aead, ContentSink* sink, lockcore::Parallel* parallel) {
    RecoveredContent recovered;
    std::optional<std::vector<uint8_t>> stored = description.TakeBytes(info.contentEntryName);
    if (!stored) {
        recovered.error = "The locked file holds no content.";
        return recovered;
    }
    recovered.bytes = std::move(*stored);
    if (!info.enciphered) {
        recovered.ok = true;
        return recovered;
    }
    if (info.strong) {
        // With a sink the chunks stay where they lie, and are expanded from there.
        lockcore::StrongOpen opened = lockcore::StrongOpen::Stopped;
        if (aead)
            opened = sink
                         ? lockcore::OpenStrongChunks(info.strongHead, recovered.bytes, *aead, work, parallel)
                         : lockcore::OpenStrongData(info.strongHead, recovered.bytes, *aead, work, parallel);
        lockcore::He3Status expanded = lockcore::He3Status::Aborted;
        if (opened == lockcore::StrongOpen::Ok) {
            if (sink) {
                expanded = ExpandInto(info.strongHead, recovered.bytes, work, *sink);
                recovered.bytes.clear();
            } else {
                expanded = lockcore::HuffmanDecode(recovered.bytes, work);
            }
        }
        recovered.tampered = opened == lockcore::StrongOpen::Tampered;
        recovered.ok = expanded == lockcore::He3Status::Ok;
        if (!recovered.ok) {
            recovered.bytes.clear();
            recovered.error = lockcore::He3ErrorText(expanded);  // unused when tampered
        }
        return recovered;
    }
    const std::string key = lockcore::ContentKey(passwordText, info.hint, info.fileName);
    const lockcore::CipherResult result = lockcore::DecodeBytes(recovered.bytes, key, work);
    recovered.ok = result.ok();
    if (!recovered.ok) {
        recovered.bytes.clear();
        recovered.error = result.errorText;
    }
    return recovered;
}

}  // namespace latchkin
