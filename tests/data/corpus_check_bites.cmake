# Shows that the corpus check catches a wrong expected value: a copy of the
# corpus whose first expected value is one unit off in its last hex digit
# must fail make_corpus.py --check on that line and no other. A generator
# that no longer makes the corpus fails this too, on other lines.
#   cmake -DPYTHON=python3 -DCORPUS=decimal-corpus.tsv -DWORK_DIR=dir
#         -P corpus_check_bites.cmake
foreach(var PYTHON CORPUS WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()
file(READ "${CORPUS}" corpus)

# The first data line follows the first section line.
string(FIND "${corpus}" "\n# section: " at)
if(at EQUAL -1)
  message(FATAL_ERROR "${CORPUS}: no section line")
endif()
math(EXPR at "${at} + 1")
string(SUBSTRING "${corpus}" ${at} -1 rest)
string(FIND "${rest}" "\n" to)
math(EXPR at "${at} + ${to} + 1")
string(SUBSTRING "${corpus}" ${at} -1 rest)
string(FIND "${rest}" "\n" end)
if(end LESS 1)
  message(FATAL_ERROR "${CORPUS}: no data line after the first section")
endif()
string(SUBSTRING "${rest}" 0 ${end} line)
if(NOT line MATCHES "\t[0-9a-f]*([0-9a-f])$")
  message(FATAL_ERROR "${CORPUS}: no expected value on \"${line}\"")
endif()

# The last digit with its lowest bit flipped: one unit in the last place.
set(hex 0123456789abcdef)
string(FIND "${hex}" "${CMAKE_MATCH_1}" value)
math(EXPR value "${value} ^ 1")
string(SUBSTRING "${hex}" ${value} 1 digit)
math(EXPR last "${at} + ${end} - 1")
string(SUBSTRING "${corpus}" 0 ${last} head)
math(EXPR after "${last} + 1")
string(SUBSTRING "${corpus}" ${after} -1 tail)
string(REGEX MATCHALL "\n" newlines "${head}")
list(LENGTH newlines number)
math(EXPR number "${number} + 1")

set(changed "${WORK_DIR}/decimal-corpus-changed.tsv")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${changed}" "${head}${digit}${tail}")
get_filename_component(generator "${CMAKE_CURRENT_LIST_DIR}/make_corpus.py" ABSOLUTE)
execute_process(
  COMMAND "${PYTHON}" "${generator}" --input "${CORPUS}"
          --output "${WORK_DIR}/decimal-corpus-made.tsv" --check "${changed}"
  RESULT_VARIABLE result ERROR_VARIABLE errors)
message("${errors}")
string(FIND "${errors}" "${changed}:${number}: " named)
string(FIND "${errors}" "${changed}: differs from the made corpus on 1 line\n" counted)
if(NOT result EQUAL 1 OR named EQUAL -1 OR counted EQUAL -1)
  message(FATAL_ERROR "the check of a copy with line ${number} changed gave exit status ${result}, not a failure on that line alone")
endif()
