#include "stub/file_name.h"

#include <algorithm>

namespace latchkin {

namespace {

constexpr size_t kMaxNameLength = 255;

// Characters the platform refuses in a file name; control characters too.
constexpr std::wstring_view kForbidden = L"<>:\"/\\|?*";

// Names the platform opens as devices whatever the folder, also when an
// extension follows ("NUL.txt").
constexpr std::wstring_view kDevices[] = {
    L"CON",       L"PRN",       L"AUX",       L"NUL",  L"CONIN$", L"CONOUT$",   L"COM0",      L"COM1",
    L"COM2",      L"COM3",      L"COM4",      L"COM5", L"COM6",   L"COM7",      L"COM8",      L"COM9",
    L"COM\u00B9", L"COM\u00B2", L"COM\u00B3", L"LPT0", L"LPT1",   L"LPT2",      L"LPT3",      L"LPT4",
    L"LPT5",      L"LPT6",      L"LPT7",      L"LPT8", L"LPT9",   L"LPT\u00B9", L"LPT\u00B2", L"LPT\u00B3",
};

wchar_t UpperAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool SameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return UpperAscii(x) == UpperAscii(y);
           });
}

// The part before the first dot, without the spaces the platform ignores there.
bool IsDeviceName(std::wstring_view name) {
    std::wstring_view base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    return std::any_of(std::begin(kDevices), std::end(kDevices),
                       [&](std::wstring_view device) { return SameIgnoringAsciiCase(base, device); });
}

}  // namespace

RestoreName SafeRestoreName(std::wstring_view stored) {
    const size_t slash = stored.find_last_of(L"\\/");
    std::wstring name(slash == std::wstring_view::npos ? stored : stored.substr(slash + 1));
    for (wchar_t& c : name)
        if (c < 0x20 || kForbidden.find(c) != std::wstring_view::npos) c = L'_';
    // The platform drops trailing dots and spaces, so "a.txt." would not be
    // the name written and ".." would be no name at all.
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();

    RestoreName result;
    if (name.empty())
        result.verdict = NameVerdict::Empty;
    else if (IsDeviceName(name))
        result.verdict = NameVerdict::Device;
    else if (name.size() > kMaxNameLength)
        result.verdict = NameVerdict::TooLong;
    else
        result.verdict = NameVerdict::Usable;
    if (result.verdict == NameVerdict::Usable) result.name = std::move(name);
    return result;
}

std::wstring NameRefusalText(NameVerdict verdict, std::wstring_view stored) {
    struct Reason {
        NameVerdict verdict;
        const wchar_t* text;
    };
    static constexpr Reason kReasons[] = {
        {NameVerdict::Empty, L" is no file name."},
        {NameVerdict::Device, L" is the name of a device, not of a file."},
        {NameVerdict::TooLong, L" is too long for a file name."},
    };
    // A forged name may be of any length; the message shows its start.
    constexpr size_t kShown = 80;
    std::wstring text = L"its stored name \"";
    text.append(stored.substr(0, kShown)).append(stored.size() > kShown ? L"...\"" : L"\"");
    for (const Reason& reason : kReasons)
        if (reason.verdict == verdict) text += reason.text;
    return text;
}

}  // namespace latchkin
