// The open-file dialog shared by Sealdex and Latchkin: fills in defaults for
// what the caller leaves empty and gives back the chosen path in Unicode.
#pragma once

#include <string>

namespace uniui {

struct OpenDialogRequest {
    std::wstring filter;      // description and pattern pairs, each ended by NUL; empty: all files
    unsigned long flags = 0;  // the dialog's OFN_ flags; callers pass 0
    std::wstring initialFolder;
    std::wstring title;
};

// What a program puts in place of an empty folder or title: the locker its
// own folder, the stub "c:\".
struct OpenDialogDefaults {
    std::wstring initialFolder;
    std::wstring title;
};

// The request as the dialog receives it.
OpenDialogRequest WithDefaults(OpenDialogRequest request, const OpenDialogDefaults& defaults);

// The chosen file's full path, or the empty text when the user cancels.
std::wstring ShowOpenDialog(const OpenDialogRequest& request, const OpenDialogDefaults& defaults);

// Test seam: while set, `answer` stands in for the dialog and receives the
// request with its defaults applied. Gives the one set before.
using OpenDialogAnswer = std::wstring (*)(const OpenDialogRequest& request);
OpenDialogAnswer SetOpenDialogAnswer(OpenDialogAnswer answer);

}  // namespace uniui
