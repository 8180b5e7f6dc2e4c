# `cmake --build BUILD --target uninstall` takes away what `cmake --install BUILD` put: the files
# that install_manifest.txt lists, and the folders that the install made, once they are empty. A
# folder that was there before the install stays, empty or not. Which folders the install made is
# known only while it runs: its first rule writes down which of the folders that the project
# installs into (and their parents) do not exist yet, into install_folders_made.txt beside the
# manifest; a later install into the same place keeps what an earlier one wrote down.

# The folders, relative to the prefix, that install rules put files into; every install() names
# its DESTINATION here too.
function(trimmox_install_folders)
  set_property(GLOBAL APPEND PROPERTY TRIMMOX_INSTALL_FOLDERS ${ARGN})
endfunction()

set(TRIMMOX_FOLDERS_MADE ${PROJECT_BINARY_DIR}/install_folders_made.txt)
set(TRIMMOX_FOLDERS_LIST ${PROJECT_BINARY_DIR}/install_folders.txt)
# Run first of all install rules, since the project's folder holds its subfolders' rules after
# its own (CMP0082). The list of folders is written once every folder's rules are known (below).
install(CODE "set(folders_list [[${TRIMMOX_FOLDERS_LIST}]])
set(folders_made [[${TRIMMOX_FOLDERS_MADE}]])
include([[${CMAKE_CURRENT_LIST_DIR}/uninstall_record.cmake]])")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -DFOLDERS_MADE=${TRIMMOX_FOLDERS_MADE} -P ${CMAKE_CURRENT_LIST_DIR}/uninstall_files.cmake
  COMMENT "Removing what cmake --install put")

# Called at the end of the project's CMakeLists.txt, when every install rule has been declared.
function(trimmox_write_install_folders)
  get_property(folders GLOBAL PROPERTY TRIMMOX_INSTALL_FOLDERS)
  set(chains)
  foreach(folder ${folders})
    while(NOT folder STREQUAL "" AND NOT folder STREQUAL ".")
      list(APPEND chains ${folder})
      get_filename_component(folder ${folder} DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES chains)
  file(WRITE ${TRIMMOX_FOLDERS_LIST} "${chains}")
endfunction()
