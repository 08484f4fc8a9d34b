/*
 * Turns the argument list into one CommandLine, or into a result that carries only an error text.
 * A single pass looks each argument up in a table and stores what it asks for; the rules about
 * combinations run after the pass, so options may come in any order. Paths are stored as typed and
 * no file is opened here.
 */
#include "cleaner/command_line.h"

#include "cleaner/scan/scan_rules.h"

namespace purgex {

// Written by hand, not built from kOptions, so an option added there must be added here too.
const wchar_t kUsageText[] =
    L"Purgex.exe /scan [/sample FILE]... [/list FILE]... [/drive X:]... [/remove [/repair]] [/report FILE] "
    L"[/quiet] [/anyname]\r\n"
    L"\r\n"
    L"  /sample FILE   a virus sample file (repeatable)\r\n"
    L"  /list FILE     a fingerprint list, lines MD5:size:name (repeatable)\r\n"
    L"  /drive X:      walk only this drive (repeatable); without it, every drive\r\n"
    L"  /remove        remove what was found, as \"Diet Virus\" does\r\n"
    L"  /repair        with /remove: also repair the system, the hosts file and autorun\r\n"
    L"  /report FILE   write the virus report to FILE\r\n"
    L"  /quiet         show no window\r\n"
    L"  /anyname       also find copies of a sample file renamed with any other extension or none\r\n"
    L"\r\n"
    L"Exit code: 0 nothing found, 1 found (and removed), 2 something could not be removed, 3 bad "
    L"arguments or samples, 4 incomplete (a file of a sample's size could not be read).";

namespace {

enum class Option { Scan, Sample, List, Drive, Remove, Repair, Report, Quiet, AnyName, Help };

struct OptionDef {
    const wchar_t* name;
    Option option;
    // True makes the parser consume the next argument as well.
    bool takesValue;
};

const OptionDef kOptions[] = {
    {L"/scan", Option::Scan, false},       {L"/sample", Option::Sample, true},
    {L"/list", Option::List, true},        {L"/drive", Option::Drive, true},
    {L"/remove", Option::Remove, false},   {L"/repair", Option::Repair, false},
    {L"/report", Option::Report, true},    {L"/quiet", Option::Quiet, false},
    {L"/anyname", Option::AnyName, false}, {L"/?", Option::Help, false},
};

const OptionDef* FindOption(const std::wstring& arg) {
    for (const OptionDef& def : kOptions)
        if (SameIgnoringAsciiCase(arg, def.name)) return &def;
    return nullptr;
}

// "d:" or "D:\" gives "D:"; anything else, and drive A, gives nothing.
std::wstring DriveOf(const std::wstring& text) {
    if (text.size() < 2 || text.size() > 3 || text[1] != L':') return {};
    if (text.size() == 3 && text[2] != L'\\') return {};
    const wchar_t letter = UpperAscii(text[0]);
    if (letter < L'B' || letter > L'Z') return {};
    return std::wstring{letter, L':'};
}

// Starts from a fresh object, so nothing parsed before the error survives. Apart from its error
// text the result equals that of an empty command line, so a caller must look at error first.
CommandLine Bad(std::wstring why) {
    CommandLine bad;
    bad.error = std::move(why);
    return bad;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::wstring>& args) {
    CommandLine line;
    // Set by options other than /scan and /?, whose cases use continue to skip the assignment at
    // the end of the loop.
    bool anyOption = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const OptionDef* def = FindOption(args[i]);
        if (!def) return Bad(L"Unknown argument: " + args[i]);
        std::wstring value;
        if (def->takesValue) {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return Bad(std::wstring(L"Missing value after ") + def->name);
            // "/report /quiet" is an option left without its value, never a
            // report written to \quiet with the option lost.
            if (args[i + 1][0] == L'/')
                return Bad(std::wstring(L"Missing value after ") + def->name +
                           L" (a value cannot begin with /: " + args[i + 1] + L")");
            // Steps i onto the value so that the loop does not read it as an option next.
            value = args[++i];
        }
        switch (def->option) {
            case Option::Scan:
                line.scan = true;
                continue;
            case Option::Help:
                line.help = true;
                continue;
            case Option::Sample:
            case Option::List:
                // Samples and lists share one vector, which keeps their relative order.
                line.sources.push_back({def->option == Option::List, value});
                break;
            case Option::Drive: {
                const std::wstring drive = DriveOf(value);
                if (drive.empty()) return Bad(L"Not a drive (B: to Z:): " + value);
                line.drives.push_back(drive);
                break;
            }
            case Option::Remove:
                line.remove = true;
                break;
            case Option::Repair:
                line.repair = true;
                break;
            case Option::Report:
                // An empty report can stand for "not given yet" because empty values were refused
                // above.
                if (!line.report.empty()) return Bad(L"/report is given twice");
                line.report = value;
                break;
            case Option::Quiet:
                line.quiet = true;
                break;
            case Option::AnyName:
                line.anyName = true;
                break;
        }
        anyOption = true;
    }
    // Checked only after the pass, so an unknown argument beside /? is still reported as an error.
    if (line.help) {
        // A script that asks for a scan must not read the usage as "clean".
        if (line.scan) return Bad(L"/? cannot be given with /scan");
        // The usage alone: nothing else is run.
        CommandLine help;
        help.help = true;
        return help;
    }
    if (!line.scan) {
        // No arguments at all is valid and leaves scan false; /quiet alone is an error.
        if (anyOption) return Bad(L"The options need /scan");
        return line;
    }
    if (line.sources.empty()) return Bad(L"No sample: give /sample FILE or /list FILE");
    if (line.repair && !line.remove) return Bad(L"/repair needs /remove");
    return line;
}

}  // namespace purgex
