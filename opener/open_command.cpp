/*
 * Turns command-line arguments into one restored file and an exit code. Main parses the arguments
 * and hands valid ones to RunOpen, which maps the locked file, shows its name and hint, obtains
 * the password, and writes the content through a pending file that takes its final name last. The
 * order matters: the password check comes before the head check, and only after both is the stored
 * name used to choose a target. Text moves between UTF-8, UTF-16 and wide characters on the way,
 * because the stub's name rules work on wide strings.
 */
#include "opener/open_command.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "common/scope.h"
#include "latchkin_digests.h"
#include "lockcore/locked_file.h"
#include "locker/language.h"
#include "opener/openssl_crypto.h"
#include "opener/posix_system.h"
#include "stub/file_name.h"
#include "stub/unlock.h"
#include "suite_version.h"
#include "uniui/code_page.h"

namespace opener {

namespace {

// The stub's own texts, where it has one.
constexpr char kPasswordFailed[] = "Password Failed!";
constexpr char kTampered[] = "File's data has been changed!\nCan't open file";
constexpr char kRestoreFailed[] = "The file could not be restored: ";

// 1 MiB, though only the first line is used; it bounds what is read when a wrong file is named.
constexpr size_t kMaxPasswordFileBytes = 1 << 20;

// At most five digits, so the std::stoul calls that follow can neither throw nor overflow: the
// largest value is 99999.
bool IsDigits(const std::string& text) {
    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A stored text as the program shows it: UTF-8 in a strong lock (a forged
// sequence becomes U+FFFD, as the platform reads it), else single-byte on the
// locking machine's code page.
std::u16string StoredText(const latchkin::LockInfo& info, const std::string& bytes, unsigned codePage) {
    if (!info.strong) return uniui::TextFromSingleByte(bytes, codePage);
    std::u16string text;
    for (size_t i = 0; i < bytes.size();) {
        // The longest piece of up to four bytes that reads as UTF-8, else
        // one byte as U+FFFD.
        size_t length = std::min<size_t>(4, bytes.size() - i);
        std::optional<std::u16string> piece;
        // Shortens the piece until it converts. For "ab" followed by a three-byte letter, four and
        // three bytes fail and "ab" is taken; the letter starts the next pass. For FF 41 both
        // lengths fail, giving U+FFFD and then "A". Each pass consumes at least one byte, so the
        // loop ends.
        while (length > 0 && !(piece = uniui::Utf16FromUtf8(std::string_view(bytes).substr(i, length))))
            --length;
        if (length == 0) {
            text += u'\uFFFD';
            ++i;
        } else {
            text += *piece;
            i += length;
        }
    }
    return text;
}

// Terminal controls in a name or hint from the file would act on the
// terminal; they are shown as "?".
std::string Printable(std::u16string text) {
    // Covers the control ranges below 0x20 and from 0x7F to 0x9F, so an escape character, 0x1B, is
    // printed as "?". Line breaks are replaced too, which keeps a name or hint on its own line.
    for (char16_t& c : text)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u'?';
    return uniui::Utf8FromUtf16(text);
}

// Joins surrogate pairs, since wchar_t holds a whole code point on this platform. D83D DE00
// becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is passed on
// unchanged.
std::wstring Wide(const std::u16string& text) {
    std::wstring wide;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        wide.push_back(static_cast<wchar_t>(c));
    }
    return wide;
}

// The reverse of Wide: 0x1F600 less 0x10000 is 0xF600, whose upper bits give D83D and lower ten
// bits DE00. Values below 0x10000, lone surrogates included, stay one unit.
std::u16string Units(const std::wstring& wide) {
    std::u16string text;
    for (const wchar_t w : wide) {
        const auto c = static_cast<char32_t>(w);
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return text;
}

// "a/b.exe" gives "a", "/b.exe" gives "/", and a bare "b.exe" gives ".", so the result is never
// empty for a file in the current folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Adds no second slash after the root or after a folder typed with a trailing one.
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The password as typed (UTF-8), or the key file's digest text; nothing,
// with the reason, when there is none.
std::optional<std::string> Password(const Options& options, Console& console, std::string& error) {
    // A key file's digest skips the line handling and UTF-8 check below, which concern typed text.
    if (!options.keyFile.empty()) return KeyFileDigest(options.keyFile, error);
    std::optional<std::string> typed;
    if (!options.passwordFile.empty()) {
        std::optional<std::string> content =
            ReadSmallFile(options.passwordFile, kMaxPasswordFileBytes, error);
        if (!content) return std::nullopt;
        // Its first line: a password box holds no line break.
        typed = content->substr(0, content->find('\n'));
        // Without a newline, find gives npos and the whole content was taken. The buffer still
        // holds the password, so it is wiped here; the returned copy is wiped by RunOpen.
        OPENSSL_cleanse(content->data(), content->size());
        // A file with Windows line ends would otherwise add a carriage return to the password.
        // Spaces are kept, as they may belong to it.
        if (!typed->empty() && typed->back() == '\r') typed->pop_back();
    } else {
        typed = console.ReadPassword("Password: ");
        if (!typed) {
            error = "There is no terminal to ask for the password: give --password-file or --key-file.";
            return std::nullopt;
        }
    }
    // PasswordText dereferences this same conversion without testing it, so bad text has to be
    // turned away here.
    if (!uniui::Utf16FromUtf8(*typed)) {
        error = "The password is not UTF-8 text.";
        return std::nullopt;
    }
    return typed;
}

// The password text T of the description: the typed text as the locking
// machine's code page made it, a key file's digest as it is, and in a
// strong lock the UTF-8 bytes themselves.
std::string PasswordText(const latchkin::LockInfo& info, const std::string& typed, unsigned codePage) {
    // A strong lock does not depend on the code page, so --codepage has no effect on its password.
    if (info.strong) return typed;
    return uniui::SingleByteText(*uniui::Utf16FromUtf8(typed), codePage);
}

}  // namespace

const char kVersionLine[] = "sealdex-open " SUITE_VERSION_TEXT "\n";

std::string Usage() {
    return "usage: sealdex-open FILE [-o FOLDER] [--key-file KEY | --password-file F] [--codepage N] "
           "[--force]\n"
           "Restores the file locked in FILE, a locked file made by Sealdex, without running it.\n"
           "  -o FOLDER           the folder to restore into (default: FILE's own folder)\n"
           "  --key-file KEY      open with the key file it was locked with\n"
           "  --password-file F   the password is the first line of F; without this or --key-file\n"
           "                      it is asked for at the terminal, without echo\n"
           "  --codepage N        the Windows code page of the machine that locked it, for a password\n"
           "                      with letters beyond ASCII (default 1252; 874 and 1250 to 1258);\n"
           "                      strong locks and key files need none\n"
           "  --force             replace a file of the same name in FOLDER\n"
           "Exit status: 0 restored, 1 wrong password or key file, 2 damaged or changed file,\n"
           "3 bad arguments, not a locked file or the file exists already, 4 the file could not be "
           "written.\n";
}

// On success options is set; on failure it stays empty and error holds the reason, which is how
// Main tells them apart.
ParsedArguments ParseArguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    Options options;
    bool codePageGiven = false, onlyFiles = false;
    std::vector<std::string> files;
    const auto fail = [&parsed](std::string error) {
        parsed.error = std::move(error);
        return parsed;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and an empty argument count as file names, and so does everything after "--",
        // which allows a locked file whose name begins with a dash.
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (arg == "--force") {
            options.force = true;
            continue;
        }
        std::optional<std::string> value;
        const size_t equals = arg.find('=');
        // Splits "--codepage=1252" into the name and its value before the name is matched. Only
        // long options are split, so "-o=x" is an unknown option.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.erase(equals);
        }
        // Stays null for --codepage alone, the one option whose value is not stored as text;
        // unknown names have returned before it is tested.
        std::string* target = nullptr;
        if (arg == "-o" || arg == "--output")
            target = &options.folder;
        else if (arg == "--key-file")
            target = &options.keyFile;
        else if (arg == "--password-file")
            target = &options.passwordFile;
        else if (arg != "--codepage")
            return fail("unknown option " + arg);
        if (!value) {
            if (i + 1 == args.size()) return fail(arg + " needs a value");
            // Advancing i here keeps the loop from reading the value as an argument of its own.
            value = args[++i];
        }
        // An empty string in Options means that the option was not given, and the check for
        // repeats relies on that, so an empty value cannot be accepted.
        if (value->empty()) return fail(arg + " needs a value");
        if (!target) {
            if (codePageGiven) return fail("--codepage is given twice");
            codePageGiven = true;
            // IsDigits has to come first, as std::stoul would throw on text without digits.
            if (!IsDigits(*value) || !uniui::IsKnownCodePage(static_cast<unsigned>(std::stoul(*value))))
                return fail("--codepage " + *value +
                            " is not a code page this program knows (874, 1250 to 1258)");
            options.codePage = static_cast<unsigned>(std::stoul(*value));
        } else {
            if (!target->empty()) return fail(arg + " is given twice");
            *target = *value;
        }
    }
    // Help and version need no file, so they leave before the checks on files. A bad option still
    // fails, because it returned inside the loop.
    if (options.help || options.version) {
        parsed.options = options;
        return parsed;
    }
    if (files.size() != 1)
        return fail(files.empty() ? "no locked file given" : "more than one locked file given");
    if (!options.keyFile.empty() && !options.passwordFile.empty())
        return fail("give either --key-file or --password-file, not both");
    options.lockedPath = files[0];
    parsed.options = options;
    return parsed;
}

// Each early return carries the exit code listed in Usage. The target name is taken only by the
// last step, so a run that stops before it leaves an existing file of that name as it was.
int RunOpen(const Options& options, Console& console) {
    std::string error;
    MappedFile file;
    if (!file.Open(options.lockedPath, lockcore::kMaxLockedFileBytes, error)) {
        console.Err(error + "\n");
        return kBadArguments;
    }
    // The stub's own reading and checks, on the file as data.
    latchkin::OpenedLock lock = latchkin::OpenLock(file.data(), file.size());
    // Tested before the general case below, which would otherwise report a changed file as not
    // being a locked file.
    if (lock.status == latchkin::LoadStatus::Tampered) {
        console.Err(std::string(kTampered) + "\n");
        return kDamaged;
    }
    if (lock.status != latchkin::LoadStatus::Loaded) {
        console.Err(options.lockedPath + " is not a locked file.\n");
        return kBadArguments;
    }
    OpensslSha256 sha256;
    // An unknown program part only brings a notice and the run goes on, since the program is never
    // started and the content has its own checks.
    if (sealdex::CheckProgramPart(file.data(), file.size(), nullptr, sealdex::stubs::kBoth,
                                  std::size(sealdex::stubs::kBoth), sha256) != sealdex::ProgramPart::Known)
        console.Err(std::string(sealdex::kAlteredProgram.english) + "\n");

    // A reference into lock, which therefore has to live to the end; only its description is
    // released early.
    const latchkin::LockInfo& info = lock.info;
    // Nothing has proven the name and hint yet, so at this point they are only printed, through
    // Printable.
    const std::u16string name = StoredText(info, info.fileName, options.codePage);
    console.Out("File: " + Printable(name) + "\n");
    console.Out("Hint: " + Printable(StoredText(info, info.hint, options.codePage)) + "\n");

    const std::string folderPath = options.folder.empty() ? FolderOf(options.lockedPath) : options.folder;
    // Opened before the password is asked for, so a wrong folder is reported without making the
    // user type it.
    Folder folder;
    if (!folder.Open(folderPath, error)) {
        console.Err(error + "\n");
        return kBadArguments;
    }
    std::optional<std::string> typed = Password(options, console, error);
    if (!typed) {
        console.Err(error + "\n");
        return kBadArguments;
    }
    std::string passwordText = PasswordText(info, *typed, options.codePage);
    // Runs on every return from here on. It is declared after both strings, so it wipes them
    // before they are destroyed.
    const suite::ScopeExit wipe([&typed, &passwordText] {
        OPENSSL_cleanse(typed->data(), typed->size());
        OPENSSL_cleanse(passwordText.data(), passwordText.size());
    });
    // Gets a key only for a strong lock, though the later calls receive it in both cases.
    OpensslAesGcm aead;
    bool accepted = false;
    if (info.strong) {
        uint8_t key[lockcore::kStrongKeyBytes];
        const bool derived = DeriveStrongKey(passwordText, info.strongHead, key) && aead.SetKey(key);
        // Wiped whether or not the derivation succeeded; from here the cipher object is all that
        // is needed.
        OPENSSL_cleanse(key, sizeof key);
        if (!derived) {
            console.Err(std::string(kRestoreFailed) + "the key could not be derived.\n");
            return kNotWritten;
        }
        accepted = lockcore::KeyCheckPasses(info.strongHead, aead);
    } else {
        accepted = latchkin::PasswordAccepted(info, passwordText);
    }
    if (!accepted) {
        console.Err(std::string(kPasswordFailed) + "\n");
        return kRefused;
    }
    // The key check binds no name, hint or length: until chunk 0 opened,
    // nothing may act on them.
    if (!latchkin::HeadProven(*lock.description, info, aead)) {
        console.Err(std::string(kTampered) + "\n");
        return kDamaged;
    }

    // Whatever the file stores, only a plain name within the folder.
    const latchkin::RestoreName restoreName = latchkin::SafeRestoreName(Wide(name));
    // The bad name comes from the file, so this counts as damage and not as a wrong argument. The
    // refusal text may repeat the name, hence Printable.
    if (restoreName.verdict != latchkin::NameVerdict::Usable) {
        console.Err(kRestoreFailed +
                    Printable(Units(latchkin::NameRefusalText(restoreName.verdict, Wide(name)))) + "\n");
        return kDamaged;
    }
    // From here the name approved by SafeRestoreName is used, not the stored one.
    const std::string targetName = uniui::Utf8FromUtf16(Units(restoreName.name));
    const std::string target = Join(folderPath, targetName);
    // Refuses before the costly recovery. MoveTo gets the force flag again because a file may
    // appear in the meantime.
    if (!options.force && folder.Has(targetName)) {
        console.Err(target + " exists already: give --force to replace it, or -o another folder.\n");
        return kBadArguments;
    }

    // A strong lock's bytes are written as they expand, once every chunk
    // opened; the others' once recovered whole. Nothing takes the name
    // before the content passed its checks.
    PendingFile pending(folder);
    lockcore::Work work;
    // With a strong lock the content goes straight into pending; otherwise the sink is null and
    // the content comes back in content.bytes.
    latchkin::RecoveredContent content = latchkin::RecoverContent(*lock.description, info, passwordText, work,
                                                                  &aead, info.strong ? &pending : nullptr);
    // HeadProven and RecoverContent both dereference the description, so it can be dropped only
    // after them. info is separate and is still read below.
    lock.description.reset();
    if (content.tampered) {
        console.Err(std::string(kTampered) + "\n");
        return kDamaged;
    }
    // Comes before the test of content.ok, so that a failed write, such as a full disk, is
    // reported as not written and not as a damaged file.
    if (!pending.Error().empty()) {
        console.Err(kRestoreFailed + target + ": " + pending.Error() + "\n");
        return kNotWritten;
    }
    if (!content.ok) {
        console.Err(kRestoreFailed + content.error + "\n");
        return kDamaged;
    }
    // Only the older locks still need their bytes written here. If Put fails, MoveTo is not tried
    // and error is still empty, so the reason is taken from pending; if the move fails, error
    // holds it.
    if ((!info.strong && !pending.Put(content.bytes)) || !pending.MoveTo(targetName, options.force, error)) {
        console.Err(kRestoreFailed + target + ": " + (error.empty() ? pending.Error() : error) + "\n");
        return kNotWritten;
    }
    console.Out("Restored: " + target + "\n");
    return kRestored;
}

// Wrong arguments send the usage text to the error output with a failure code, while --help sends
// it to normal output with code 0. Help wins when --version is given as well.
int Main(const std::vector<std::string>& args, Console& console) {
    const ParsedArguments parsed = ParseArguments(args);
    if (!parsed.options) {
        console.Err("sealdex-open: " + parsed.error + "\n" + Usage());
        return kBadArguments;
    }
    if (parsed.options->help) {
        console.Out(Usage());
        return kRestored;
    }
    if (parsed.options->version) {
        console.Out(kVersionLine);
        return kRestored;
    }
    return RunOpen(*parsed.options, console);
}

}  // namespace opener
