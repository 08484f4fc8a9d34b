# What a release needs from every build: the one version number (set by
# project() in the top CMakeLists) in each program's version resource, and
# executables that come out byte for byte the same from the same sources.
set(SUITE_COMPANY "Solvane")
set(SUITE_PRODUCT "Purgex Suite")
# A fixed year, not the build's: the build must not depend on the clock.
set(SUITE_COPYRIGHT "Copyright (C) 2026 Solvane")

set(SUITE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/resources/suite_version.h.in ${SUITE_GENERATED_DIR}/suite_version.h @ONLY)

if(WIN32)
  # No link time in the PE header, and no build folder in any text the
  # compiler keeps (assertion messages).
  add_link_options(-Wl,--no-insert-timestamp)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()

# The Linux release of sealdex-open: libcrypto and the C++ runtime linked in,
# so that it needs only the C library; no folder of the build in it, and no
# symbols.
option(SUITE_OPENER_STATIC "Build sealdex-open as the Linux release ships it" OFF)
if(SUITE_OPENER_STATIC AND NOT WIN32)
  # Before any part of the tree looks for OpenSSL: the first look is cached.
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
  add_link_options(-s -static-libstdc++ -static-libgcc)
endif()
# Where the programs' resource scripts find suite_version.h.
include_directories(${SUITE_GENERATED_DIR})
