# One warning list for every target of the project (the main build and the
# fuzz build): the interface target kvis_warnings. KVIS_WERROR makes every
# warning an error; it is on by default where CI=true, so that CI fails on a
# warning while a local build only reports it.
if("$ENV{CI}" STREQUAL "true")
  set(kvis_werror_default ON)
else()
  set(kvis_werror_default OFF)
endif()
option(KVIS_WERROR "Treat compiler warnings as errors (on by default when CI=true)" ${kvis_werror_default})

add_library(kvis_warnings INTERFACE)
target_compile_options(kvis_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough)
# GCC 12 warns falsely about std::string's own copies when optimising
# (its bug 105329); the warning says nothing about this code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kvis_warnings INTERFACE -Wno-restrict)
endif()
# wasm32 has a 32-bit size_t: the picture decoders' 64-bit offsets are
# checked against the buffer's size before they index it.
if(EMSCRIPTEN)
  target_compile_options(kvis_warnings INTERFACE -Wno-shorten-64-to-32)
endif()
if(KVIS_WERROR)
  target_compile_options(kvis_warnings INTERFACE -Werror)
endif()
