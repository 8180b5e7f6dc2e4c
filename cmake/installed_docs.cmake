# What the install rules of each package put beside its programs on Linux: manual pages compressed
# as Debian ships them, and each package's copyright and changelog in its own doc folder. The
# compressed files are made with gzip -n (no name, no time), so that they depend on their text
# only and two builds of one commit are the same.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake)

# Installs `page` (a man(7) source) as <name>.gz into section 1 of the manual, with `component`.
function(trimmox_install_man_page page component)
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${page} > ${compressed}
    DEPENDS ${page} VERBATIM)
  add_custom_target(${name}_gz ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  trimmox_install_folders(${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The changelog of a release, in Debian's format, made from the release and its date: one text for
# every package of the project.
execute_process(COMMAND date -u -R -d "${TRIMMOX_RELEASE_DATE} 00:00:00"
                OUTPUT_VARIABLE TRIMMOX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(TRIMMOX_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
configure_file(${PROJECT_SOURCE_DIR}/res/changelog.in ${TRIMMOX_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${TRIMMOX_CHANGELOG}.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${TRIMMOX_CHANGELOG} > ${TRIMMOX_CHANGELOG}.gz
  DEPENDS ${TRIMMOX_CHANGELOG} VERBATIM)
add_custom_target(changelog_gz ALL DEPENDS ${TRIMMOX_CHANGELOG}.gz)

# The licence as the package's copyright file, the changelog and the README, in
# share/doc/<package>.
function(trimmox_install_package_docs package component)
  set(docs ${CMAKE_INSTALL_DATADIR}/doc/${package})
  trimmox_install_folders(${docs})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${docs} RENAME copyright
          COMPONENT ${component})
  install(FILES ${TRIMMOX_CHANGELOG}.gz ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${docs}
          COMPONENT ${component})
endfunction()
