// What a scan finds, as plain records, and the sink it hands them to the
// moment each is found. The scan knows nothing of how they are shown or
// kept. Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/work_host.h"

namespace purgex {

// A start-up place that starts a copy of a sample: a start-up value, a
// logon entry, a debugger, a service, a Startup folder's entry or a
// scheduled task.
struct RegistryFinding {
    std::wstring valueName;  // the value's name; the service's, entry's or task's name
    std::wstring filePath;   // the program it starts
    std::wstring location;   // the key text, "\" and the name; a folder; a task's path
    bool operator==(const RegistryFinding& other) const {
        return valueName == other.valueName && filePath == other.filePath && location == other.location;
    }
};

// A running process whose executable is a copy of a sample.
struct ProcessFinding {
    std::wstring imageName;
    std::wstring executablePath;
    std::wstring processId;  // decimal
};

// A file identical to a sample.
struct FileFinding {
    std::wstring path;
};

// What reading a candidate showed: a file whose content could not be read
// whole is Unreadable, never a copy.
enum class Verdict { Copy, NotACopy, Unreadable };

// Where a scan hands each finding as it is found, in scan order; its host
// side lets events run, shows the item being examined and says when Stop
// was pressed.
class ScanSink : public suite::WorkHost {
public:
    virtual void Found(const RegistryFinding& finding) = 0;
    virtual void Found(const ProcessFinding& finding) = 0;
    virtual void Found(const FileFinding& finding) = 0;
    // A candidate of a sample's size whose content could not be read: the
    // scan cannot say whether it is a copy.
    virtual void Unread(const std::wstring& path) { (void)path; }
    // A folder the disk phase could not list.
    virtual void Unlisted(const std::wstring& folder) { (void)folder; }
};

// A scan's findings in the order they were found.
struct Findings {
    std::vector<RegistryFinding> registry;
    std::vector<ProcessFinding> processes;
    std::vector<FileFinding> files;
    size_t Count() const { return registry.size() + processes.size() + files.size(); }
};

// What a scan could not look at.
struct ScanGaps {
    std::vector<std::wstring> unread;  // each once, in the order met
    size_t unlistedCount = 0;          // each folder once, whatever the walks that met it
    std::wstring firstUnlisted;

    void AddUnread(const std::wstring& path) {
        if (unreadSeen_.insert(path).second) unread.push_back(path);
    }
    void AddUnlisted(const std::wstring& folder) {
        if (!unlistedSeen_.insert(folder).second) return;
        if (unlistedCount++ == 0) firstUnlisted = folder;
    }

private:
    std::unordered_set<std::wstring> unreadSeen_, unlistedSeen_;
};

// A sink that keeps everything; its host side lets no events run and never
// stops, as work nobody watches.
class FindingRecorder : public ScanSink {
public:
    void Found(const RegistryFinding& finding) override { findings.registry.push_back(finding); }
    void Found(const ProcessFinding& finding) override { findings.processes.push_back(finding); }
    void Found(const FileFinding& finding) override { findings.files.push_back(finding); }
    void Unread(const std::wstring& path) override { gaps.AddUnread(path); }
    void Unlisted(const std::wstring& folder) override { gaps.AddUnlisted(folder); }

    Findings findings;
    ScanGaps gaps;
};

}  // namespace purgex
