// The virus samples of a scan and the test every phase applies to a
// candidate file: is its content identical to one of the samples?
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cleaner/scan/findings.h"
#include "common/handles.h"

namespace purgex {

// Candidates larger than this are never read, so never matched.
constexpr uint64_t kMaxCandidateSize = 5000000;

struct Sample {
    std::wstring path;        // a list sample: its name
    std::string fingerprint;  // digest of what was read; shown in the sample list
    uint64_t size = 0;
    bool contentRead = false;  // false: the content could not be read completely
    // Taken from a fingerprint list: no file stands behind it, its size and
    // fingerprint are the list's (and count as read).
    bool fromList = false;
};

// Reads the file once: its size, the fingerprint of what was read (an
// unreadable file gives the digest of empty input, as the sample list shows)
// and whether the content was read completely.
Sample TakeSample(const std::wstring& path);

class SampleMatcher {
public:
    explicit SampleMatcher(std::vector<Sample> samples);

    // True only when the file's content was read completely and its digest
    // equals that of a sample whose own content was read completely. Samples
    // that could not be read, and empty fingerprints, never match: the
    // removal deletes every file matched here.
    bool CheckFile(const std::wstring& path) const { return CheckCandidate(path) == Verdict::Copy; }

    // The same test, telling a candidate whose size fits a sample but whose
    // content could not be read (Unreadable) from one that is no copy; a
    // file gone meanwhile is no copy.
    Verdict CheckCandidate(const std::wstring& path) const;

    // The same test through a file already open for reading, at its start
    // (the removal reads a file through the handle it deletes it with). The
    // size is taken from the open file, so a file that changed since it was
    // measured is still bounded and judged on all of its bytes: only a file
    // that holds exactly the measured length when read to its end can be a
    // copy.
    Verdict CheckOpenFile(HANDLE file) const;

    // Whether a candidate of this size could be a copy of some sample; lets
    // a caller that already knows the size skip the file.
    bool SizeCanMatch(uint64_t size) const;

    const std::vector<Sample>& samples() const { return samples_; }

private:
    // The test on content already read whole.
    bool MatchesContent(const std::vector<uint8_t>& content) const;

    std::vector<Sample> samples_;
    std::vector<uint64_t> sizes_;  // sorted sizes of the samples that can match
    // Sorted size and fingerprint of the samples that can match: a list may
    // bring a hundred thousand, and each candidate is a lookup.
    std::vector<std::pair<uint64_t, std::string>> keys_;
    // A provider context held for the matcher's life: the digests of the
    // candidates are taken through it, without a context of their own each.
    suite::CryptContext provider_;
};

}  // namespace purgex
