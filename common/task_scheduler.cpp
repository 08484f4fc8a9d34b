/*
 * Talks to the scheduler through one connected service object, kept empty when connecting failed.
 * Listing starts at the root folder and recurses; reading, deleting and registering first split a
 * path into folder and name, then open the folder afresh from the service. Failures come back as
 * empty pointers, false or an Outcome, with no exception thrown for a failed COM call. The last
 * function stands apart from the service and only builds a file system path.
 */
#include "common/task_scheduler.h"

namespace suite {

namespace {

// Folders deeper than this are not walked; the scheduler's own go two or
// three deep.
constexpr int kMaxFolderDepth = 32;

bool IsNotFound(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

struct PathParts {
    std::wstring folder;  // "\" for the root
    std::wstring name;
};

// "\A\B\Task" gives "\A\B" and "Task". "\Task" has its only backslash at 0, where substr would
// give an empty folder, so the root is named outright; a bare "Task" is put in the root too.
PathParts Split(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return {L"\\", path};
    return {slash == 0 ? L"\\" : path.substr(0, slash), path.substr(slash + 1)};
}

// The scheduler's collections take their index as a VARIANT and count from 1, hence the loops from
// 1 to count.
VARIANT Index(LONG i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    return index;
}

}  // namespace

TaskScheduler::TaskScheduler() {
    ComPtr<ITaskService> service;
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                service.put_void())))
        return;
    VARIANT none;
    VariantInit(&none);
    // Four empty VARIANTs mean the local machine and the caller's own account. The service is kept
    // only after connecting, so a non-empty service_ is a connected one.
    if (SUCCEEDED(service->Connect(none, none, none, none))) service_ = std::move(service);
}

// Empty when there is no connection or the folder cannot be opened; the caller cannot tell which
// from the pointer alone.
ComPtr<ITaskFolder> TaskScheduler::Folder(const std::wstring& path) const {
    ComPtr<ITaskFolder> folder;
    if (service_) {
        const Bstr name(path);
        if (FAILED(service_->GetFolder(name.get(), folder.put()))) folder.reset();
    }
    return folder;
}

void TaskScheduler::CollectTasks(ITaskFolder* folder, int depth, std::vector<std::wstring>& paths) const {
    ComPtr<IRegisteredTaskCollection> tasks;
    LONG count = 0;
    if (SUCCEEDED(folder->GetTasks(TASK_ENUM_HIDDEN, tasks.put())) && SUCCEEDED(tasks->get_Count(&count))) {
        for (LONG i = 1; i <= count; ++i) {
            ComPtr<IRegisteredTask> task;
            Bstr path;
            // A task that cannot be read is left out and the listing goes on.
            if (SUCCEEDED(tasks->get_Item(Index(i), task.put())) && SUCCEEDED(task->get_Path(path.put())))
                paths.push_back(path.text());
        }
    }
    // The root is depth 0. A folder at depth 32 has already listed its own tasks above; just its
    // subfolders are left out.
    if (depth >= kMaxFolderDepth) return;
    ComPtr<ITaskFolderCollection> folders;
    if (FAILED(folder->GetFolders(0, folders.put())) || FAILED(folders->get_Count(&count))) return;
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<ITaskFolder> sub;
        if (SUCCEEDED(folders->get_Item(Index(i), sub.put()))) CollectTasks(sub.get(), depth + 1, paths);
    }
}

std::vector<std::wstring> TaskScheduler::TaskPaths() const {
    std::vector<std::wstring> paths;
    if (const ComPtr<ITaskFolder> root = Folder(L"\\")) CollectTasks(root.get(), 0, paths);
    return paths;
}

bool TaskScheduler::TaskXml(const std::wstring& path, std::wstring& xml) const {
    const PathParts parts = Split(path);
    const ComPtr<ITaskFolder> folder = Folder(parts.folder);
    ComPtr<IRegisteredTask> task;
    Bstr text;
    const Bstr name(parts.name);
    if (!folder || FAILED(folder->GetTask(name.get(), task.put())) || FAILED(task->get_Xml(text.put())))
        return false;
    xml = text.text();
    return true;
}

TaskScheduler::Outcome TaskScheduler::Delete(const std::wstring& path) const {
    if (!service_) return Outcome::Failed;
    const PathParts parts = Split(path);
    const ComPtr<ITaskFolder> folder = Folder(parts.folder);
    if (!folder) return Outcome::Absent;
    const Bstr name(parts.name);
    const HRESULT result = folder->DeleteTask(name.get(), 0);
    if (SUCCEEDED(result)) return Outcome::Done;
    return IsNotFound(result) ? Outcome::Absent : Outcome::Failed;
}

TaskScheduler::Outcome TaskScheduler::Register(const std::wstring& path, const std::wstring& xml) const {
    const PathParts parts = Split(path);
    ComPtr<ITaskFolder> folder = Folder(L"\\");
    if (!folder) return Outcome::Failed;
    // The folders one by one, each made when missing.
    std::wstring walked;
    // For "\A\B": start 1 gives "A" and walked "\A", start 3 gives "B" and walked "\A\B", then
    // start 5 is past the end. For the root, "\", the size is 1 and the loop does not run.
    for (size_t start = 1; start < parts.folder.size();) {
        size_t end = parts.folder.find(L'\\', start);
        if (end == std::wstring::npos) end = parts.folder.size();
        const std::wstring part = parts.folder.substr(start, end - start);
        walked += L"\\" + part;
        ComPtr<ITaskFolder> next = Folder(walked);
        if (!next) {
            VARIANT noSecurity;
            VariantInit(&noSecurity);
            const Bstr name(part);
            if (FAILED(folder->CreateFolder(name.get(), noSecurity, next.put()))) return Outcome::Failed;
        }
        folder = std::move(next);
        start = end + 1;
    }
    // No account given: the definition's own principal.
    VARIANT none;
    VariantInit(&none);
    const Bstr name(parts.name), text(xml);
    ComPtr<IRegisteredTask> task;
    // TASK_CREATE without the update flag makes an existing task an error, not something to
    // overwrite; that error becomes Exists below.
    const HRESULT result = folder->RegisterTask(name.get(), text.get(), TASK_CREATE, none, none,
                                                TASK_LOGON_NONE, none, task.put());
    if (SUCCEEDED(result)) return Outcome::Done;
    return result == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) ? Outcome::Exists : Outcome::Failed;
}

std::wstring TaskDefinitionFolder() {
    BOOL wow64 = FALSE;
    wchar_t folder[MAX_PATH] = {};
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
        // A 32-bit program sees SysWOW64 in place of System32; Sysnative is
        // the real one.
        const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
        // When the buffer is too small the call returns the size needed, which is not below
        // MAX_PATH, so such a result gives an empty string, as does a failure (0).
        return n > 0 && n < MAX_PATH ? std::wstring(folder) + L"\\Sysnative\\Tasks" : std::wstring();
    }
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(folder) + L"\\Tasks" : std::wstring();
}

}  // namespace suite
