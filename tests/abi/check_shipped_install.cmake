# Installs the build into a scratch prefix and checks that the DLL there is
# the one that ships, even when the two DLLs carry the same time, as a
# parallel build that links both within one second leaves them (an install
# takes a file of the same time for one already in place).
execute_process(COMMAND ${CMAKE_COMMAND} -E rm -rf ${WORK_DIR})
execute_process(COMMAND touch -r ${SHIPPED_DLL} ${BUILD_DLL} RESULT_VARIABLE touched)
if(NOT touched EQUAL 0)
  message(FATAL_ERROR "cannot give the two DLLs one time")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/bin/DADOZ.dll ${SHIPPED_DLL}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed DADOZ.dll is not the one that ships")
endif()
