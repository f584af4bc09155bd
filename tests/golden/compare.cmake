# Runs one golden script and compares its trace with the stored one, byte for byte.
# -DBINARY=evofield-headless -DSCRIPT=case.script -DEXPECTED=case.trace.jsonl -DACTUAL=out
file(STRINGS ${SCRIPT} frames_line REGEX "^# frames [0-9]+$" LIMIT_COUNT 1)
string(REGEX REPLACE "^# frames " "" frames "${frames_line}")
if(frames STREQUAL "")
  message(FATAL_ERROR "${SCRIPT}: no '# frames N' line")
endif()
execute_process(COMMAND ${BINARY} --script ${SCRIPT} --frames ${frames} --trace ${ACTUAL}
                RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "evofield-headless exited with ${code}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${EXPECTED}
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the trace of ${SCRIPT} differs from ${EXPECTED}; see ${ACTUAL}. "
                      "If the change is intended, refresh it (tests/golden/README.md).")
endif()
