/*
 * Turns the raw bytes of a task definition into text, and that text into the commands it would
 * run. TaskDefinitionText picks a decoder from the first bytes and drops everything if one
 * character is malformed; its result is what TaskExecActions is then given. There a single forward
 * pass by ActionReader keeps a stack of open element names, and a pointer that says which field,
 * if either, receives the character data. An action is stored when its element closes, so a
 * damaged document still yields the actions completed before the damage.
 */
#include "cleaner/scan/task_definition.h"

#include "cleaner/scan/unicode_text.h"

namespace purgex {

namespace {

// The even length checked first lets unit read two bytes at every step without passing the end. On
// failure out may already hold part of the text, which the caller must discard.
bool DecodeUtf16(const uint8_t* p, size_t n, bool bigEndian, std::wstring& out) {
    if (n % 2 != 0) return false;
    const auto unit = [&](size_t at) -> char32_t {
        return bigEndian ? (char32_t{p[at]} << 8 | p[at + 1]) : (char32_t{p[at + 1]} << 8 | p[at]);
    };
    for (size_t i = 0; i < n; i += 2) {
        const char32_t u = unit(i);
        if (!IsSurrogate(u)) {
            AppendCodePoint(out, u);
            continue;
        }
        // A low surrogate cannot come first, and a high one needs another whole unit after it.
        if (u >= 0xDC00 || i + 4 > n) return false;
        const char32_t v = unit(i + 2);
        if (v < 0xDC00 || v > 0xDFFF) return false;
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
    }
    return true;
}

bool DecodeUtf8(const uint8_t* p, size_t n, std::wstring& out) {
    // The loop has no step of its own; it relies on NextUtf8 to move i past the character it read.
    for (size_t i = 0; i < n;) {
        char32_t c = 0;
        if (!NextUtf8(p, n, i, c)) return false;
        AppendCodePoint(out, c);
    }
    return true;
}

// compare shortens the range at the end of the text, so a cut-off prefix is merely unequal; at
// must not exceed text.size(), or it throws.
bool StartsWith(std::wstring_view text, size_t at, std::wstring_view prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

bool IsXmlSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring Trimmed(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsXmlSpace(text[first])) ++first;
    while (last > first && IsXmlSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The character a reference names ("amp", "#38", "#x26"); 0 for none.
char32_t Referenced(std::wstring_view name) {
    struct Named {
        std::wstring_view name;
        wchar_t c;
    };
    static constexpr Named kNamed[] = {
        {L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''},
    };
    for (const Named& named : kNamed)
        if (name == named.name) return named.c;
    if (name.size() < 2 || name[0] != L'#') return 0;
    // Only a small x marks hexadecimal, as in XML; "#X26" is taken as decimal and fails at the X.
    const bool hex = name[1] == L'x';
    const std::wstring_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    char32_t value = 0;
    for (wchar_t d : digits) {
        unsigned digit = 0;
        if (d >= L'0' && d <= L'9')
            digit = static_cast<unsigned>(d - L'0');
        else if (hex && d >= L'a' && d <= L'f')
            digit = static_cast<unsigned>(d - L'a' + 10);
        else if (hex && d >= L'A' && d <= L'F')
            digit = static_cast<unsigned>(d - L'A' + 10);
        else
            return 0;
        // "#x26" goes 2, then 2 * 16 + 6 = 38, which is "&". Testing the limit after each digit
        // keeps the next product well within 32 bits, however many digits follow.
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF) return 0;
    }
    // "#0" gives 0 as well, so it counts as naming no character.
    return IsSurrogate(value) ? 0 : value;
}

// Character data with its references decoded; a reference that names no
// character stays as it was written.
void AppendDecoded(std::wstring& out, std::wstring_view text) {
    constexpr size_t kLongestReference = 10;  // "#x10FFFF" and "quot", with room
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&') {
            // Only as far as the longest reference: a search to the end at
            // every "&" makes a text of them quadratic.
            const size_t semicolon = text.substr(i + 1, kLongestReference + 1).find(L';');
            if (semicolon != std::wstring_view::npos) {
                if (const char32_t c = Referenced(text.substr(i + 1, semicolon))) {
                    AppendCodePoint(out, c);
                    // For "&amp;" at i = 0, semicolon is 3 and i becomes 4, the ";" itself; the
                    // loop's own step passes it. Decoded characters are not read again, so
                    // "&amp;lt;" becomes "&lt;" and not "<".
                    i += semicolon + 1;
                    continue;
                }
            }
        }
        out += text[i];
    }
}

// The '>' that ends a tag, outside quoted attribute values, or a markup
// declaration ("<!DOCTYPE ... [ ... ]>"), also outside brackets; npos when
// there is none.
size_t MarkupEnd(std::wstring_view xml, size_t from, bool bracketed) {
    // Unsigned, hence the test for depth > 0 before it is lowered: a stray "]" must not wrap it
    // round.
    size_t depth = 0;
    wchar_t quote = 0;
    for (size_t j = from; j < xml.size(); ++j) {
        const wchar_t c = xml[j];
        // Within quotes only the same quote mark counts, so the ">" in a="x>y" does not end the
        // tag.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == L'"' || c == L'\'') {
            quote = c;
        } else if (bracketed && c == L'[') {
            ++depth;
        } else if (bracketed && c == L']' && depth > 0) {
            --depth;
        } else if (c == L'>' && depth == 0) {
            return j;
        }
    }
    return std::wstring_view::npos;
}

size_t DeclarationEnd(std::wstring_view xml, size_t from) {
    return MarkupEnd(xml, from, true);
}

size_t TagEnd(std::wstring_view xml, size_t from) {
    return MarkupEnd(xml, from, false);
}

// The element's name without its namespace prefix.
std::wstring_view LocalName(std::wstring_view tag) {
    size_t end = 0;
    while (end < tag.size() && !IsXmlSpace(tag[end]) && tag[end] != L'/') ++end;
    const std::wstring_view name = tag.substr(0, end);
    // The colon is sought in the name alone, so one inside an attribute value cannot be taken for
    // a prefix: "t:Exec id='a:b'" gives "Exec".
    const size_t colon = name.rfind(L':');
    return colon == std::wstring_view::npos ? name : name.substr(colon + 1);
}

// Reads the document's elements, keeping the open ones as a path of names.
class ActionReader {
public:
    // Good for one call per reader, since the result is moved out and the open elements are not
    // reset.
    std::vector<TaskExec> Read(std::wstring_view xml) {
        for (size_t i = 0; i < xml.size() && actions_.size() < kMaxTaskActions;) {
            if (xml[i] != L'<') {
                size_t end = xml.find(L'<', i);
                if (end == std::wstring_view::npos) end = xml.size();
                // Appended, not assigned: a comment or CDATA section splits the text into pieces,
                // and "a<!--x-->b" must give "ab".
                if (field_) AppendDecoded(*field_, xml.substr(i, end - i));
                i = end;
                continue;
            }
            size_t end = 0, next = 0;
            // The longer openings are tested before plain "<!"; otherwise a ">" inside a comment
            // or CDATA section could end it early.
            if (StartsWith(xml, i, L"<!--")) {
                end = xml.find(L"-->", i + 4);
                next = end + 3;
            } else if (StartsWith(xml, i, L"<![CDATA[")) {
                end = xml.find(L"]]>", i + 9);
                if (end != std::wstring_view::npos && field_) field_->append(xml.substr(i + 9, end - i - 9));
                next = end + 3;
            } else if (StartsWith(xml, i, L"<?")) {
                end = xml.find(L"?>", i + 2);
                next = end + 2;
            } else if (StartsWith(xml, i, L"<!")) {
                end = DeclarationEnd(xml, i + 2);
                next = end + 1;
            } else {
                end = TagEnd(xml, i + 1);
                if (end != std::wstring_view::npos && !Tag(xml.substr(i + 1, end - i - 1))) break;
                next = end + 1;
            }
            // When end is npos, next has wrapped round to a small number, so this test must come
            // before i takes it.
            if (end == std::wstring_view::npos) break;  // broken off
            i = next;
        }
        return std::move(actions_);
    }

private:
    // False on a fault that ends the reading.
    bool Tag(std::wstring_view tag) {
        if (!tag.empty() && tag[0] == L'/') {
            // Closing tags must match the innermost open element exactly; the path would otherwise
            // no longer tell where an Exec stands.
            if (open_.empty() || open_.back() != LocalName(tag.substr(1))) return false;
            Close();
            return true;
        }
        if (open_.size() >= kMaxTaskNesting) return false;
        // Pushed before the tests below, which look at the path including this element.
        open_.push_back(LocalName(tag));
        if (AtExec()) {
            current_ = {};
        } else if (AtExecPart(L"Command")) {
            field_ = &current_.command;
        } else if (AtExecPart(L"Arguments")) {
            field_ = &current_.arguments;
        }
        // An element such as "<Arguments/>" has no closing tag, so it is closed here and leaves
        // its field empty.
        if (!tag.empty() && tag.back() == L'/') Close();
        return true;
    }

    // Needs a non-empty open_, and pops last because AtExec must still see the element being
    // closed.
    void Close() {
        if (AtExec()) {
            current_.command = Trimmed(current_.command);
            current_.arguments = Trimmed(current_.arguments);
            if (!current_.command.empty()) actions_.push_back(std::move(current_));
            current_ = {};
        }
        // Stops the white space between "</Command>" and the next tag from being added to the
        // command.
        field_ = nullptr;
        open_.pop_back();
    }

    // The exact depth matters: an Exec elsewhere in the document, or nested deeper, is not an
    // action.
    bool AtExec() const {
        return open_.size() == 3 && open_[0] == L"Task" && open_[1] == L"Actions" && open_[2] == L"Exec";
    }
    bool AtExecPart(std::wstring_view part) const {
        return open_.size() == 4 && open_[0] == L"Task" && open_[1] == L"Actions" && open_[2] == L"Exec" &&
               open_[3] == part;
    }

    // Views into the text given to Read, which must stay alive and unchanged while it runs.
    std::vector<std::wstring_view> open_;
    std::vector<TaskExec> actions_;
    TaskExec current_;
    // Null, or the address of a string inside current_; resetting current_ by assignment keeps
    // that address valid.
    std::wstring* field_ = nullptr;
};

}  // namespace

std::optional<std::wstring> TaskDefinitionText(const uint8_t* data, size_t size) {
    // No bytes at all are accepted, even with a null pointer, and give an empty text rather than
    // nothing.
    if (size > kMaxTaskDefinitionBytes || (size > 0 && !data)) return std::nullopt;
    std::wstring text;
    bool valid = false;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        valid = DecodeUtf16(data + 2, size - 2, false, text);
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        valid = DecodeUtf16(data + 2, size - 2, true, text);
    } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        valid = DecodeUtf8(data + 3, size - 3, text);
    } else if (size >= 2 && data[0] == '<' && data[1] == 0) {
        // Without a mark, the zero beside "<" shows the byte order: 3C 00 is little-endian, 00 3C
        // big-endian. Nothing is skipped here, as these bytes belong to the text.
        valid = DecodeUtf16(data, size, false, text);
    } else if (size >= 2 && data[0] == 0 && data[1] == '<') {
        valid = DecodeUtf16(data, size, true, text);
    } else {
        valid = DecodeUtf8(data, size, text);
    }
    if (!valid) return std::nullopt;
    return text;
}

std::vector<TaskExec> TaskExecActions(std::wstring_view xml) {
    return ActionReader().Read(xml);
}

// A path without a backslash is returned whole; one that ends in a backslash gives an empty name.
std::wstring TaskNameOf(const std::wstring& taskPath) {
    const size_t slash = taskPath.rfind(L'\\');
    return slash == std::wstring::npos ? taskPath : taskPath.substr(slash + 1);
}

}  // namespace purgex
