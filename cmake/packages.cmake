# The packages, made with CPack from the install rules. On Linux two Debian packages, one per
# install component, their dependencies computed by dpkg-shlibdeps (`cpack -G DEB`,
# scripts/package): trimmox-cli, the command line with the C and C++ runtimes only, and trimmox,
# the window with Qt, which needs nothing of the command line's. On Windows a zip of both programs
# with README and LICENSE (`cpack -G ZIP`). All are named after the release. With
# SOURCE_DATE_EPOCH set (scripts/package sets it from the last commit) CPack stamps every member
# with that time, so two builds of one commit give the same bytes.
if(WIN32)
  install(FILES README.md DESTINATION . COMPONENT cli)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT cli)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME trimmox-${TRIMMOX_RELEASE}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL cli)
  if(BUILD_GUI)
    list(APPEND CPACK_COMPONENTS_ALL window)
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TRIMMOX_MAINTAINER}")

  set(CPACK_DEBIAN_CLI_PACKAGE_NAME trimmox-cli)
  set(CPACK_DEBIAN_CLI_DESCRIPTION
      "scan MPEG audio files frame by frame and cut them losslessly (command line)
trimmox-cli scans an MPEG audio file (MP3: MPEG-1, MPEG-2 and MPEG-2.5,
Layers I to III) frame by frame and prints its version, layer, duration,
frames, bad frames, bit rate, sample rate, channel mode and tags, lists its
frames, and cuts or splits it into pieces, byte for byte, by frames, times,
equal parts or a CUE sheet, optionally with fresh VBR headers and gapless.")

  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME trimmox)
  # What the window loads at run time, beside the libraries it links: Qt's display plugins, and
  # for sessions without XWayland the Wayland one.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS qt6-qpa-plugins)
  # Qt Multimedia plays through a PulseAudio server, or PipeWire's in its place.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-wayland, pulseaudio | pipewire-pulse")
  set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS trimmox-cli)
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION
      "scan MPEG audio files frame by frame and cut them losslessly (window)
Trimmox scans an MPEG audio file (MP3: MPEG-1, MPEG-2 and MPEG-2.5,
Layers I to III) frame by frame and shows its version, layer, duration,
frames, bad frames, bit rate, sample rate, channel mode and tags, then cuts a
range of frames, given as frame numbers or times, byte for byte into a new
file. This package holds the desktop window; trimmox-cli is the command line.")
endif()
set(CPACK_PACKAGE_NAME trimmox)
set(CPACK_PACKAGE_VERSION ${TRIMMOX_RELEASE})
set(CPACK_PACKAGE_VENDOR "The Trimmox developers")
set(CPACK_PACKAGE_CONTACT "${TRIMMOX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scan MPEG audio files frame by frame and cut them losslessly")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
include(CPack)
