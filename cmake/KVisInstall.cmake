# What `cmake --install` puts where (the Debian packages of
# cmake/KVisPackaging.cmake hold the same: component `runtime` is the kvis
# package, component `dev` the kvis-dev package):
#   bin/                       the five programs
#   share/kvis/                the sample disk and the driver's Cursor.f16
#   share/man/man1/, man7/     a man page per program; kvis(7): the settings
#   share/man/man3/            a page per client procedure, and for the shell
#                              and the program start (made from the reference)
#   share/doc/kvis/            the guide, the reference, the machine's
#                              documents with their pictures, and the example
#   share/doc/kvis{,-dev}/     copyright and changelog, one each per package
# Man pages are installed compressed; the libraries without debug information
# (a program built against the kit is then small; debug in the build tree).
#   include/kvis/              the public headers: client/kvis_client.h (with
#                              kvis_constants.h and kvis_text.h),
#                              shell/shell.h (with shell/console.h and
#                              shell/shell_shared.h), boot/boot.h
#   share/kvis/dos/            the kit for DOS programs (cmake/KVisDos.cmake)
#   lib/libkvis_*.a            the libraries of the layers
#   lib/cmake/KVis/            find_package(KVis): KVis:: targets, kvis_add_program
#   lib/pkgconfig/kvis.pc      the same for pkg-config
# Every path is relative to the prefix, so the tree may be moved whole:
# programs find share/kvis from their own bin/, the CMake package and the
# pkg-config file from where they lie.
include(CMakePackageConfigHelpers)

set(KVIS_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kvis)
set(KVIS_INCLUDE_INSTALL_DIR ${CMAKE_INSTALL_INCLUDEDIR}/kvis)
set(KVIS_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KVis)
set(KVIS_PKGCONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed programs look for the driver's files beside their bin/; programs
# still in this build tree use the source tree's data/.
file(RELATIVE_PATH KVIS_BIN_TO_DATA_DIR "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${KVIS_DATA_INSTALL_DIR}")
target_compile_definitions(machine_host PRIVATE KVIS_BIN_TO_DATA_DIR="${KVIS_BIN_TO_DATA_DIR}"
                                           KVIS_BUILD_TREE_DIR="${CMAKE_BINARY_DIR}")

# The libraries of the kit, lowest layer last (the order a static link needs).
set(KVIS_KIT_LIBRARIES boot demo_shell kvis_client driver machine machine_run machine_dos machine_pc machine_display
                        machine_host machine_base)
foreach(library ${KVIS_KIT_LIBRARIES})
  if(NOT library MATCHES "^kvis_")
    set_target_properties(${library} PROPERTIES OUTPUT_NAME kvis_${library})
  endif()
  # The same names in this tree as find_package(KVis) gives, for
  # kvis_add_program and for programs built here.
  add_library(KVis::${library} ALIAS ${library})
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/KVisProgram.cmake)

# What the kit's libraries link from the system, and how a program built
# against the installed kit finds each: target | CMake | pkg-config module.
# A kit library that links anything else stops the configuration here, so
# that the installed CMake package and kvis.pc never miss a dependency.
set(KVIS_KIT_DEPENDENCIES
    "PkgConfig::SDL2|find_dependency(PkgConfig)\n  pkg_check_modules(SDL2 REQUIRED QUIET IMPORTED_TARGET sdl2)|sdl2"
    "PkgConfig::X11|find_dependency(PkgConfig)\n  pkg_check_modules(X11 REQUIRED QUIET IMPORTED_TARGET x11)|x11"
    "PNG::PNG|find_dependency(PNG)|libpng"
    "ZLIB::ZLIB|find_dependency(ZLIB)|zlib"
    "JPEG::JPEG|find_dependency(JPEG)|libjpeg")
set(KVIS_FIND_DEPENDENCIES "")
set(KVIS_PKGCONFIG_REQUIRES "")
set(known_dependencies "")
foreach(row ${KVIS_KIT_DEPENDENCIES})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 target)
  list(GET fields 1 find)
  list(GET fields 2 module)
  list(APPEND known_dependencies ${target})
  string(APPEND KVIS_FIND_DEPENDENCIES "if(NOT TARGET ${target})\n  ${find}\nendif()\n")
  string(APPEND KVIS_PKGCONFIG_REQUIRES " ${module}")
endforeach()
foreach(library ${KVIS_KIT_LIBRARIES})
  get_target_property(links ${library} LINK_LIBRARIES)
  foreach(link ${links})
    if(link MATCHES "^\\$<" OR link IN_LIST KVIS_KIT_LIBRARIES OR link IN_LIST known_dependencies)
      continue()
    endif()
    message(FATAL_ERROR "${library} links ${link}, which the installed kit does not know how to find: "
                        "add a row for it to KVIS_KIT_DEPENDENCIES in cmake/KVisInstall.cmake")
  endforeach()
endforeach()

# ---------------------------------------------------------------- programs
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${KVIS_DATA_INSTALL_DIR} COMPONENT runtime)

# Man pages go in compressed, as Debian keeps them.
set(KVIS_MAN_GZ_DIR ${PROJECT_BINARY_DIR}/man-gz)
function(kvis_install_man_page page section component)
  get_filename_component(name ${page} NAME)
  set(compressed ${KVIS_MAN_GZ_DIR}/man${section}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${KVIS_MAN_GZ_DIR}/man${section}
                     COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${page} ${compressed}
                     DEPENDS ${page} VERBATIM)
  set_property(GLOBAL APPEND PROPERTY KVIS_COMPRESSED_MAN_PAGES ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
foreach(program filepick iconshow bmpshow textdemo drawdemo)
  kvis_install_man_page(${PROJECT_SOURCE_DIR}/docs/man/${program}.1 1 runtime)
endforeach()
kvis_install_man_page(${PROJECT_SOURCE_DIR}/docs/man/kvis.1 1 runtime)
kvis_install_man_page(${PROJECT_SOURCE_DIR}/docs/man/kvis.7 7 runtime)

# ---------------------------------------------------------------- documents
# The documents link each other and their pictures by relative paths; the
# pictures they take from the reference screenshots go under tests/golden/
# beside them, so that every link of the installed copy resolves.
set(KVIS_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/kvis)
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/reference.md
              ${PROJECT_SOURCE_DIR}/docs/machine.md DESTINATION ${KVIS_DOC_INSTALL_DIR}/docs COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${KVIS_DOC_INSTALL_DIR}/docs COMPONENT dev)
file(GLOB KVIS_DOC_TEXTS ${PROJECT_SOURCE_DIR}/docs/*.md)
set(KVIS_DOC_GOLDEN_PICTURES "")
foreach(text ${KVIS_DOC_TEXTS})
  file(STRINGS ${text} lines REGEX "\\.\\./tests/golden/[A-Za-z0-9_]+\\.png")
  foreach(line ${lines})
    string(REGEX MATCHALL "\\.\\./tests/golden/[A-Za-z0-9_]+\\.png" pictures "${line}")
    foreach(picture ${pictures})
      string(REPLACE "../tests/golden/" "" picture "${picture}")
      list(APPEND KVIS_DOC_GOLDEN_PICTURES ${PROJECT_SOURCE_DIR}/tests/golden/${picture})
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES KVIS_DOC_GOLDEN_PICTURES)
install(FILES ${KVIS_DOC_GOLDEN_PICTURES} DESTINATION ${KVIS_DOC_INSTALL_DIR}/tests/golden COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/shopping DESTINATION ${KVIS_DOC_INSTALL_DIR}/examples COMPONENT dev)
install(DIRECTORY ${KVIS_MAN3_GZ_DIR}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT dev
        FILES_MATCHING PATTERN "*.3.gz")
# Each package's copyright and changelog, in its own documentation folder.
set(KVIS_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/package-doc/changelog.gz)
add_custom_command(OUTPUT ${KVIS_CHANGELOG_GZ}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package-doc
                   COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${PROJECT_SOURCE_DIR}/docs/package/changelog
                           ${KVIS_CHANGELOG_GZ}
                   DEPENDS ${PROJECT_SOURCE_DIR}/docs/package/changelog VERBATIM)
foreach(package_component "kvis|runtime" "kvis-dev|dev")
  string(REPLACE "|" ";" fields "${package_component}")
  list(GET fields 0 package)
  list(GET fields 1 component)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/package/copyright ${KVIS_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/package/kvis-dev.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kvis-dev COMPONENT dev)
get_property(compressed_man_pages GLOBAL PROPERTY KVIS_COMPRESSED_MAN_PAGES)
add_custom_target(package_documents ALL DEPENDS ${compressed_man_pages} ${KVIS_CHANGELOG_GZ})

# ---------------------------------------------------------------- the kit
install(FILES ${PROJECT_SOURCE_DIR}/client/kvis_client.h ${PROJECT_SOURCE_DIR}/client/kvis_constants.h
              ${PROJECT_SOURCE_DIR}/client/kvis_text.h DESTINATION ${KVIS_INCLUDE_INSTALL_DIR}/client COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/shell/shell.h ${PROJECT_SOURCE_DIR}/shell/console.h
              ${PROJECT_SOURCE_DIR}/shell/shell_shared.h
        DESTINATION ${KVIS_INCLUDE_INSTALL_DIR}/shell COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/boot/boot.h DESTINATION ${KVIS_INCLUDE_INSTALL_DIR}/boot COMPONENT dev)

install(TARGETS ${KVIS_KIT_LIBRARIES} EXPORT KVisTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# The installed libraries carry no debug information: most of their size,
# and of every program linked against them.
foreach(library ${KVIS_KIT_LIBRARIES})
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${library}>\"
                  RESULT_VARIABLE stripped)
                if(NOT stripped EQUAL 0)
                  message(FATAL_ERROR \"could not strip the debug information of $<TARGET_FILE_NAME:${library}>\")
                endif()" COMPONENT dev)
endforeach()
install(EXPORT KVisTargets NAMESPACE KVis:: DESTINATION ${KVIS_CMAKE_INSTALL_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KVisConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/kit/KVisConfig.cmake
                              INSTALL_DESTINATION ${KVIS_CMAKE_INSTALL_DIR}
                              PATH_VARS KVIS_DATA_INSTALL_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kit/KVisConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kit/KVisConfig.cmake ${PROJECT_BINARY_DIR}/kit/KVisConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/KVisProgram.cmake
        DESTINATION ${KVIS_CMAKE_INSTALL_DIR} COMPONENT dev)

# pkg-config: the prefix is found from the file's own place (${pcfiledir}).
file(RELATIVE_PATH KVIS_PKGCONFIG_TO_PREFIX "/prefix/${KVIS_PKGCONFIG_INSTALL_DIR}" "/prefix")
string(REGEX REPLACE "/$" "" KVIS_PKGCONFIG_TO_PREFIX "${KVIS_PKGCONFIG_TO_PREFIX}")
set(KVIS_PKGCONFIG_LIBS "")
foreach(library ${KVIS_KIT_LIBRARIES})
  get_target_property(output_name ${library} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${library})
  endif()
  string(APPEND KVIS_PKGCONFIG_LIBS " -l${output_name}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/kvis.pc.in ${PROJECT_BINARY_DIR}/kit/kvis.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kit/kvis.pc DESTINATION ${KVIS_PKGCONFIG_INSTALL_DIR} COMPONENT dev)
