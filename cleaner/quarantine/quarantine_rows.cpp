/*
 * Works out the command text and account that restoring a kept item would bring back. A service's
 * come straight from its recorded facts, while a task's are drawn from its XML definition, the
 * account by plain text search instead of an XML parser.
 */
#include "cleaner/quarantine/quarantine_rows.h"

#include "cleaner/scan/task_definition.h"

namespace purgex::quarantine {

namespace {

// The text of the first <name>...</name> inside the first <Principal>
// element, trimmed; one pass over the definition.
std::wstring ElementText(std::wstring_view xml, std::wstring_view name) {
    // This also matches an enclosing <Principals>; the range still ends at the first inner
    // </Principal, so later principals stay out.
    const size_t principal = xml.find(L"<Principal");
    if (principal == std::wstring_view::npos) return {};
    const size_t end = xml.find(L"</Principal", principal);
    const std::wstring_view inside =
        xml.substr(principal, end == std::wstring_view::npos ? xml.npos : end - principal);
    const std::wstring open = L"<" + std::wstring(name) + L">";
    const size_t at = inside.find(open);
    if (at == std::wstring_view::npos) return {};
    const size_t from = at + open.size();
    const size_t to = inside.find(L'<', from);
    std::wstring_view text = inside.substr(from, to == std::wstring_view::npos ? inside.npos : to - from);
    // Text of only blanks trims to empty, which lets TaskAccount go on to GroupId.
    while (!text.empty() &&
           (text.front() == L' ' || text.front() == L'\t' || text.front() == L'\r' || text.front() == L'\n'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r' || text.back() == L'\n'))
        text.remove_suffix(1);
    return std::wstring(text);
}

}  // namespace

std::wstring TaskAccount(std::wstring_view xml) {
    std::wstring account = ElementText(xml, L"UserId");
    return account.empty() ? ElementText(xml, L"GroupId") : account;
}

WhatStarts WhatItemStarts(const Item& item) {
    WhatStarts starts;
    // The kind decides which record is dereferenced, so it must be filled.
    if (item.kind == ItemKind::Service) {
        starts.program = item.service->imagePath;
        // RestoreService passes a null account when this is empty, which CreateServiceW takes as
        // LocalSystem.
        starts.account = item.service->account.empty() ? L"LocalSystem" : item.service->account;
    } else if (item.kind == ItemKind::Task) {
        for (const TaskExec& exec : TaskExecActions(item.task->definition)) {
            // Actions a.exe with /q, then b.exe, give "a.exe /q; b.exe".
            if (!starts.program.empty()) starts.program += L"; ";
            starts.program += exec.command;
            if (!exec.arguments.empty()) starts.program += L" " + exec.arguments;
        }
        starts.account = TaskAccount(item.task->definition);
        if (starts.account.empty()) starts.account = L"?";
    }
    return starts;
}

}  // namespace purgex::quarantine
