// Shell shortcuts (.lnk) through the platform's own shell link object: the
// file one starts, and making one. Callers hold a COM apartment
// (ComApartment) on their thread.
#pragma once

#include <windows.h>

#include <string>

namespace suite {

// COM on this thread while this lives; a thread that already has it keeps
// its own.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool ready() const { return ready_; }

private:
    bool ready_ = false;
    bool owned_ = false;
};

// Whether the name ends in ".lnk", letter case ignored.
bool IsShortcutName(const std::wstring& path);

// The file the shortcut starts, its environment variables expanded; empty
// when the file is no shortcut or names no file (a shortcut to a folder
// item of the shell, say).
std::wstring ShortcutTarget(const std::wstring& shortcutPath);

// A shortcut at `shortcutPath` that starts `target` with `arguments`.
bool MakeShortcut(const std::wstring& shortcutPath, const std::wstring& target,
                  const std::wstring& arguments = {});

}  // namespace suite
