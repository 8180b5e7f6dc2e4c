# Installs one package's component into a fresh prefix and checks that exactly its files land
# where the desktop, man and the package tools look for them. Run with -DBUILD_DIR=... -DPREFIX=...
# -DCOMPONENT=cli|window.
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component ${COMPONENT}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
if(COMPONENT STREQUAL "cli")
  set(expected
    bin/trimmox-cli
    share/man/man1/trimmox-cli.1.gz
    share/doc/trimmox-cli/copyright
    share/doc/trimmox-cli/changelog.gz
    share/doc/trimmox-cli/README.md)
else()
  set(expected
    bin/trimmox
    share/man/man1/trimmox.1.gz
    share/doc/trimmox/copyright
    share/doc/trimmox/changelog.gz
    share/doc/trimmox/README.md
    share/applications/trimmox.desktop
    share/metainfo/org.trimmox.Trimmox.metainfo.xml
    share/icons/hicolor/scalable/apps/trimmox.svg
    share/icons/hicolor/16x16/apps/trimmox.png
    share/icons/hicolor/32x32/apps/trimmox.png
    share/icons/hicolor/48x48/apps/trimmox.png
    share/icons/hicolor/256x256/apps/trimmox.png)
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed ${installed}, expected ${expected}")
endif()
# The compressed pages and the changelog hold no name and no time (gzip -n): bytes 4 to 7 of a
# gzip stream are its time, zero here.
file(GLOB_RECURSE compressed ${PREFIX}/*.gz)
foreach(path ${compressed})
  file(READ ${path} header LIMIT 8 HEX)
  if(NOT header STREQUAL "1f8b080000000000")
    message(FATAL_ERROR "${path}: gzip header ${header} stores a name or a time")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
