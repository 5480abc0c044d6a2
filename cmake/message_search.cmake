# Where the library looks for its message file when the installer's own
# places hold none (src/messages/message_search.cc): beside the module, by the
# install layout's relative path from the library's directory to the data
# directory; the build tree `build_root`, for modules inside it, in
# `message_dir`; the configured prefix.
function(dadoz_message_search_paths build_root message_dir)
  if(WIN32)
    set(module_dir ${CMAKE_INSTALL_BINDIR})
  else()
    set(module_dir ${CMAKE_INSTALL_LIBDIR})
  endif()
  file(RELATIVE_PATH relative /p/${module_dir} /p/${CMAKE_INSTALL_DATADIR}/dadoz)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/messages/message_search.cc
    DIRECTORY ${PROJECT_SOURCE_DIR}/src
    PROPERTIES COMPILE_DEFINITIONS
    "DADOZ_MESSAGE_DATA_RELATIVE=\"${relative}\";DADOZ_MESSAGE_BUILD_DIR=\"${message_dir}\";DADOZ_MESSAGE_BUILD_ROOT=\"${build_root}\";DADOZ_MESSAGE_INSTALL_DIR=\"${CMAKE_INSTALL_FULL_DATADIR}/dadoz\"")
endfunction()
