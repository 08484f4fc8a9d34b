// The scheduled tasks: the paths the scheduler lists and the definition
// files it keeps, and whether a task still starts a file.
#include <windows.h>

#include <unordered_set>

#include "cleaner/scan/registry_scan.h"
#include "cleaner/scan/startup_places.h"
#include "cleaner/scan/startup_scan.h"
#include "cleaner/scan/system_startup.h"
#include "cleaner/scan/task_definition.h"
#include "common/file_find.h"
#include "common/process_identity.h"
#include "common/task_scheduler.h"

namespace purgex {

namespace {

// The scheduler's own folders go two or three deep, and hold some hundreds
// of tasks.
constexpr int kMaxFolderDepth = 32;
constexpr size_t kMaxDefinitionFiles = 10000;

// The definition file's text; nothing when it cannot be read or is longer
// than any definition.
std::optional<std::wstring> ReadDefinitionFile(const std::wstring& path) {
    suite::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) > kMaxTaskDefinitionBytes)
        return std::nullopt;
    // One byte more than measured tells a file that grew since.
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart) + 1);
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
        got != static_cast<DWORD>(size.QuadPart))
        return std::nullopt;
    return TaskDefinitionText(bytes.data(), got);
}

// The task paths of the definition files under `folder` ("\Sub\Name").
void CollectDefinitionFiles(const std::wstring& folder, const std::wstring& taskFolder, int depth,
                            std::vector<std::wstring>& paths) {
    for (const suite::FoundEntry& entry : suite::FindEntries(folder + L"\\*")) {
        if (paths.size() >= kMaxDefinitionFiles) return;
        if (entry.name == L"." || entry.name == L"..") continue;
        if (!entry.folder())
            paths.push_back(taskFolder + L"\\" + entry.name);
        else if (depth < kMaxFolderDepth)
            CollectDefinitionFiles(folder + L"\\" + entry.name, taskFolder + L"\\" + entry.name, depth + 1,
                                   paths);
    }
}

// A task path as a key in which letter case does not count, as the
// scheduler's names.
std::wstring Folded(std::wstring path) {
    if (!path.empty()) CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

}  // namespace

std::optional<std::wstring> ReadTaskDefinition(const suite::TaskScheduler& scheduler,
                                               const std::wstring& path) {
    const std::wstring folder = suite::TaskDefinitionFolder();
    if (!folder.empty())
        if (std::optional<std::wstring> text = ReadDefinitionFile(folder + path)) return text;
    std::wstring xml;
    if (scheduler.TaskXml(path, xml)) return xml;
    return std::nullopt;
}

bool TaskStarts(const std::wstring& definition, const std::wstring& filePath) {
    // Either reading: the file may be gone by now, deleted just before.
    for (const TaskExec& action : TaskExecActions(definition))
        if (suite::SamePath(ProgramOfCommand(WholeTaskCommand(action)), filePath) ||
            suite::SamePath(ProgramOfCommand(TaskCommandLine(action)), filePath))
            return true;
    return false;
}

// What the scheduler lists, then the definitions kept as files that it did
// not list (Wine's scheduler lists none).
std::vector<std::wstring> SystemStartup::TaskPaths() {
    std::vector<std::wstring> paths = Scheduler().TaskPaths();
    std::vector<std::wstring> files;
    const std::wstring folder = suite::TaskDefinitionFolder();
    if (!folder.empty()) CollectDefinitionFiles(folder, L"", 0, files);
    std::unordered_set<std::wstring> listed;
    for (const std::wstring& path : paths) listed.insert(Folded(path));
    for (const std::wstring& file : files)
        if (listed.insert(Folded(file)).second) paths.push_back(file);
    return paths;
}

std::optional<std::wstring> SystemStartup::TaskDefinition(const std::wstring& taskPath) {
    return ReadTaskDefinition(Scheduler(), taskPath);
}

}  // namespace purgex
