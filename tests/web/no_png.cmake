# The Node.js runner has no PNG or chart library: --plot, --screenshot-frames and a
# script's screenshot end at once with one line that says so, and exit code 2.
# -DNODE=node -DRUNNER=evofield-headless.js -DWORK=dir
file(WRITE ${WORK}/shot.script "screenshot ${WORK}/shot.png\nkey S\n")
foreach(i RANGE 2)
  if(i EQUAL 0)
    set(args --plot ${WORK}/plot.png)
  elseif(i EQUAL 1)
    set(args --screenshot-frames 3 --screenshot-dir ${WORK})
  else()
    set(args --script ${WORK}/shot.script)
  endif()
  execute_process(COMMAND ${NODE} ${RUNNER} --frames 5 ${args} RESULT_VARIABLE code
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${err}" err)
  if(NOT code EQUAL 2 OR NOT err MATCHES "(PNG pictures are not in this build|this build draws no charts)"
     OR err MATCHES "\n" OR EXISTS ${WORK}/plot.png OR EXISTS ${WORK}/shot.png)
    message(FATAL_ERROR "${args}: exit code ${code}, said '${err}'")
  endif()
endforeach()
