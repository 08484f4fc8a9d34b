// A scheduled task's definition as the task scheduler keeps it: an XML
// document, UTF-16 with its byte order mark on Windows, UTF-8 where Wine
// writes it. What the scan needs of it is the program each Exec action
// starts. The bytes come from anywhere a virus can write: the reader is
// bounded and takes any input without failing. Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace purgex {

// Far beyond any honest definition (the scheduler's own are a few KiB).
constexpr size_t kMaxTaskDefinitionBytes = 1 << 20;
// Elements nested deeper than this are no task definition.
constexpr size_t kMaxTaskNesting = 64;
// The scheduler allows 32 actions to a task; more are not read.
constexpr size_t kMaxTaskActions = 32;

// The text of a definition's bytes: UTF-16 little- or big-endian with its
// byte order mark, or without one when the text begins with "<"; UTF-8 with
// or without its mark otherwise. Nothing when longer than
// kMaxTaskDefinitionBytes or not valid in its encoding. On platforms whose
// wchar_t is 16 bits wide, characters beyond the first plane are surrogate
// pairs, as the platform's own text.
std::optional<std::wstring> TaskDefinitionText(const uint8_t* data, size_t size);

// One Exec action: its Command and Arguments, entities and character
// references decoded, CDATA taken as it stands.
struct TaskExec {
    std::wstring command;
    std::wstring arguments;
    bool operator==(const TaskExec& other) const {
        return command == other.command && arguments == other.arguments;
    }
};

// The Exec actions of Task/Actions (element names compared without a
// namespace prefix), in order, at most kMaxTaskActions; actions without a
// command are left out. A document broken off or nested deeper than
// kMaxTaskNesting gives what was read before the fault.
std::vector<TaskExec> TaskExecActions(std::wstring_view xml);

// The task's name: the last part of its path ("\Folder\Name" gives "Name").
std::wstring TaskNameOf(const std::wstring& taskPath);

}  // namespace purgex
