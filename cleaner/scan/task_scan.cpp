// Scheduled tasks whose action starts a sample.
#include <windows.h>

#include <unordered_set>

#include "cleaner/scan/registry_scan.h"
#include "cleaner/scan/startup_places.h"
#include "cleaner/scan/task_definition.h"
#include "common/file_find.h"
#include "common/process_identity.h"
#include "common/shortcut.h"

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

// The command taken whole, as the scheduler runs it.
std::wstring WholeCommand(const TaskExec& action) {
    return ProgramOfCommand(L"\"" + ValueToPath(action.command) + L"\"");
}

// The command and its arguments as a command line.
std::wstring CommandLineProgram(const TaskExec& action) {
    return ProgramOfCommand(action.command + L" " + action.arguments);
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

std::vector<std::wstring> TaskPrograms(const std::wstring& definition) {
    std::vector<std::wstring> programs;
    for (const TaskExec& action : TaskExecActions(definition)) {
        const std::wstring whole = WholeCommand(action);
        programs.push_back(suite::FileExists(whole) ? whole : CommandLineProgram(action));
    }
    return programs;
}

bool TaskStarts(const std::wstring& definition, const std::wstring& filePath) {
    // Either reading: the file may be gone by now, deleted just before.
    for (const TaskExec& action : TaskExecActions(definition))
        if (suite::SamePath(WholeCommand(action), filePath) ||
            suite::SamePath(CommandLineProgram(action), filePath))
            return true;
    return false;
}

void ListScheduledTasks(suite::ListView LVREG, const SampleMatcher& matcher) {
    const suite::ComApartment com;
    const suite::TaskScheduler scheduler;
    // What the scheduler lists, then the definitions kept as files that it
    // did not list (Wine's scheduler lists none).
    std::vector<std::wstring> paths = scheduler.TaskPaths();
    std::vector<std::wstring> files;
    const std::wstring folder = suite::TaskDefinitionFolder();
    if (!folder.empty()) CollectDefinitionFiles(folder, L"", 0, files);
    std::unordered_set<std::wstring> listed;
    for (const std::wstring& path : paths) listed.insert(Folded(path));
    for (const std::wstring& file : files)
        if (listed.insert(Folded(file)).second) paths.push_back(file);
    for (const std::wstring& path : paths) {
        const std::optional<std::wstring> definition = ReadTaskDefinition(scheduler, path);
        if (!definition) continue;
        for (const std::wstring& program : TaskPrograms(*definition)) {
            if (!matcher.CheckFile(program)) continue;
            LVREG.AddRow({TaskNameOf(path), program, path});
            break;
        }
    }
}

}  // namespace purgex
