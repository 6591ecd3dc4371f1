# `cpack` (in the build tree) makes a Debian package of what `cmake --install`
# installs, under /usr: the programs with their data and man pages, and the
# development kit. The shared libraries it needs at run time come from
# dpkg-shlibdeps; the fonts from console-data; the
# kit's build needs are suggested.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "K_VIS demonstration programs on a virtual PC, with a kit for programs of one's own")
set(CPACK_PACKAGE_DESCRIPTION
    "Five demonstration programs of the K_VIS graphical driver (filepick, iconshow, bmpshow, textdemo,\n"
    "drawdemo) on a virtual DOS PC, with the sample disk, and the headers, libraries, CMake package\n"
    "and pkg-config file to build programs of one's own.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "K_VIS developers <kvis@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_STRIP_FILES ON)  # the programs; the libraries keep their symbols
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cmake, g++, pkg-config, libsdl2-dev, libx11-dev, libpng-dev, zlib1g-dev, libjpeg62-turbo-dev")
include(CPack)
