# ctest's run of one fuzz target: a fixed number of runs from a fixed seed over the seed
# corpus. New inputs go to WORK, emptied first, so every run starts from the same corpus.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -artifact_prefix=${WORK}/
                        ${WORK}/corpus ${SEEDS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); the failing input is in ${WORK}")
endif()
