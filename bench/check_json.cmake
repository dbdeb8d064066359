# Runs the driver with ARGS (a ;-list) and compares its output with EXPECTED.
execute_process(
  COMMAND ${BENCH} ${ARGS}
  OUTPUT_VARIABLE actual
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "contaparole-bench exited with ${status}")
endif()
# The last line tells what ran it, the CPU tier and the workers, and is no
# result: it is checked for its form only.
set(machine ",\n\"machine\": {\"simd\": \"(portable|sse2|avx2|avx512)\", \"workers\": [1-9][0-9]*}}\n$")
if(NOT actual MATCHES "${machine}")
  message(FATAL_ERROR "no machine line at the end:\n${actual}")
endif()
string(REGEX REPLACE "${machine}" "\n" actual "${actual}")
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${actual}")
endif()
