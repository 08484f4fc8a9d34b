// The start-up places kept as files: the Startup folders and the scheduled
// tasks. What the scan lists and what the removal checks again before it
// removes a finding is read here the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/task_scheduler.h"

namespace purgex {

// The Startup folders of the current user and of all users, as the
// platform's known folders name them; folders it cannot name are left out.
std::vector<std::wstring> StartupFolders();

// The program a shortcut starts: its target when that is a file, else the
// program of the target's text (ProgramOfCommand); empty for a file that is
// no shortcut or names nothing.
std::wstring ProgramOfShortcut(const std::wstring& shortcutPath);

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

// The programs the definition's Exec actions start, in order: the command
// taken whole when it names a file, as the scheduler runs it, else the
// program of the command and its arguments (ProgramOfCommand).
std::vector<std::wstring> TaskPrograms(const std::wstring& definition);

// Whether any of the task's actions starts `filePath`, by either reading of
// its command (the file itself may be gone).
bool TaskStarts(const std::wstring& definition, const std::wstring& filePath);

}  // namespace purgex
