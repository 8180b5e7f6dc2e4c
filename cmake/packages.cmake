# The packages, made with CPack from the install rules: on Linux a Debian package whose
# dependencies dpkg-shlibdeps computes (`cpack -G DEB`, scripts/package), on Windows a zip of the
# two programs with README and LICENSE (`cpack -G ZIP`). Both are named after the release.
if(WIN32)
  install(FILES README.md DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME trimmox-${TRIMMOX_RELEASE}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(GNUInstallDirs)
  # Debian keeps a package's licence as its copyright file.
  set(docs ${CMAKE_INSTALL_DATADIR}/doc/trimmox)
  install(FILES LICENSE DESTINATION ${docs} RENAME copyright)
  install(FILES README.md DESTINATION ${docs})
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What the window loads at run time, beside the libraries it links: Qt's display plugins.
  if(BUILD_GUI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
endif()
set(CPACK_PACKAGE_NAME trimmox)
set(CPACK_PACKAGE_VERSION ${TRIMMOX_RELEASE})
set(CPACK_PACKAGE_VENDOR "The Trimmox developers")
set(CPACK_PACKAGE_CONTACT "The Trimmox developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scan MPEG audio files frame by frame and cut them losslessly")
set(CPACK_PACKAGE_DESCRIPTION
    "Trimmox scans an MPEG audio file (MP3: MPEG-1, MPEG-2 and MPEG-2.5, Layers I to III) frame by
frame and shows its version, layer, duration, frames, bad frames, bit rate, sample rate, channel
mode and tags, then cuts a range of frames, given as frame numbers or times, byte for byte into a
new file. It has a desktop window (trimmox) and a command line (trimmox-cli).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
include(CPack)
