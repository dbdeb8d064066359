# Runs the driver with ARGS (a ;-list) and compares its output with EXPECTED.
execute_process(
  COMMAND ${BENCH} ${ARGS}
  OUTPUT_VARIABLE actual
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "contaparole-bench exited with ${status}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${actual}")
endif()
