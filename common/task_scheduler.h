// The platform's task scheduler (Windows 7 and later) through its COM
// interface: the tasks it lists, a task's registered definition, deleting a
// task and registering one from its definition. Callers hold a COM
// apartment (ComApartment) on their thread.
#pragma once

#include <windows.h>

#include <taskschd.h>

#include <string>
#include <vector>

#include "common/handles.h"

namespace suite {

class TaskScheduler {
public:
    // Connects to the local machine's scheduler; connected() says whether
    // that worked.
    TaskScheduler();
    bool connected() const { return static_cast<bool>(service_); }

    // Every task path ("\Folder\Name") the scheduler lists, hidden tasks
    // included, folder by folder.
    std::vector<std::wstring> TaskPaths() const;
    // The task's registered definition (its XML).
    bool TaskXml(const std::wstring& path, std::wstring& xml) const;
    enum class Outcome { Done, Absent, Exists, Failed };
    // Done, Absent (no such task or folder) or Failed.
    Outcome Delete(const std::wstring& path) const;
    // Registers a new task at `path` from its definition, its folders made
    // as needed, with the principal the definition names. Done, Exists (a
    // task stands at that path) or Failed.
    Outcome Register(const std::wstring& path, const std::wstring& xml) const;

private:
    ComPtr<ITaskFolder> Folder(const std::wstring& path) const;
    void CollectTasks(ITaskFolder* folder, int depth, std::vector<std::wstring>& paths) const;

    ComPtr<ITaskService> service_;
};

// The folder in which the scheduler keeps each definition as a file under
// the task's path: System32\Tasks, the 64-bit one also for a 32-bit program
// on 64-bit Windows.
std::wstring TaskDefinitionFolder();

}  // namespace suite
