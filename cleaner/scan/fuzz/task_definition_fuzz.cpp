// Task definitions are files any program with the rights can write: the
// reader must take any bytes without crashing, keep to its bounds, and read
// a text written again as UTF-16 as the same text with the same actions.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cleaner/scan/task_definition.h"

namespace {

std::vector<uint8_t> Utf16WithMark(const std::wstring& text) {
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (wchar_t c : text) {
        auto push = [&](uint32_t unit) {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        };
        const auto code = static_cast<uint32_t>(c);
        if (code >= 0x10000) {
            push(0xD800 + ((code - 0x10000) >> 10));
            push(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            push(code);
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<std::wstring> text = purgex::TaskDefinitionText(data, size);
    if (!text) return 0;
    const std::vector<purgex::TaskExec> actions = purgex::TaskExecActions(*text);
    if (actions.size() > purgex::kMaxTaskActions) std::abort();
    for (const purgex::TaskExec& action : actions)
        if (action.command.empty()) std::abort();
    const std::vector<uint8_t> again = Utf16WithMark(*text);
    if (again.size() > purgex::kMaxTaskDefinitionBytes) return 0;
    const std::optional<std::wstring> reread = purgex::TaskDefinitionText(again.data(), again.size());
    if (!reread || *reread != *text || purgex::TaskExecActions(*reread) != actions) std::abort();
    return 0;
}
