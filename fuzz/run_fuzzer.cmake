# Runs one libFuzzer target for a bounded time over a scratch copy of its
# seed corpus (the committed corpus is never written to). DADOZ_FUZZ_SECONDS
# in the environment overrides the configured time. A failing input is kept
# as crash-*, leak-*, timeout-* or oom-* in the scratch directory's parent
# (the build's fuzz directory), for adding to the seed corpus.
if(DEFINED ENV{DADOZ_FUZZ_SECONDS} AND NOT "$ENV{DADOZ_FUZZ_SECONDS}" STREQUAL "")
  set(SECONDS "$ENV{DADOZ_FUZZ_SECONDS}")
endif()
get_filename_component(artifacts "${SCRATCH}" DIRECTORY)
get_filename_component(name "${SCRATCH}" NAME)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
if(EXISTS "${CORPUS}")
  file(GLOB seeds "${CORPUS}/*")
  if(seeds)
    file(COPY ${seeds} DESTINATION "${SCRATCH}")
  endif()
endif()
execute_process(COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
                        -print_final_stats=1 "-artifact_prefix=${artifacts}/${name}-"
                        "${SCRATCH}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a failure (exit ${rc}); the input is kept as "
                      "${artifacts}/${name}-*: add it to the seed corpus once mended")
endif()
