#include "stub/tests/locked_file_fixture.h"

#include "lockcore/build_settings.h"
#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "lockcore/locked_file.h"
#include "lockcore/scramble.h"

namespace latchkin::testing {

using namespace lockcore;

Picture LockSpec::SmallIcon() {
    Picture icon;
    icon.format = Picture::Format::Bgra32;
    icon.width = icon.height = 2;
    icon.bytes = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    return icon;
}

Bytes FakeStub() {
    Bytes stub(4096);
    for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 7 + 1);
    stub.back() = 0;
    return stub;
}

LockedFileDescription Describe(const LockSpec& spec) {
    LockInputs in;
    in.passwordDigest = PasswordDigest(spec.password);
    in.hint = spec.hint;
    in.fileName = spec.fileName;
    in.content = spec.content;
    in.enciphered = spec.enciphered;
    in.icon = spec.icon;
    if (spec.enciphered) {
        const std::string storedHint = spec.hint.empty() ? kNoHint : spec.hint;
        Work work;
        const CipherResult encoded = EncodeBytes(in.content, FileExtensionOf(spec.fileName),
                                                 ContentKey(spec.password, storedHint, spec.fileName), work);
        if (!encoded.ok()) return {};
    }
    std::optional<LockedFileDescription> description = BuildDescription(std::move(in));
    return description ? std::move(*description) : LockedFileDescription{};
}

Bytes Compose(const LockedFileDescription& description, const Bytes& stub) {
    const std::optional<Bytes> file = ComposeLockedFile(stub.empty() ? FakeStub() : stub, description);
    return file ? *file : Bytes{};
}

Bytes Lock(const LockSpec& spec, const Bytes& stub) {
    return Compose(Describe(spec), stub);
}

LockedFileDescription WithText(LockedFileDescription description, const char* entry,
                               const std::string& plain) {
    description.Write(EntryName(entry), ScrambleText(plain, settings::kNameShift));
    return description;
}

}  // namespace latchkin::testing
