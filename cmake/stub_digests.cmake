# The unlock stubs Sealdex writes, of both architectures, known by their
# SHA-256: Sealdex and sealdex-open tell by them whether the program at the
# head of a locked file is the one this version writes.
#
# Each architecture's stub is this tree's own Latchkin when the tree builds
# that architecture, the file SUITE_STUB_WIN64 / SUITE_STUB_WIN32 names when
# given (scripts/release passes the stubs its zips carry), and otherwise a
# build of the stub alone in <build>/stubs/<arch>, with the same settings: the
# build is reproducible, so it gives the bytes the other preset gives.
include(ExternalProject)

set(SUITE_STUB_WIN64 "" CACHE FILEPATH "A built 64-bit Latchkin.exe whose digest is built in (else it is built)")
set(SUITE_STUB_WIN32 "" CACHE FILEPATH "A built 32-bit Latchkin.exe whose digest is built in (else it is built)")

set(_suite_stub_toolchain_win64 ${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw64.cmake)
set(_suite_stub_toolchain_win32 ${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw32.cmake)

function(_suite_this_arch out)
  set(arch "")
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(arch win64)
  elseif(WIN32)
    set(arch win32)
  endif()
  set(${out} ${arch} PARENT_SCOPE)
endfunction()

# The stub of `arch`: its file and what builds it.
function(_suite_stub_of arch out_file out_target)
  _suite_this_arch(own)
  string(TOUPPER ${arch} upper)
  if(arch STREQUAL own)
    set(${out_file} $<TARGET_FILE:Latchkin> PARENT_SCOPE)
    set(${out_target} Latchkin PARENT_SCOPE)
  elseif(SUITE_STUB_${upper})
    set(${out_file} ${SUITE_STUB_${upper}} PARENT_SCOPE)
    set(${out_target} "" PARENT_SCOPE)
  else()
    set(dir ${CMAKE_BINARY_DIR}/stubs/${arch})
    if(NOT TARGET latchkin_${arch})
      # Only the values that change the stub's bytes are passed on.
      ExternalProject_Add(latchkin_${arch}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${dir}
        CMAKE_GENERATOR Ninja
        CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${_suite_stub_toolchain_${arch}} -DCMAKE_BUILD_TYPE=Release
                   -DSUITE_STUB_ONLY=ON -DSUITE_NAME_SHIFT=${SUITE_NAME_SHIFT}
                   -DSUITE_SIZE_NAME_SHIFT=${SUITE_SIZE_NAME_SHIFT} -DSUITE_DEFAULT_SHIFT=${SUITE_DEFAULT_SHIFT}
                   -DSUITE_FIXED_CIPHER_KEY=${SUITE_FIXED_CIPHER_KEY}
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${dir} --target Latchkin
        BUILD_BYPRODUCTS ${dir}/bin/Latchkin.exe
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        USES_TERMINAL_BUILD ON)
    endif()
    set(${out_file} ${dir}/bin/Latchkin.exe PARENT_SCOPE)
    set(${out_target} latchkin_${arch} PARENT_SCOPE)
  endif()
endfunction()

# suite_stub_digests(TARGET): TARGET (an interface library) gives its users
# "latchkin_digests.h", the length and SHA-256 of both architectures' stubs;
# its properties STUB_WIN64 and STUB_WIN32 name the stubs' files.
function(suite_stub_digests target)
  set(dir ${CMAKE_BINARY_DIR}/generated/stub_digests)
  set(header ${dir}/latchkin_digests.h)
  _suite_stub_of(win64 file64 target64)
  _suite_stub_of(win32 file32 target32)
  set(depends ${PROJECT_SOURCE_DIR}/cmake/stub_digest_header.cmake)
  foreach(t IN ITEMS ${target64} ${target32})
    list(APPEND depends ${t})
  endforeach()
  foreach(f IN ITEMS ${file64} ${file32})
    if(NOT f MATCHES "^\\$<")
      list(APPEND depends ${f})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DOUT=${header} -DWIN64=${file64} -DWIN32=${file32}
            -P ${PROJECT_SOURCE_DIR}/cmake/stub_digest_header.cmake
    DEPENDS ${depends}
    COMMENT "The digests of the 64- and 32-bit unlock stubs"
    VERBATIM)
  add_custom_target(${target}_header DEPENDS ${header})
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${dir})
  add_dependencies(${target} ${target}_header)
  set_target_properties(${target} PROPERTIES STUB_WIN64 ${file64} STUB_WIN32 ${file32})
endfunction()
