/*
 * Builds locked files for the tests from a LockRecipe by way of the core's own functions. Describe
 * turns the recipe into a description, enciphering the content first when asked, WithText may then
 * alter one stored text, and Compose appends the result to a stub image. A step that fails gives
 * an empty value and no error, so a test notices it by what it reads back.
 */
#include "stub/tests/locked_file_fixture.h"

#include "lockcore/build_settings.h"
#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "lockcore/locked_file.h"
#include "lockcore/scramble.h"

namespace latchkin::testing {

using namespace lockcore;

Picture LockRecipe::SmallIcon() {
    Picture icon;
    icon.format = Picture::Format::Bgra32;
    icon.width = icon.height = 2;
    // Four pixels in the order blue, green, red, alpha: red, green, blue, white. They all differ,
    // so a swapped channel or a flipped row shows.
    icon.bytes = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    return icon;
}

Bytes FakeStub() {
    Bytes stub(4096);
    for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 7 + 1);
    // The pattern would leave 250 here (4095 * 7 + 1 = 28666, modulo 256).
    stub.back() = 0;
    return stub;
}

LockedFileDescription Describe(const LockRecipe& recipe) {
    LockInputs in;
    in.passwordDigest = PasswordDigest(recipe.password);
    in.hint = recipe.hint;
    in.fileName = recipe.fileName;
    in.content = recipe.content;
    in.enciphered = recipe.enciphered;
    in.icon = recipe.icon;
    if (recipe.enciphered) {
        // The content key depends on the hint, and an empty one is stored as kNoHint. The key has
        // to be made from that stored text, or the right password would not decipher the content.
        const std::string storedHint = recipe.hint.empty() ? kNoHint : recipe.hint;
        Work work;
        const CipherResult encoded =
            EncodeBytes(in.content, FileExtensionOf(recipe.fileName),
                        ContentKey(recipe.password, storedHint, recipe.fileName), work);
        if (!encoded.ok()) return {};
    }
    std::optional<LockedFileDescription> description = BuildDescription(std::move(in));
    return description ? std::move(*description) : LockedFileDescription{};
}

Bytes Compose(const LockedFileDescription& description, const Bytes& stub) {
    const std::optional<Bytes> file = ComposeLockedFile(stub.empty() ? FakeStub() : stub, description);
    return file ? *file : Bytes{};
}

Bytes Lock(const LockRecipe& recipe, const Bytes& stub) {
    return Compose(Describe(recipe), stub);
}

LockedFileDescription WithText(LockedFileDescription description, const char* entry,
                               const std::string& plain) {
    // Both the entry's name and its value are stored in scrambled form, so the edit lands on the
    // existing entry and reads back as plain text.
    description.Write(EntryName(entry), ScrambleText(plain, settings::kNameShift));
    return description;
}

}  // namespace latchkin::testing
