# kvis_add_program(<name> [ENTRY <function>] <source>...)
#
# Makes an executable into a K_VIS program that starts as the five
# demonstration programs do: a main() (written by this function) boots the
# virtual PC with the driver resident and calls the program's main routine,
# `void <function>()` (default `programMain`; a qualified name such as
# `shopping::run` is declared in its namespace). The routine then runs the
# start-up shell (shell::shellStartup, shell::chooseVideoMode) and its own
# work; when it returns the program ends with exit code 0.
#
# The program links KVis::boot, KVis::demo_shell and KVis::kvis_client, is
# compiled as C++20, and finds the driver's files in KVIS_DATA_DIR (set by
# find_package(KVis): the installed kit's data directory) unless KVIS_HOME
# says otherwise at run time.
#
# The function keeps the policies of CMake 3.20 whatever the calling project
# asks for (a function runs with the policies in force where it is defined),
# so that it configures without warnings in any project.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)
function(kvis_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ENTRY" "")
  set(sources ${arg_UNPARSED_ARGUMENTS})
  if(NOT sources)
    message(FATAL_ERROR "kvis_add_program(${name}): no source files given")
  endif()
  set(entry "${arg_ENTRY}")
  if(NOT entry)
    set(entry programMain)
  endif()
  if(NOT entry MATCHES "^(([A-Za-z_][A-Za-z0-9_]*::)*)([A-Za-z_][A-Za-z0-9_]*)$")
    message(FATAL_ERROR "kvis_add_program(${name}): ENTRY ${entry} is not a function name")
  endif()
  set(function_name "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "::$" "" namespace_name "${CMAKE_MATCH_1}")
  if(namespace_name)
    set(declaration "namespace ${namespace_name} {\nvoid ${function_name}();\n}")
  else()
    set(declaration "void ${function_name}();")
  endif()
  set(home "${KVIS_DATA_DIR}")
  string(REPLACE "\\" "\\\\" home "${home}")
  string(REPLACE "\"" "\\\"" home "${home}")
  if(NOT home STREQUAL "")
    set(home_argument "\"${home}\"")
  else()
    set(home_argument "nullptr")
  endif()

  set(main_source "${CMAKE_CURRENT_BINARY_DIR}/kvis_program_main/${name}.cpp")
  file(CONFIGURE OUTPUT "${main_source}" @ONLY CONTENT
"// Written by kvis_add_program: the start of the program ${name}.
#include \"boot/boot.h\"

@declaration@

int main() {
    return boot::runProgram(&::@entry@, @home_argument@);
}
")
  add_executable(${name} ${sources} "${main_source}")
  target_link_libraries(${name} PRIVATE KVis::boot KVis::demo_shell KVis::kvis_client)
  target_compile_features(${name} PRIVATE cxx_std_20)
endfunction()
cmake_policy(POP)
