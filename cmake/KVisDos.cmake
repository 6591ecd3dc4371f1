# The five programs as DOS executables and the client library for DOS
# programs, built by bcc (Debian's bcc, bin86 and elks-libc) when it is
# installed:
#   build/dos/FILEPICK.COM ...   the five programs (small-model .COM files)
#   build/dos/libkvis.a          the client library, for the kit
#   build/dos/tests/            two programs of the tests (SCRDUMP.COM,
#                                KVCALLS.COM)
# The five are also put on the sample disk, data/DOS/, where they are kept
# in the repository (the page and a machine without bcc have them too): the
# build copies a program there when it differs, so a change of the sources
# shows as a change of data/DOS/ to commit with it.
find_program(KVIS_BCC bcc)
find_program(KVIS_AR86 ar86)
if(NOT KVIS_BCC OR NOT KVIS_AR86)
  message(STATUS "bcc or ar86 not found: the DOS editions are not built (tools/setup.sh installs them)")
  set(KVIS_DOS_BUILT OFF)
  return()
endif()
set(KVIS_DOS_BUILT ON)

set(KVIS_DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(KVIS_DOS_SAMPLE_DIR ${CMAKE_SOURCE_DIR}/data/DOS)
file(MAKE_DIRECTORY ${KVIS_DOS_DIR})
# Small model as a .COM file, prototypes read as ANSI C, peephole optimiser;
# includes name their path from the source tree's root.
set(KVIS_BCC_FLAGS -Md -ansi -O -I${CMAKE_SOURCE_DIR})

file(GLOB KVIS_DOS_CLIENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/client/dos/*.c)
file(GLOB KVIS_DOS_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/dos/*.c)
file(GLOB KVIS_DOS_LISTING_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/demos/filepick/dos/listing_*.c)
file(GLOB KVIS_DOS_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/client/dos/*.h ${CMAKE_SOURCE_DIR}/shell/dos/*.h
     ${CMAKE_SOURCE_DIR}/demos/filepick/dos/*.h ${CMAKE_SOURCE_DIR}/client/kvis_services.h
     ${CMAKE_SOURCE_DIR}/shell/shell_shared.h ${CMAKE_SOURCE_DIR}/demos/demo_texts.h)

# The client library: one object per source, gathered by ar86.
set(client_objects "")
foreach(source ${KVIS_DOS_CLIENT_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  set(object ${KVIS_DOS_DIR}/objects/${name}.o)
  add_custom_command(OUTPUT ${object}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${KVIS_DOS_DIR}/objects
                     COMMAND ${KVIS_BCC} ${KVIS_BCC_FLAGS} -c -o ${object} ${source}
                     DEPENDS ${source} ${KVIS_DOS_HEADERS}
                     COMMENT "bcc ${name}.c" VERBATIM)
  list(APPEND client_objects ${object})
endforeach()
add_custom_command(OUTPUT ${KVIS_DOS_DIR}/libkvis.a
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${KVIS_DOS_DIR}/libkvis.a
                   COMMAND ${KVIS_AR86} rc ${KVIS_DOS_DIR}/libkvis.a ${client_objects}
                   DEPENDS ${client_objects}
                   COMMENT "ar86 libkvis.a" VERBATIM)

# Each program: its own source, the shell, the listing routines where it
# uses them, and the client library.
set(dos_outputs ${KVIS_DOS_DIR}/libkvis.a)
set(sample_copies "")
foreach(program filepick iconshow bmpshow textdemo drawdemo)
  string(TOUPPER ${program} upper)
  set(executable ${KVIS_DOS_DIR}/${upper}.COM)
  set(sources ${CMAKE_SOURCE_DIR}/demos/${program}/dos/${program}.c ${KVIS_DOS_SHELL_SOURCES})
  if(NOT program STREQUAL "drawdemo")
    list(APPEND sources ${KVIS_DOS_LISTING_SOURCES})
  endif()
  add_custom_command(OUTPUT ${executable}
                     COMMAND ${KVIS_BCC} ${KVIS_BCC_FLAGS} -o ${executable} ${sources} ${KVIS_DOS_DIR}/libkvis.a
                     DEPENDS ${sources} ${KVIS_DOS_HEADERS} ${KVIS_DOS_DIR}/libkvis.a
                     COMMENT "bcc ${upper}.COM" VERBATIM)
  add_custom_command(OUTPUT ${KVIS_DOS_DIR}/stamps/${upper}.copied
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${KVIS_DOS_SAMPLE_DIR} ${KVIS_DOS_DIR}/stamps
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${executable} ${KVIS_DOS_SAMPLE_DIR}/${upper}.COM
                     COMMAND ${CMAKE_COMMAND} -E touch ${KVIS_DOS_DIR}/stamps/${upper}.copied
                     DEPENDS ${executable}
                     COMMENT "data/DOS/${upper}.COM" VERBATIM)
  list(APPEND dos_outputs ${executable})
  list(APPEND sample_copies ${KVIS_DOS_DIR}/stamps/${upper}.copied)
endforeach()

# Two programs of the tests: SCRDUMP.COM prints the text screen, KVCALLS.COM
# makes every client call against a recording handler on interrupt 0x64.
set(screen_dump ${KVIS_DOS_DIR}/tests/SCRDUMP.COM)
set(client_calls ${KVIS_DOS_DIR}/tests/KVCALLS.COM)
add_custom_command(OUTPUT ${screen_dump}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${KVIS_DOS_DIR}/tests
                   COMMAND ${KVIS_BCC} ${KVIS_BCC_FLAGS} -o ${screen_dump} ${CMAKE_SOURCE_DIR}/tests/dos/screen_dump.c
                   DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/screen_dump.c
                   COMMENT "bcc SCRDUMP.COM" VERBATIM)
add_custom_command(OUTPUT ${client_calls}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${KVIS_DOS_DIR}/tests
                   COMMAND ${KVIS_BCC} ${KVIS_BCC_FLAGS} -o ${client_calls} ${CMAKE_SOURCE_DIR}/tests/dos/client_calls.c
                           ${KVIS_DOS_DIR}/libkvis.a
                   DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/client_calls.c ${CMAKE_SOURCE_DIR}/tests/dos/client_calls.h
                           ${KVIS_DOS_HEADERS} ${KVIS_DOS_DIR}/libkvis.a
                   COMMENT "bcc KVCALLS.COM" VERBATIM)
list(APPEND dos_outputs ${screen_dump} ${client_calls})

add_custom_target(dos_editions ALL DEPENDS ${dos_outputs} ${sample_copies})

# The kit for DOS programs, staged in the build tree as it is installed
# (share/kvis/dos/): kvis.h, libkvis.a and the example with its Makefile,
# which finds the kit in the folder above its own. bcc's own start-up code
# serves; no start-up object of ours is needed.
set(KVIS_DOS_KIT_STAGE ${KVIS_DOS_DIR}/kit)
set(example_files ${CMAKE_SOURCE_DIR}/examples/dos/hello.c ${CMAKE_SOURCE_DIR}/examples/dos/hello.txt
                  ${CMAKE_SOURCE_DIR}/examples/dos/Makefile)
set(kit_files ${KVIS_DOS_KIT_STAGE}/kvis.h ${KVIS_DOS_KIT_STAGE}/libkvis.a ${KVIS_DOS_KIT_STAGE}/example/hello.c
              ${KVIS_DOS_KIT_STAGE}/example/hello.txt ${KVIS_DOS_KIT_STAGE}/example/Makefile)
add_custom_command(OUTPUT ${kit_files}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${KVIS_DOS_KIT_STAGE}/example
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/client/dos/kvis.h ${KVIS_DOS_DIR}/libkvis.a
                           ${KVIS_DOS_KIT_STAGE}
                   COMMAND ${CMAKE_COMMAND} -E copy ${example_files} ${KVIS_DOS_KIT_STAGE}/example
                   DEPENDS ${CMAKE_SOURCE_DIR}/client/dos/kvis.h ${KVIS_DOS_DIR}/libkvis.a ${example_files}
                   COMMENT "the DOS kit, staged" VERBATIM)
add_custom_target(dos_kit ALL DEPENDS ${kit_files})
# libkvis.a is made by dos_editions' rule: the kit waits for it, so that a
# parallel build does not run the archiver twice over the same file.
add_dependencies(dos_kit dos_editions)

install(FILES ${CMAKE_SOURCE_DIR}/client/dos/kvis.h ${KVIS_DOS_DIR}/libkvis.a DESTINATION ${CMAKE_INSTALL_DATADIR}/kvis/dos
        COMPONENT dev)
install(FILES ${example_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/kvis/dos/example COMPONENT dev)
