// The lock's read-back: the stub's own reading of the locked file, its
// content restored and compared with the original as it expands; for an
// enciphered lock, the content read back on a second thread while it is
// written, then found again in place.
#include <algorithm>
#include <cstring>
#include <optional>

#include "common/mapped_file.h"
#include "common/parallel.h"
#include "common/text.h"
#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "lockcore/locked_file.h"
#include "locker/lock_operation_parts.h"
#include "uniui/single_byte.h"

namespace sealdex::lock_parts {

bool OriginalComparison::Rewind() {
    compared_ = 0;
    LARGE_INTEGER start{};
    return SetFilePointerEx(original_, start, nullptr, FILE_BEGIN) != 0;
}

bool OriginalComparison::GoesOn(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > bytes_ - compared_) return false;
    for (size_t at = 0; at < bytes.size();) {
        const size_t count = std::min<size_t>(kBlock, bytes.size() - at);
        block_.resize(count);
        if (!ReadAll(original_, block_.data(), count) ||
            !std::equal(block_.begin(), block_.end(), bytes.begin() + static_cast<ptrdiff_t>(at)))
            return false;
        at += count;
    }
    compared_ += bytes.size();
    return true;
}

bool OriginalComparison::Put(std::vector<uint8_t>& stretch) {
    const bool same = GoesOn(stretch);
    stretch.clear();
    return same;
}

ComparisonOnThread::ComparisonOnThread(OriginalComparison& original)
    : original_(original),
      more_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    // Without a thread, each stretch is compared in turn.
    if (more_ && done_) thread_.Start(*this);
}

ComparisonOnThread::~ComparisonOnThread() {
    Settle();
    if (thread_.started()) {
        ending_ = true;
        SetEvent(more_.get());
        thread_.Join();
    }
}

bool ComparisonOnThread::Settle() {
    if (busy_) WaitForSingleObject(done_.get(), INFINITE);
    busy_ = false;
    return same_;
}

bool ComparisonOnThread::Put(std::vector<uint8_t>& stretch) {
    if (!Settle()) return false;
    comparing_.swap(stretch);
    stretch.clear();
    if (!thread_.started()) return same_ = original_.GoesOn(comparing_);
    busy_ = true;
    SetEvent(more_.get());
    return true;
}

bool ComparisonOnThread::Same() {
    return Settle();
}

void ComparisonOnThread::operator()() {
    for (;;) {
        WaitForSingleObject(more_.get(), INFINITE);
        if (ending_) return;
        if (!original_.GoesOn(comparing_)) same_ = false;
        SetEvent(done_.get());
    }
}

namespace {

// The stub's own reading of the locked file, mapped as the stub maps itself:
// the stub image, then the intact description with the right check value,
// name, hint and form. Nothing when any differs.
std::optional<latchkin::OpenedLock> ReadLockedFile(const suite::MappedFile& file, const Expected& expected) {
    const size_t stubPart = expected.stub->size() - 1;
    if (file.size() < stubPart || !std::equal(file.data(), file.data() + stubPart, expected.stub->begin()))
        return std::nullopt;
    latchkin::OpenedLock opened = latchkin::OpenLock(file.data(), file.size());
    const latchkin::LockInfo& info = opened.info;
    const bool strong = expected.strongKey != nullptr;
    const auto shown = [&info, strong](const std::string& text) {
        return strong ? suite::FromCodePage(text, CP_UTF8) : uniui::FromSingleByte(text);
    };
    if (opened.status != latchkin::LoadStatus::Loaded || info.strong != strong ||
        !(strong ? lockcore::KeyCheckPasses(info.strongHead, *expected.strongKey)
                 : latchkin::PasswordAccepted(info, expected.password)) ||
        shown(info.fileName) != expected.fileName || shown(info.hint) != expected.hint ||
        info.enciphered != expected.enciphered)
        return std::nullopt;
    return opened;
}

}  // namespace

bool ReadsBackAsTheOriginal(const std::wstring& lockedPath, const Expected& expected, LockHost& host) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(expected.original, &size)) return false;
    OriginalComparison original(expected.original, static_cast<uint64_t>(size.QuadPart));
    latchkin::RecoveredContent recovered;
    bool same = true;
    {
        // The description goes at the end of this block, its content taken
        // rather than copied.
        std::optional<latchkin::OpenedLock> opened;
        {
            suite::MappedFile file;
            if (file.Open(lockedPath, lockcore::kMaxLockedFileBytes)) opened = ReadLockedFile(file, expected);
        }
        if (!opened) return false;
        // The window runs meanwhile; Stop counted for the enciphering only.
        lockcore::Work work(&host.Work(), lockcore::Work::Use::EventsOnly);
        if (!original.Rewind()) return false;
        suite::ThreadParallel parallel;
        std::optional<ComparisonOnThread> comparison;
        if (expected.strongKey) comparison.emplace(original);
        recovered =
            latchkin::RecoverContent(*opened->description, opened->info, expected.password, work,
                                     expected.strongKey, comparison ? &*comparison : nullptr, &parallel);
        same = !comparison || comparison->Same();
    }
    // A strong lock's content was compared as it expanded; the others' whole.
    return recovered.ok && same && (expected.strongKey || original.GoesOn(recovered.bytes)) &&
           original.Whole();
}

ContentReadBack::ContentReadBack(suite::UniqueHandle file, uint64_t offset, uint64_t bytes, std::string key,
                                 HANDLE original, uint64_t originalBytes)
    : file_(std::move(file)),
      offset_(offset),
      bytes_(bytes),
      key_(std::move(key)),
      original_(original, originalBytes) {}

ContentReadBack::~ContentReadBack() {
    Abort();
    thread_.Join();
}

bool ContentReadBack::Start() {
    more_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    return more_ && thread_.Start(*this);
}

void ContentReadBack::Written(uint64_t fileBytes) {
    written_ = fileBytes;
    SetEvent(more_.get());
}

void ContentReadBack::Abort() {
    abort_ = true;
    if (more_) SetEvent(more_.get());
}

bool ContentReadBack::Wait(suite::WorkHost& host) {
    return host.PumpEvents() && thread_.Wait(host);
}

namespace {

// Stops the decoder when the lock gives up.
class Abandoned : public suite::WorkHost {
public:
    explicit Abandoned(const std::atomic<bool>& abort) : abort_(abort) {}
    bool StopRequested() const override { return abort_; }

private:
    const std::atomic<bool>& abort_;
};

}  // namespace

void ContentReadBack::operator()() {
    try {
        ok_ = ReadBack();
    } catch (...) {
        ok_ = false;
    }
}

// The content's bytes on the disk up to `at` and beyond it; 0 once the
// lock gave up.
uint64_t ContentReadBack::ReadyAfter(uint64_t at) {
    for (;;) {
        if (abort_) return 0;
        const uint64_t written = written_;
        if (written > offset_ + at) return std::min(written - offset_, bytes_) - at;
        WaitForSingleObject(more_.get(), INFINITE);
    }
}

bool ContentReadBack::ReadBack() {
    Abandoned abandoned(abort_);
    lockcore::Work work(&abandoned);
    lockcore::ImageDecoder decoder(bytes_, key_, work);
    lockcore::Md5 md5;
    std::vector<uint8_t> block(kBlock);
    if (!original_.Rewind()) return false;
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(offset_);
    if (!SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN)) return false;
    for (uint64_t at = 0; at < bytes_;) {
        const uint64_t ready = ReadyAfter(at);
        if (ready == 0) return false;
        const size_t count = static_cast<size_t>(std::min<uint64_t>(ready, kBlock));
        if (!ReadAll(file_.get(), block.data(), count)) return false;
        md5.Update(block.data(), count);
        if (!decoder.Feed(block.data(), count) || !original_.GoesOn(decoder.Output())) return false;
        decoder.DropOutput();
        at += count;
    }
    if (!decoder.Finish().ok() || !original_.GoesOn(decoder.Output()) || !original_.Whole()) return false;
    md5.Final(digest_);
    return true;
}

namespace {

// The MD5 of bytes in memory, taken on a thread of its own while the caller
// goes on (on the caller's when no thread starts). The bytes stay until it ends.
class DigestOnThread {
public:
    DigestOnThread(const uint8_t* data, size_t size) : data_(data), size_(size) {
        if (!thread_.Start(*this)) (*this)();
    }

    // Waits for it while the host's events run.
    bool Matches(const uint8_t (&digest)[16], suite::WorkHost& host) {
        if (!thread_.Wait(host)) thread_.Join();  // the program closes: no more events
        return std::memcmp(digest, digest_, sizeof digest) == 0;
    }

    void operator()() {
        lockcore::Md5 md5;
        md5.Update(data_, size_);
        md5.Final(digest_);
    }

private:
    const uint8_t* data_;
    size_t size_;
    uint8_t digest_[16] = {};
    suite::Thread thread_;  // last: joined before the rest goes
};

}  // namespace

// Its bytes as they lie in the file are summed on a second thread while the
// stub's reading copies them.
bool FoundInPlace(const std::wstring& lockedPath, const Expected& expected, const std::string& key,
                  const ContentReadBack& readBack, suite::WorkHost& host) {
    suite::MappedFile file;
    if (!file.Open(lockedPath, lockcore::kMaxLockedFileBytes) || file.size() < readBack.offset() ||
        file.size() - readBack.offset() < readBack.bytes())
        return false;
    const uint8_t* const content = file.data() + readBack.offset();
    const size_t bytes = static_cast<size_t>(readBack.bytes());
    DigestOnThread digest(content, bytes);
    std::optional<latchkin::OpenedLock> opened = ReadLockedFile(file, expected);
    const std::vector<uint8_t>* stored =
        opened ? opened->description->FindBytes(opened->info.contentEntryName) : nullptr;
    return stored && stored->size() == bytes && std::equal(stored->begin(), stored->end(), content) &&
           lockcore::ContentKey(expected.password, opened->info.hint, opened->info.fileName) == key &&
           digest.Matches(readBack.digest(), host);
}

}  // namespace sealdex::lock_parts
