/*
 * Builds a strong lock in memory from a recipe: the head is filled first, the key is derived from
 * the password and that head, and the encoded content is sealed last. A step that fails returns an
 * empty description.
 */
#include "opener/tests/strong_fixture.h"

#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "opener/openssl_crypto.h"

namespace opener::testing {

lockcore::LockedFileDescription DescribeStrong(const latchkin::testing::LockRecipe& recipe,
                                               uint32_t chunkBytes) {
    lockcore::StrongHead head;
    head.iterations = lockcore::kStrongMinIterations;
    head.chunkBytes = chunkBytes;
    head.name = recipe.fileName;
    head.hint = recipe.hint.empty() ? lockcore::kNoHint : recipe.hint;
    // Fixed patterns, so runs repeat: the salt goes 3, 14, 25 and on, the prefix 0x40, 0x41 and
    // on.
    for (uint8_t i = 0; i < sizeof head.salt; ++i) head.salt[i] = static_cast<uint8_t>(i * 11 + 3);
    for (uint8_t i = 0; i < sizeof head.prefix; ++i) head.prefix[i] = static_cast<uint8_t>(0x40 + i);
    uint8_t key[lockcore::kStrongKeyBytes];
    OpensslAesGcm aead;
    std::vector<uint8_t> form = recipe.content;
    lockcore::Work work;
    if (!DeriveStrongKey(recipe.password, head, key) || !aead.SetKey(key) ||
        lockcore::HuffmanEncode(form, work) != lockcore::He3Status::Ok)
        return {};
    // Taken after HuffmanEncode, and before the head is used for sealing.
    head.formBytes = form.size();
    if (!lockcore::SealKeyCheck(head, aead)) return {};
    std::optional<std::vector<uint8_t>> data = lockcore::SealStrongData(head, form, aead, work);
    if (!data) return {};
    return lockcore::BuildStrongDescription(head, std::move(*data), recipe.icon);
}

}  // namespace opener::testing
