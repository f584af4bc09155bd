# Runs one golden case and compares what it writes with the stored files, byte for byte:
# the trace and the table of generations.
# -DBINARY=evofield-headless -DGOLDEN_DIR=tests/golden -DCASE=name -DOUT_DIR=dir
# [-DLAUNCHER=node] (the runner built for Node.js is run by it)
set(script ${GOLDEN_DIR}/${CASE}.script)
file(STRINGS ${script} frames_line REGEX "^# frames [0-9]+$" LIMIT_COUNT 1)
string(REGEX REPLACE "^# frames " "" frames "${frames_line}")
if(frames STREQUAL "")
  message(FATAL_ERROR "${script}: no '# frames N' line")
endif()
# The random source's start, when the case names one.
file(STRINGS ${script} seed_line REGEX "^# seed [0-9]+$" LIMIT_COUNT 1)
string(REGEX REPLACE "^# seed " "" seed "${seed_line}")
if(seed STREQUAL "")
  set(seed 0)
endif()

set(outputs trace.jsonl generations.csv)
execute_process(COMMAND ${LAUNCHER} ${BINARY} --script ${script} --frames ${frames} --seed ${seed}
                        --trace ${OUT_DIR}/golden-${CASE}.trace.jsonl
                        --generations ${OUT_DIR}/golden-${CASE}.generations.csv
                RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "evofield-headless exited with ${code}")
endif()
set(differing "")
foreach(output IN LISTS outputs)
  set(expected ${GOLDEN_DIR}/${CASE}.${output})
  set(actual ${OUT_DIR}/golden-${CASE}.${output})
  if(NOT EXISTS ${expected})
    list(APPEND differing "${expected} is missing (the new one is ${actual})")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${expected}
                  RESULT_VARIABLE differ)
  if(differ)
    list(APPEND differing "${expected} differs from ${actual}")
  endif()
endforeach()
if(differing)
  list(JOIN differing "; " said)
  message(FATAL_ERROR "${CASE}: ${said}. "
                      "If the change is intended, refresh the case (tests/golden/README.md).")
endif()
