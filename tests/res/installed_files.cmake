# Installs the desktop component into a fresh prefix and checks that the files land where the
# desktop looks for them. Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component desktop
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
  share/applications/trimmox.desktop
  share/metainfo/org.trimmox.Trimmox.metainfo.xml
  share/icons/hicolor/scalable/apps/trimmox.svg
  share/icons/hicolor/16x16/apps/trimmox.png
  share/icons/hicolor/32x32/apps/trimmox.png
  share/icons/hicolor/48x48/apps/trimmox.png
  share/icons/hicolor/256x256/apps/trimmox.png)
foreach(path ${expected})
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed ${installed}, expected ${expected}")
endif()
file(REMOVE_RECURSE ${PREFIX})
