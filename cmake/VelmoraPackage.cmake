# `cpack -G DEB` in a build folder makes velmoratool_<version>_<arch>.deb of everything
# `cmake --install` installs. Its Depends line is computed by dpkg-shlibdeps from the shared
# libraries the installed programs link; nothing is listed by hand.

set(VELMORA_PACKAGE_MAINTAINER "Velmora Tool maintainers <maintainers@velmora.invalid>"
  CACHE STRING "Maintainer named in the .deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmoratool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Host software for a roll-fed wide-format inkjet printer")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmora Tool prints raster files of the Wasatch, PhotoPrint, AICOLOR and Parvex RIPs on a \
roll-fed wide-format inkjet printer over USB, edits the printer's parameters, loads waveform \
tables and runs calibration prints. It includes the window program velmoratool, the command-line \
front end velmoractl, a virtual printer, conversion tools and the Zyk parser library zykreader.")
# The package installs into /usr; DESTDIR staging keeps CMAKE_INSTALL_PREFIX at /usr while the
# files are installed, so the paths written at install time (zykreader.pc) are those of the
# installed system.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linked library names them: a font with Chinese glyphs and Qt's own
# translations for the Chinese interface.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
# Lets other packages depend on libzykreader.so.1 through a shlibs entry, and runs ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# `cpack --config CPackSourceConfig.cmake` (the package_source target): the sources without the
# git folder and the build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build/")

include(CPack)
