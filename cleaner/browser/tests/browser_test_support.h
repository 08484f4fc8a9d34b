// Files for the browser's Windows tests: times, attributes, sparse sizes and
// the small tree whose listing shows the browser's rules.
#pragma once

#include <windows.h>

#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/handles.h"
#include "ui_test_support.h"

namespace browsertest {

// Sets the file's creation and modification times (Wine takes the creation
// time from the modification time).
inline void SetTimes(const std::wstring& path, WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    SYSTEMTIME st{year, month, 0, day, hour, minute, 0, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    suite::UniqueHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(file);
    ASSERT_TRUE(SetFileTime(file.get(), &ft, nullptr, &ft));
}

// A file of `size` bytes that takes no room: only its end is set.
inline void MakeSparseFile(const std::wstring& path, uint64_t size) {
    suite::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    DWORD returned = 0;
    DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.get()));
}

inline void MakeFolder(const std::wstring& path, DWORD attributes = 0) {
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    if (attributes) {
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
    }
}

constexpr uint64_t kHugeSize = 100000000001;
const std::wstring kUnicodeName = L"t\u1EC7p \u0103.txt";  // outside any single-byte code page

// Folders: plain, my.data, Hidden (hidden), SysHidden (hidden and system).
// Files: README (10 bytes), archive.tar.gz (20), .profile (30, read-only,
// hidden, system), empty.txt (0), hidden.txt (5, hidden), the Unicode name
// (7), huge.bin (kHugeSize, sparse), early.log and late.log (4 each,
// created 07/06/2010 at 08:01 and 08:59).
inline void MakeTree(const testsupport::ScratchFolder& tree) {
    MakeFolder(tree / L"plain");
    MakeFolder(tree / L"my.data");
    MakeFolder(tree / L"Hidden", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(tree / L"SysHidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    tree.Write(L"README", std::string(10, 'r'));
    tree.Write(L"archive.tar.gz", std::string(20, 'a'));
    tree.Write(L".profile", std::string(30, 'p'));
    ASSERT_TRUE(SetFileAttributesW((tree / L".profile").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    tree.Write(L"empty.txt", std::string());
    tree.Write(L"hidden.txt", std::string(5, 'h'));
    ASSERT_TRUE(SetFileAttributesW((tree / L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    tree.Write(kUnicodeName, std::string(7, 'u'));
    MakeSparseFile(tree / L"huge.bin", kHugeSize);
    SetTimes(tree.Write(L"early.log", std::string(4, 'e')), 2010, 6, 7, 8, 1);
    SetTimes(tree.Write(L"late.log", std::string(4, 'l')), 2010, 6, 7, 8, 59);
}

}  // namespace browsertest
