# Runs the program with a bad argument after a good one; expects exit code 1
# and exactly the invalid-argument line on standard error.
execute_process(COMMAND ${PROGRAM} --nocustomstyle --NoCustomStyle
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "exit code ${code}, expected 1")
endif()
if(NOT err STREQUAL "Invalid command line argument \"--NoCustomStyle\".\n")
  message(FATAL_ERROR "unexpected standard error: [${err}]")
endif()
execute_process(COMMAND ${PROGRAM} ""
  RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 30)
if(NOT code EQUAL 1 OR NOT err STREQUAL "Invalid command line argument \"\".\n")
  message(FATAL_ERROR "empty argument: code ${code}, standard error [${err}]")
endif()
