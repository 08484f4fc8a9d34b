// Shared pieces of the scan engine's tests: findings as the rows the lists
// show, and matchers built from files.
#pragma once

#include <string>
#include <vector>

#include "cleaner/scan/findings.h"
#include "cleaner/scan/sample_match.h"

namespace enginetest {

using Rows = std::vector<std::vector<std::wstring>>;

// Findings as the result lists show them, row for row.
inline Rows RowsOf(const std::vector<purgex::RegistryFinding>& found) {
    Rows rows;
    for (const auto& f : found) rows.push_back({f.valueName, f.filePath, f.location});
    return rows;
}
inline Rows RowsOf(const std::vector<purgex::ProcessFinding>& found) {
    Rows rows;
    for (const auto& f : found) rows.push_back({f.imageName, f.executablePath, f.processId});
    return rows;
}
inline std::vector<std::wstring> PathsOf(const std::vector<purgex::FileFinding>& found) {
    std::vector<std::wstring> paths;
    for (const auto& f : found) paths.push_back(f.path);
    return paths;
}

inline purgex::SampleMatcher MatcherOf(const std::vector<std::wstring>& paths) {
    std::vector<purgex::Sample> samples;
    for (const auto& path : paths) samples.push_back(purgex::TakeSample(path));
    return purgex::SampleMatcher(std::move(samples));
}

// Content unlike any other file of the tests: a tag repeated to `size` bytes.
inline std::vector<uint8_t> Content(const std::string& tag, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(tag[i % tag.size()]);
    return bytes;
}

}  // namespace enginetest
