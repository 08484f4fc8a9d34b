// Unicode's own character data (UnicodeData.txt, the unicode-data package),
// for checking the tables of letters against it rather than against a second
// copy of them.
#pragma once

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace unicodedata {

// Filled by LoadUnicodeData. A code point without a canonical decomposition has no entry in the
// first map.
struct UnicodeData {
    std::map<char32_t, std::vector<char32_t>> decomposition;  // canonical only
    std::map<char32_t, int> combiningClass;
    std::map<std::string, char32_t> byName;
};

// Empty fields between separators are kept, so positions hold: "a;;b" gives three fields. An empty
// field at the end is dropped.
inline std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, separator)) fields.push_back(field);
    return fields;
}

inline UnicodeData LoadUnicodeData() {
    UnicodeData data;
    // If the file can't be opened the loop never runs and the maps stay empty, so callers must
    // check for that.
    std::ifstream in(SUITE_UNICODE_DATA);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = Split(line, ';');
        if (f.size() < 6) continue;
        const auto code = static_cast<char32_t>(std::stoul(f[0], nullptr, 16));
        // A name that occurs more than once, such as <control>, keeps only its last code.
        data.byName[f[1]] = code;
        data.combiningClass[code] = std::stoi(f[3]);
        // A leading '<' tags a compatibility mapping, which is not canonical and is left out.
        if (!f[5].empty() && f[5][0] != '<') {
            for (const auto& part : Split(f[5], ' '))
                if (!part.empty())
                    data.decomposition[code].push_back(static_cast<char32_t>(std::stoul(part, nullptr, 16)));
        }
    }
    return data;
}

// Expands recursively, as an entry may name a letter that decomposes further: U+1EBF gives 00EA
// 0301, then 0065 0302 0301.
inline std::vector<char32_t> Decompose(const UnicodeData& data, char32_t c) {
    const auto it = data.decomposition.find(c);
    if (it == data.decomposition.end()) return {c};
    std::vector<char32_t> out;
    for (const char32_t part : it->second) {
        const auto sub = Decompose(data, part);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

// Canonical order: marks sorted by combining class, equal classes kept in order.
inline std::vector<char32_t> Canonical(const UnicodeData& data, std::vector<char32_t> s) {
    const auto ccc = [&](char32_t c) {
        const auto it = data.combiningClass.find(c);
        return it == data.combiningClass.end() ? 0 : it->second;
    };
    // The first element is taken as the base and stays put, so the sequence must not be empty. For
    // 0065 0302 0323 the classes 230 and 220 put 0323 before 0302.
    std::stable_sort(s.begin() + 1, s.end(), [&](char32_t a, char32_t b) { return ccc(a) < ccc(b); });
    return s;
}

}  // namespace unicodedata
