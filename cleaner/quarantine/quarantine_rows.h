// What putting an item back would start, for the quarantine window to show
// before it does: a service's program and the account it runs as, a
// scheduled task's commands and the account it names. Portable: no Windows
// headers.
#pragma once

#include <string>
#include <string_view>

#include "cleaner/quarantine/quarantine_format.h"

namespace purgex::quarantine {

struct WhatStarts {
    std::wstring program;  // empty: the item starts nothing
    std::wstring account;
};

// A service's command line, and its account (LocalSystem when the
// configuration names none); a task's Exec actions, each command with its
// arguments, and the user or group its principal names ("?" when none).
// Nothing for the other kinds.
WhatStarts WhatItemStarts(const Item& item);

// The user (or else the group) a task definition's principal names, as
// written; empty when it names none.
std::wstring TaskAccount(std::wstring_view xml);

}  // namespace purgex::quarantine
