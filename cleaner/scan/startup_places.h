// The start-up places kept as files: the Startup folders and the scheduled
// tasks, as the removal reads them again before it removes a finding, the
// way the scan read them (startup_scan.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/task_scheduler.h"

namespace purgex {

// The Startup folders of the current user and of all users, as the
// platform's known folders name them; folders it cannot name are left out.
std::vector<std::wstring> StartupFolders();

// Whether the shortcut starts `filePath`, by either reading of its target
// (the file itself may be gone).
bool ShortcutStarts(const std::wstring& shortcutPath, const std::wstring& filePath);

// The task's definition: the file the scheduler keeps under
// TaskDefinitionFolder() when it can be read (Wine's scheduler gives back a
// definition without its actions, and on Windows the file is the same text),
// else what the scheduler gives. Nothing when neither can be read, or the
// file is no definition.
std::optional<std::wstring> ReadTaskDefinition(const suite::TaskScheduler& scheduler,
                                               const std::wstring& path);

// Whether any of the task's actions starts `filePath`, by either reading of
// its command (the file itself may be gone).
bool TaskStarts(const std::wstring& definition, const std::wstring& filePath);

}  // namespace purgex
