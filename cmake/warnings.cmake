# Strict warnings for the suite's own targets (not for third-party code).
function(suite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
  if(SUITE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(SUITE_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(SUITE_LIBFUZZER)
    # Coverage feedback from all the code a fuzz target reaches, not only
    # from the target's own file.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

if(WIN32)
  # Each .exe must run on its own: no MinGW runtime DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

if(WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_link_options(-s)
endif()
