# Installs the build into a scratch prefix, then builds a small C consumer
# against it twice: through find_package(dadoz) and through pkg-config. The
# consumer sets the library up, which needs the installed message file. It
# runs from an empty directory with none of the message-search variables set.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

file(GLOB_RECURSE msb "${prefix}/*/dadoz/eknUS.MSB")
if(NOT msb)
  message(FATAL_ERROR "the install holds no message file eknUS.MSB")
endif()
set(run_dir "${WORK_DIR}/run")
file(MAKE_DIRECTORY "${run_dir}")
set(clean_env --unset=VEZIDIZ --unset=UTILITY_MSG --unset=ZANTOR_HOME --unset=ZANTOR_DBS
              --unset=NLS_LANG)

execute_process(COMMAND ${CMAKE_COMMAND} -S "${CONSUMER}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the consumer with find_package failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/consumer" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the consumer with find_package failed")
endif()
file(GLOB libdirs "${prefix}/lib*")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean_env} "LD_LIBRARY_PATH=${libdirs}"
                        "${WORK_DIR}/consumer/consumer"
                WORKING_DIRECTORY "${run_dir}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the find_package consumer did not set the library up")
endif()

find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
file(GLOB_RECURSE pcfile "${prefix}/*/dadoz.pc")
get_filename_component(pcdir "${pcfile}" DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${pcdir}"
                        ${PKG_CONFIG} --cflags --libs dadoz
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know dadoz")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${C_COMPILER} -std=c99 -Wall -Werror "${CONSUMER}/consumer.c" ${flags}
                        -o "${WORK_DIR}/consumer-pc" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the consumer with pkg-config failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clean_env} "LD_LIBRARY_PATH=${libdirs}"
                        "${WORK_DIR}/consumer-pc"
                WORKING_DIRECTORY "${run_dir}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the pkg-config consumer did not set the library up")
endif()
message(STATUS "the installed tree builds consumers through find_package and pkg-config")
