#include "cleaner/scan/sample_match.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "common/native_path.h"
#include "common/whole_file.h"

namespace purgex {

namespace {

// An empty sample would make every empty file a copy, and one without a
// complete read or a digest stands for content nobody saw.
bool CanMatch(const Sample& sample) {
    return sample.contentRead && sample.size > 0 && sample.size <= kMaxCandidateSize &&
           sample.fingerprint.size() == 32;
}

}  // namespace

Sample TakeSample(const std::wstring& path) {
    Sample sample;
    sample.path = path;
    suite::FileContent content = suite::ReadFileContent(path);
    sample.fingerprint = suite::DigestText(content.bytes);
    sample.contentRead = content.complete;
    if (content.complete) {
        sample.size = content.bytes.size();
    } else {
        sample.size = suite::FileSize(path).value_or(0);
    }
    return sample;
}

SampleMatcher::SampleMatcher(std::vector<Sample> samples)
    : samples_(std::move(samples)), provider_(suite::OpenDigestProvider()) {
    for (const Sample& sample : samples_)
        if (CanMatch(sample)) keys_.emplace_back(sample.size, sample.fingerprint);
    std::sort(keys_.begin(), keys_.end());
    for (const auto& key : keys_)
        if (sizes_.empty() || sizes_.back() != key.first) sizes_.push_back(key.first);
}

bool SampleMatcher::SizeCanMatch(uint64_t size) const {
    return std::binary_search(sizes_.begin(), sizes_.end(), size);
}

Verdict SampleMatcher::CheckCandidate(const std::wstring& path) const {
    // Attributes and size in one query: a folder or a path that names
    // nothing is no copy.
    const std::optional<uint64_t> found = suite::FileSize(path);
    if (!found) return Verdict::NotACopy;
    const uint64_t size = *found;
    // Identical content has an identical size: other sizes are never read.
    if (size > kMaxCandidateSize || !SizeCanMatch(size)) return Verdict::NotACopy;
    suite::UniqueHandle file(CreateFileW(suite::NativePath(path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Verdict::NotACopy
                                                                              : Verdict::Unreadable;
    }
    return CheckOpenFile(file.get());
}

Verdict SampleMatcher::CheckOpenFile(HANDLE file) const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return Verdict::Unreadable;
    if (size.QuadPart <= 0) return Verdict::NotACopy;
    const auto length = static_cast<uint64_t>(size.QuadPart);
    if (length > kMaxCandidateSize || !SizeCanMatch(length)) return Verdict::NotACopy;
    // One byte more than measured: a file that grew while it was read is
    // judged on what it now holds, never on its first `length` bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD chunk = 0;
        if (!ReadFile(file, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &chunk, nullptr))
            return Verdict::Unreadable;
        if (chunk == 0) break;  // the end of the file
        got += chunk;
    }
    // A copy only when exactly the measured length was there.
    if (got != length) return Verdict::NotACopy;
    bytes.resize(got);
    return MatchesContent(bytes) ? Verdict::Copy : Verdict::NotACopy;
}

bool SampleMatcher::MatchesContent(const std::vector<uint8_t>& content) const {
    if (content.empty() || !SizeCanMatch(content.size())) return false;
    const std::string digest = provider_ ? suite::DigestText(provider_, content) : suite::DigestText(content);
    if (digest.empty()) return false;
    return std::binary_search(keys_.begin(), keys_.end(), std::make_pair(uint64_t{content.size()}, digest));
}

}  // namespace purgex
