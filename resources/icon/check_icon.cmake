# Fails unless make_icon.py, run again, writes exactly the committed icon.
#   cmake -DPYTHON=python3 -DOUTPUT=calculator.ico -P check_icon.cmake
# OUTPUT is where the icon is made: a file in the build folder.
foreach(var PYTHON OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()
get_filename_component(here "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
# A file left by an earlier run must not stand in for this one's.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PYTHON}" "${here}/make_icon.py" --output "${OUTPUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_icon.py failed (exit status ${result})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
                        "${OUTPUT}" "${here}/../calculator.ico"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "resources/calculator.ico is not what make_icon.py makes from calculator.txt (made: ${OUTPUT})")
endif()
