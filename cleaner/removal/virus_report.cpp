/*
 * Turns plain data about samples and findings into the text of the virus report. BuildVirusReport
 * reserves room once, then appends the heading, the samples, the three groups of findings and the
 * closing line to a single string. Sample lines get their wording from AttributeText and
 * FileNameOf, registry lines from RegistryPlaceText. The order of the appends is the layout of the
 * report.
 */
#include "cleaner/removal/virus_report.h"

#include "cleaner/removal/location.h"

namespace purgex {

namespace {

struct AttributeName {
    uint32_t word;
    const wchar_t* text;
};

// Read-only 1, hidden 2, system 4, archive 32, normal 128; only these exact
// words have a text.
constexpr AttributeName kAttributeNames[] = {
    {1, L"Read Only"},
    {2, L"Hidden"},
    {3, L"Read Only + Hidden"},
    {4, L"System"},
    {5, L"Read Only + System"},
    {6, L"Hidden + System"},
    {7, L"Read Only + Hidden + System"},
    {32, L"Archive"},
    {33, L"Read Only + Archive"},
    {34, L"Hidden + Archive"},
    {35, L"Read Only + Hidden + Archive"},
    {36, L"System + Archive"},
    {37, L"Read Only + System + Archive"},
    {38, L"HSA"},  // the program's own short form for this one word
    {39, L"Read Only + Hidden + System + Archive"},
    {128, L"Normal"},
};

constexpr wchar_t kEol[] = L"\r\n";
constexpr wchar_t kClosingLine[] = L"Purgex 1.0 - Solvane - http://www.example.com";

void Line(std::wstring& out, const std::wstring& text) {
    out += text;
    out += kEol;
}

}  // namespace

std::wstring AttributeText(std::optional<uint32_t> attributes) {
    // The word is compared whole, not bit by bit: 33 gives "Read Only + Archive", but 0, or 33
    // with one more bit such as 2081, matches no row.
    if (attributes)
        for (const AttributeName& name : kAttributeNames)
            if (name.word == *attributes) return name.text;
    return L"N/A";
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    // In C:\a\b.exe the last backslash is at 4, so the text from 5 on is b.exe. A path that ends
    // in a backslash gives an empty name.
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The value name must be the last whole component of the location. For HKLM\Run\abc and the value
// abc the lengths are 12 and 3, and position 8 must hold the backslash. The strict length test
// comes first because it keeps both subtractions from going below 0.
std::wstring RegistryPlaceText(const std::wstring& location, const std::wstring& valueName) {
    // A start-up value: its key, the value being named after it. Anywhere
    // else (a service, a Startup folder, a task, a debugger named by its
    // program) the whole Location, which the key alone would not name.
    const bool valueLast =
        location.size() > valueName.size() &&
        location.compare(location.size() - valueName.size(), std::wstring::npos, valueName) == 0 &&
        location[location.size() - valueName.size() - 1] == L'\\';
    if (StartupPlaceOf(location, valueName) != StartupPlace::Value || !valueLast) return location;
    return RootKeyOf(location) + L'\\' + SplitLocation(location, valueName).subKey;
}

std::wstring BuildVirusReport(const ReportInput& input) {
    std::wstring out;
    // The estimate only saves regrowth; when it is too low the string reallocates and no text is
    // lost.
    size_t estimate = 512 + input.samples.size() * 128;
    for (const auto& row : input.registry) estimate += 48 + row.valueName.size() + row.location.size();
    // 18 is the fixed part of such a line: 12 spaces, 4 characters for the bracketed dash and its
    // space, and 2 for CR LF.
    for (const auto& path : input.processes) estimate += 18 + path.size();
    for (const auto& path : input.files) estimate += 18 + path.size();
    out.reserve(estimate);

    Line(out, L"Virus Report.");
    Line(out, L"Reporter: Purgex 1.0");
    Line(out, L"Time: " + input.timeText + L" - " + input.dateText);
    Line(out, L"-------------------------");
    Line(out, L"");
    Line(out, L"");
    Line(out, L"[o] Virus Infomation: ");
    for (const ReportSample& sample : input.samples) {
        if (!sample.size) continue;  // no longer readable: left out
        Line(out, L"      [+] " + (sample.fromList ? sample.path : FileNameOf(sample.path)));
        Line(out, L"            [-] Size: " + std::to_wstring(*sample.size) + L" Bytes");
        Line(out, L"            [-] Attributes: " + AttributeText(sample.attributes));
    }
    Line(out, L"");
    Line(out, L"");
    Line(out, L"[o] Virus's Active:");
    Line(out, L"      [+] Write in registry:");
    for (const ReportRegistryFinding& row : input.registry) {
        // Appending the pieces directly avoids the joined temporary string that a call to Line
        // would need for each row.
        out += L"             [-] ";
        out += RegistryPlaceText(row.location, row.valueName);
        out += L" | Value: ";
        out += row.valueName;
        out += kEol;
    }
    Line(out, L"      [+] Virus's Process:");
    for (const std::wstring& path : input.processes) {
        out += L"            [-] ";
        out += path;
        out += kEol;
    }
    Line(out, L"      [+] Virus Path(s):");
    for (const std::wstring& path : input.files) {
        out += L"            [-] ";
        out += path;
        out += kEol;
    }
    Line(out, L"");
    Line(out, L"");
    Line(out, L"-----------------------");
    Line(out, L"Done!");
    // Appended without Line, which would put a CR LF after it.
    out += kClosingLine;
    return out;
}

}  // namespace purgex
