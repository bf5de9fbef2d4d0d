# Checks the release ZIP as its Windows user gets it: the exe and three
# texts, in a fixed order; the exe the one just built; every text plain
# ASCII with every line ending in CRLF; README.txt filled in, naming the
# Windows versions and both ways to check the download; no text pointing
# at a file or page outside the ZIP.
#   cmake -DZIP_CONFIG=... -DEXE=... -DWORK_DIR=... -P release_zip_check.cmake
include("${ZIP_CONFIG}")
set(zip "${OUT_DIR}/${NAME}.zip")
get_filename_component(exe_name "${EXE}" NAME)
set(expected "${exe_name};README.txt;LICENSE.txt;BUILDINFO.txt")
set(failures "")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${zip}"
                OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${zip}")
endif()
string(STRIP "${listed}" listed)
string(REPLACE "\n" ";" listed "${listed}")
if(NOT listed STREQUAL expected)
  string(APPEND failures "entries are ${listed}, not ${expected}\n")
endif()

set(unpacked "${WORK_DIR}/release-zip-check")
file(REMOVE_RECURSE "${unpacked}")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zip}"
                WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${EXE}" "${unpacked}/${exe_name}"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  string(APPEND failures "${exe_name} in the ZIP is not the exe built\n")
endif()

foreach(entry README.txt LICENSE.txt BUILDINFO.txt)
  if(NOT EXISTS "${unpacked}/${entry}")
    continue()
  endif()
  # Read as bytes: file(READ) as text drops the CRs.
  file(READ "${unpacked}/${entry}" hex HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
  if(bytes MATCHES " ([89a-f].|0[0-8bcef]|1.|7f)")
    string(APPEND failures "${entry}: not plain ASCII (byte 0x${CMAKE_MATCH_1})\n")
  endif()
  # Every LF after a CR, every CR before an LF, and the last line ended.
  string(REPLACE " 0d 0a" "" bare "${bytes}")
  if(bare MATCHES " 0[ad]" OR NOT bytes MATCHES " 0d 0a$")
    string(APPEND failures "${entry}: a line does not end in CRLF\n")
  endif()
  file(READ "${unpacked}/${entry}" text)
  if(text MATCHES "(\\.md|docs/|\\.png|https?:|scripts/)")
    string(APPEND failures "${entry}: points outside the ZIP (${CMAKE_MATCH_1})\n")
  endif()
  if(text MATCHES "@[A-Z_]+@")
    string(APPEND failures "${entry}: ${CMAKE_MATCH_0} not filled in\n")
  endif()
endforeach()

file(READ "${unpacked}/README.txt" readme)
foreach(needed
    "Version ${VERSION}"
    "Windows Vista or later"
    "SSE2"
    "certutil -hashfile ${NAME}.zip SHA256"
    "Get-FileHash ${NAME}.zip"
    "${NAME}.zip.sha256")
  string(FIND "${readme}" "${needed}" at)
  if(at LESS 0)
    string(APPEND failures "README.txt does not say \"${needed}\"\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${unpacked}")

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "the release ZIP:\n${failures}")
endif()
message(STATUS "${NAME}.zip: ${expected}; every text ASCII with CRLF line ends")
