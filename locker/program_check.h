// Whether the program at the head of a locked file is the stub Sealdex
// writes: the one this Sealdex carries, byte for byte, or the other
// architecture's stub of this version, by its SHA-256 (built in).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "locker/program_part.h"

namespace sealdex {

// `ownStub`: the stub this program carries (LoadStubImage).
ProgramPart CheckLockedProgram(const std::wstring& lockedPath, const std::vector<uint8_t>& ownStub);

}  // namespace sealdex
