# `cpack` (in the build tree) makes two Debian packages of what `cmake
# --install` installs, under /usr: kvis (component runtime: the programs with
# their data and man pages) and kvis-dev (component dev: the kit's headers,
# libraries without debug information, CMake package, pkg-config file, man(3)
# pages and documents), which depends on kvis and on the -dev packages its
# libraries link. The shared libraries the programs need at run time come
# from dpkg-shlibdeps; the fonts from console-data.
# tools/stages/install.sh checks both with lintian.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "K_VIS developers <maintainers@users.noreply.c-seed-0b3d0533.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)  # the programs; the libraries lose their debug information at install
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME kvis)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "console-data")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "K_VIS demonstration programs on a virtual PC\n"
    "Five demonstration programs of the K_VIS graphical driver (filepick,\n"
    "iconshow, bmpshow, textdemo, drawdemo) on a virtual DOS PC with the\n"
    "driver resident, in an SDL2 window or headless, with the sample disk.")
string(JOIN "" CPACK_COMPONENT_RUNTIME_DESCRIPTION ${CPACK_COMPONENT_RUNTIME_DESCRIPTION})

set(CPACK_DEBIAN_DEV_PACKAGE_NAME kvis-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libsdl2-dev, libx11-dev, libpng-dev, zlib1g-dev, libjpeg62-turbo-dev, pkg-config")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake, g++")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "kit for writing K_VIS programs\n"
    "Headers, static libraries, a CMake package and a pkg-config file to build\n"
    "K_VIS programs of one's own against the client library, the start-up shell\n"
    "and the program start, with a man page for each procedure, the guide, the\n"
    "reference and an example.")
string(JOIN "" CPACK_COMPONENT_DEV_DESCRIPTION ${CPACK_COMPONENT_DEV_DESCRIPTION})
include(CPack)
