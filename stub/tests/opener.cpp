// Stands for the program a test association opens: it records the path it
// was asked to open in D:\opened.txt (UTF-16) and ends.
#include <windows.h>

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2) return 1;
    HANDLE file = CreateFileW(L"D:\\opened.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    WriteFile(file, arguments[1], static_cast<DWORD>(lstrlenW(arguments[1]) * sizeof(wchar_t)), &written,
              nullptr);
    CloseHandle(file);
    LocalFree(arguments);
    return 0;
}
