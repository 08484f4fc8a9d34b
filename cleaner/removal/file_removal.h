// Deleting files: the plain routine the repairs use (terminate what runs
// from the path, clear the attributes, delete), and the removal's deletion
// of a found copy, which first makes sure the file still is one.
#pragma once

#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/removal/processes.h"
#include "cleaner/removal/removal_phases.h"
#include "cleaner/scan/sample_match.h"
#include "common/work_host.h"

namespace purgex {

// Lets events run; terminates the processes running from the path; when
// the path names a file (not a folder), clears its attributes and deletes
// it. True when no file exists at the path afterwards. With a store, the
// file is kept there first as `kind`, and is not deleted when it cannot be.
bool KillAndDeleteFile(const std::wstring& path, suite::WorkHost& host, quarantine::Store* store = nullptr,
                       quarantine::ItemKind kind = quarantine::ItemKind::File);

// The removal's deletion of a found file. Through one handle that shares no
// writing, the file is read and compared with the samples (size and
// fingerprint, as the scan does); only a copy has the processes running from
// it terminated, its attributes cleared and is deleted through that handle,
// so a file replaced or changed since the scan is never touched. A file that
// cannot be opened for deletion is still judged through a read-only handle:
// Changed when it is no longer a copy, Failed when it is (after the
// processes running from it were ended and the deletion tried once more).
// `images` is refreshed when something not in it may hold the file. The
// phases let events run before each row, so this does not. A copy is kept in
// the store, and the store flushed, before it is deleted; one the store
// cannot keep is not deleted (Failed).
FileOutcome DeleteCopy(const std::wstring& path, const SampleMatcher& matcher, RunningImages& images,
                       suite::WorkHost& host, quarantine::Store& store);

// DeleteCopy over several files, events let run before each: every copy is
// judged and kept through its open handle, the store is flushed once, and
// only then are they deleted, each through the handle it was judged with.
// False when abandoned: nothing more is deleted.
bool DeleteCopies(const std::vector<std::wstring>& paths, const SampleMatcher& matcher, RunningImages& images,
                  suite::WorkHost& host, quarantine::Store& store, std::vector<FileOutcome>& outcomes);

}  // namespace purgex
