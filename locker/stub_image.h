// The unlock stub that Sealdex carries and writes at the head of every
// locked file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace sealdex {

constexpr wchar_t kStubResourceType[] = L"FILE_LOCKED";
constexpr int kStubResourceId = 101;

// The stub image from `module`'s resources (Sealdex's own when nullptr);
// empty when it is missing.
std::vector<uint8_t> LoadStubImage(HMODULE module = nullptr);

}  // namespace sealdex
