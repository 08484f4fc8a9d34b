// Fingerprint lists: samples shared as text instead of virus files, one a
// line as "MD5:size:name", the hash-signature line other scanners read
// (.hdb), so that lists can be exchanged with them. Portable: no Windows
// headers, built and tested natively too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace purgex {

// A list larger than this is refused unread: 100,000 samples take a few
// megabytes, and a reader must never be made to hold an unbounded file.
constexpr uint64_t kMaxListBytes = 64u * 1024 * 1024;
// The largest sample a list may name, as for a picked file.
constexpr uint64_t kMaxListedSampleSize = 100000000;
// Longer lines are refused: no shared signature name comes near this.
constexpr size_t kMaxListLineLength = 4096;
// How many refused lines a reading keeps the text of (all are counted).
constexpr size_t kMaxReportedLines = 20;

struct ListedSample {
    std::string fingerprint;  // 32 upper-case hexadecimal digits
    uint64_t size = 0;
    std::wstring name;
};

enum class LineProblem {
    Malformed,  // not "MD5:size:name"
    Size,       // a size of 0 or above the largest the reading takes
    OtherSize,  // a fingerprint already read, with another size
};

struct RefusedLine {
    size_t number = 0;  // counted from 1
    std::wstring text;  // as read, cut to a readable length
    LineProblem problem = LineProblem::Malformed;
};

struct ListReading {
    std::vector<ListedSample> samples;  // in line order, each fingerprint once
    std::vector<RefusedLine> refused;   // the first kMaxReportedLines
    size_t refusedCount = 0;            // all of them
};

// Reads a whole list: UTF-8 with or without its byte-order mark, or UTF-16
// (either byte order) with its mark; CR LF or LF. Empty lines, lines of
// blanks and lines beginning with "#" are skipped. The fingerprint may be in
// either case; the name is everything after the second colon. A fingerprint
// already read is not taken twice; with another size than the first time it
// is a refused line, as one of the two sizes can never match. Never fails as
// a whole: what does not parse is counted among the refused lines. A size
// above `maxSampleSize` (at most kMaxListedSampleSize) is refused as a size.
ListReading ReadFingerprintList(const uint8_t* data, size_t size,
                                uint64_t maxSampleSize = kMaxListedSampleSize);
inline ListReading ReadFingerprintList(const std::vector<uint8_t>& bytes,
                                       uint64_t maxSampleSize = kMaxListedSampleSize) {
    return ReadFingerprintList(bytes.data(), bytes.size(), maxSampleSize);
}

// The list's text in UTF-8 without a mark, a line "MD5:size:name" ending
// in CR LF for each sample. Samples without a 32-digit fingerprint or with
// an empty name, or names holding a line break, are left out.
std::vector<uint8_t> WriteFingerprintList(const std::vector<ListedSample>& samples);

// What the user is told about a list's refused lines: each of the first
// kMaxReportedLines by its number and text (a refused size with the picked
// file's size message, a fingerprint again with another size with a note
// saying so), then how many more there were. Empty when no line was
// refused.
std::wstring RefusedLinesMessage(const ListReading& reading);

// The upper-cased fingerprint when the text is 32 hexadecimal digits in
// either case; empty otherwise.
std::string NormalFingerprint(const std::string& text);

}  // namespace purgex
