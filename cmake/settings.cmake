# Values the locker and the stub must share. They are build settings, never
# written into a locked file; change them and both programs change together.
set(SUITE_NAME_SHIFT 37 CACHE STRING "Scrambler shift for description names and values (1..254)")
set(SUITE_SIZE_NAME_SHIFT 91 CACHE STRING "Scrambler shift for the size entry name (1..254, not the name shift)")
set(SUITE_DEFAULT_SHIFT 13 CACHE STRING "Scrambler shift used when a shift of 0 is asked for (1..254)")
set(SUITE_FIXED_CIPHER_KEY "QmVkrTzaHwLpXnGd" CACHE STRING "Second cipher key: 16 ASCII letters")

if(SUITE_NAME_SHIFT EQUAL SUITE_SIZE_NAME_SHIFT)
  message(FATAL_ERROR "SUITE_NAME_SHIFT and SUITE_SIZE_NAME_SHIFT must differ")
endif()
foreach(shift SUITE_NAME_SHIFT SUITE_SIZE_NAME_SHIFT SUITE_DEFAULT_SHIFT)
  if(${shift} LESS 1 OR ${shift} GREATER 254)
    message(FATAL_ERROR "${shift} must lie between 1 and 254")
  endif()
endforeach()
string(LENGTH "${SUITE_FIXED_CIPHER_KEY}" _keylen)
if(NOT _keylen EQUAL 16 OR NOT SUITE_FIXED_CIPHER_KEY MATCHES "^[A-Za-z]+$")
  message(FATAL_ERROR "SUITE_FIXED_CIPHER_KEY must be 16 ASCII letters")
endif()

# The key of the cleaner's quarantine: what it keeps is sealed with it, so
# that no stored file is a program anyone could start or mistake for one.
set(SUITE_QUARANTINE_KEY "PxQrNtVbLmZsKdWa" CACHE STRING "Quarantine content key: 16 ASCII letters")
string(LENGTH "${SUITE_QUARANTINE_KEY}" _qkeylen)
if(NOT _qkeylen EQUAL 16 OR NOT SUITE_QUARANTINE_KEY MATCHES "^[A-Za-z]+$")
  message(FATAL_ERROR "SUITE_QUARANTINE_KEY must be 16 ASCII letters")
endif()
