// Building a description and composing a locked file in memory.
#include <algorithm>
#include <array>
#include <random>
#include <set>

#include "lockcore/bag_parts.h"
#include "lockcore/build_settings.h"
#include "lockcore/cipher_parts.h"
#include "lockcore/derive.h"
#include "lockcore/locked_file.h"
#include "lockcore/locked_file_parts.h"
#include "lockcore/scramble.h"

namespace lockcore {

using namespace locked_file_parts;

namespace {

// The pool 1..8 of the order draw: the position is drawn from the first c - 1
// elements, so 8 is never taken and 1..7 come out in a uniform random order.
std::array<int, 7> DrawOrder() {
    std::vector<int> pool = {1, 2, 3, 4, 5, 6, 7, 8};
    std::array<int, 7> order{};
    for (int& next : order) {
        // Both bounds are inclusive. With eight elements left the index runs from 0 to 6, and at
        // the seventh draw two are left and it can only be 0, so the last element stays out of
        // reach.
        std::uniform_int_distribution<size_t> position(0, pool.size() - 2);
        const auto it = pool.begin() + static_cast<std::ptrdiff_t>(position(cipher_parts::Random()));
        next = *it;
        pool.erase(it);
    }
    return order;
}

}  // namespace

// The writers drop the stub's last byte and start the record head in its place, which is why that
// byte has to be a zero. The test for an empty stub comes first because back() needs an element.
bool locked_file_parts::CanWrite(const std::vector<uint8_t>& stub, const LockedFileDescription& description,
                                 std::string* error) {
    if (stub.empty() || stub.back() != 0) return Fail(error, "the stub image must end with a zero byte");
    for (const BagEntry& e : description.entries()) {
        const auto* picture = std::get_if<Picture>(&e.value);
        if (picture && !picture->valid()) return Fail(error, "the description holds a malformed picture");
    }
    // This limit is also what makes the writers' casts of the description's size and the stub's
    // size to uint32_t lossless.
    if (!LockedFileFits(stub.size(), description.SerializedSize()))
        return Fail(error, "the locked file would be 2 GB or more");
    return true;
}

namespace {

// The description of `inputs` whose content, once in place, is `contentBytes`
// long: the size text and the names made from it follow that length.
std::optional<LockedFileDescription> Build(LockInputs inputs, uint64_t contentBytes, std::string* error) {
    // Replaced before the content entry's name is made from the hint, so that the name and the
    // stored hint agree.
    if (inputs.hint.empty()) inputs.hint = kNoHint;
    if (!inputs.icon.valid()) {
        Fail(error, "malformed icon");
        return std::nullopt;
    }
    const std::string size = SizeText(contentBytes);
    const std::string contentName =
        ContentEntryName(inputs.passwordDigest, inputs.hint, inputs.fileName, size);
    const auto scrambled = [](std::string_view text) { return ScrambleText(text, settings::kNameShift); };

    const std::string names[] = {EntryName(kEncipheredEntry),
                                 SizeEntryName(size),
                                 EntryName(kPasswordEntry),
                                 EntryName(kHintEntry),
                                 EntryName(kFileNameEntry),
                                 EntryName(kFileSizeEntry),
                                 contentName,
                                 EntryName(kFileIconEntry)};
    // Some names are derived from the inputs, so a clash cannot be ruled out beforehand. The set
    // drops duplicates, and fewer than eight names left means that a lookup by name would be
    // ambiguous.
    if (std::set<std::string>(std::begin(names), std::end(names)).size() != std::size(names)) {
        Fail(error, "two entries would share a name");
        return std::nullopt;
    }

    LockedFileDescription bag;
    const BagValue emptyText = std::string();
    // Written ahead of the draw, so this entry does not take part in the random order.
    bag.Write(names[0], static_cast<int16_t>(inputs.enciphered ? 1 : 0), static_cast<int16_t>(0));
    // The draw holds each of 1 to 7 once, with 7 falling to the default case, so every remaining
    // entry is written exactly once. Two builds from equal inputs can differ in order, so a reader
    // must find these entries by name.
    for (const int entry : DrawOrder()) {
        switch (entry) {
            case 1:
                bag.Write(names[1], contentName);
                break;
            case 2:
                bag.Write(names[2], CheckValue(inputs.passwordDigest), emptyText);
                break;
            case 3:
                bag.Write(names[3], scrambled(inputs.hint), emptyText);
                break;
            case 4:
                bag.Write(names[4], scrambled(inputs.fileName), emptyText);
                break;
            case 5:
                bag.Write(names[5], scrambled(size));
                break;
            case 6:  // a byte array always differs from the empty text, so even an empty file is stored
                // Moving is possible at any place in the order, because no other case reads the
                // content; the same holds for the icon below.
                bag.Write(names[6], std::move(inputs.content), emptyText);
                break;
            default:
                bag.Write(names[7], std::move(inputs.icon), Picture{});
                break;
        }
    }
    return bag;
}

}  // namespace

std::optional<LockedFileDescription> BuildDescription(LockInputs inputs, std::string* error) {
    // Read before the move: within a single call the arguments could be evaluated in either order,
    // and the moved-from content might already be empty.
    const uint64_t contentBytes = inputs.content.size();
    return Build(std::move(inputs), contentBytes, error);
}

std::optional<uint64_t> DescriptionBytes(LockInputs inputs, uint64_t contentBytes) {
    // Build gets no content but is told the real length, so the size text and the names come out
    // as they would for the full file. For 5000 bytes of content, the size of this empty build
    // plus 5000 is the answer.
    inputs.content.clear();
    const auto bag = Build(std::move(inputs), contentBytes, nullptr);
    if (!bag) return std::nullopt;
    // A byte array's value is its bytes alone: its length sits in the entry's head.
    return bag->SerializedSize() + contentBytes;
}

std::optional<std::vector<uint8_t>> ComposeLockedFile(const std::vector<uint8_t>& stub,
                                                      const LockedFileDescription& description,
                                                      std::string* error) {
    if (!CanWrite(stub, description, error)) return std::nullopt;
    const uint64_t n = description.SerializedSize();
    // Leaves out the final zero byte. A stub of 1000 bytes and a description of n bytes give 999 +
    // kRecordHeadBytes + n + 4 bytes, the sum LocateRecord demands of the file's size.
    std::vector<uint8_t> file(stub.begin(), stub.end() - 1);
    const auto head = RecordHead(static_cast<uint32_t>(n));
    file.insert(file.end(), head.begin(), head.end());
    const std::vector<uint8_t> bytes = description.Serialize();
    file.insert(file.end(), bytes.begin(), bytes.end());
    uint8_t beginPos[4];
    StoreLe<uint32_t>(beginPos, static_cast<uint32_t>(stub.size()));
    file.insert(file.end(), beginPos, beginPos + 4);
    return file;
}

// Gives the locked file as two pieces, before and after the bytes of one entry, so that those
// bytes can be supplied separately. Joined around them, the pieces form the whole file.
std::optional<LockedFileFrame> FrameLockedFile(const std::vector<uint8_t>& stub,
                                               const LockedFileDescription& description,
                                               std::string_view entryName, std::string* error) {
    if (!CanWrite(stub, description, error)) return std::nullopt;
    const std::vector<uint8_t>* hole = description.FindBytes(entryName);
    if (!hole) {
        Fail(error, "the description holds no such byte array");
        return std::nullopt;
    }
    LockedFileFrame frame;
    frame.before.assign(stub.begin(), stub.end() - 1);
    // The length counts the whole description, the left-out bytes included; otherwise the record
    // would not fill the joined file.
    const auto head = RecordHead(static_cast<uint32_t>(description.SerializedSize()));
    frame.before.insert(frame.before.end(), head.begin(), head.end());
    // The sink writes wherever `into` points. The callback passed along with `hole` turns it to
    // frame.after, so what is emitted from then on lands behind the gap.
    std::vector<uint8_t>* into = &frame.before;
    bag_parts::Emit(
        description.entries(), [&](const uint8_t* p, size_t n) { into->insert(into->end(), p, p + n); }, hole,
        [&] { into = &frame.after; });
    uint8_t beginPos[4];
    StoreLe<uint32_t>(beginPos, static_cast<uint32_t>(stub.size()));
    frame.after.insert(frame.after.end(), beginPos, beginPos + 4);
    return frame;
}

}  // namespace lockcore
