// Disk phase of a scan: walks every drive but A once per sample extension and
// lists every file identical to a sample.
#pragma once

#include <string>
#include <vector>

#include "cleaner/scan/findings.h"
#include "cleaner/scan/sample_match.h"

namespace purgex {

// The extension text of a walk over every file (samples from a fingerprint
// list carry no extension): its pattern is "*.*". No file name holds a "*",
// so no file sample gives this text.
constexpr wchar_t kAllFilesExtension[] = L"*";

// Drives outer, extensions inner, events before each; hands the sink every
// file identical to a sample, in walk order, as it is found. Drive A is
// skipped, and so are folders that are links (junctions, symbolic links,
// mount points). The sink shows each file about to be examined and is
// offered events around every file, while a folder is listed and after
// every folder; its Stop ends the examination of files but not the walk;
// when its events say the program is closing, the walk is abandoned at
// once. It also hears of the folders that could not be listed and the
// candidates that could not be read. The system's critical-error boxes are
// off meanwhile: a drive without its medium yields nothing.
void SearchDrives(const std::vector<std::wstring>& drives, const std::vector<std::wstring>& extensions,
                  const SampleMatcher& matcher, ScanSink& sink);

}  // namespace purgex
