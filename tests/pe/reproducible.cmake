# Builds the exe a second time, from a copy of the source tree in another
# folder into another build folder, and fails unless the two exes are the
# same bytes: a time stamp, a build path or any other trace of where and
# when the build ran would show here.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DEXE=... -DTOOLCHAIN=...
#         -DBUILD_TYPE=... -DGENERATOR=... -P reproducible.cmake
foreach(var SOURCE_DIR WORK_DIR EXE TOOLCHAIN BUILD_TYPE GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "no exe at ${EXE}")
endif()

# A different name at a different depth than the original tree.
set(source "${WORK_DIR}/second/source-copy")
set(build "${WORK_DIR}/second/elsewhere/build-copy")
file(REMOVE_RECURSE "${WORK_DIR}/second")
file(COPY "${SOURCE_DIR}/" DESTINATION "${source}"
     PATTERN ".git" EXCLUDE PATTERN "build" EXCLUDE)
string(REPLACE "${SOURCE_DIR}" "${source}" toolchain "${TOOLCHAIN}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
          -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
          -DCALORIES_TESTS=OFF
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the second build failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${build} --target DailyCalories
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the second build failed:\n${output}")
endif()

# same_bytes(WHAT FIRST SECOND): fails unless the two files are the same.
function(same_bytes what first second)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}"
                  RESULT_VARIABLE differ)
  file(SHA256 "${first}" first_hash)
  file(SHA256 "${second}" second_hash)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "two ${what} differ:\n  ${first_hash} ${first}\n"
                        "  ${second_hash} ${second}")
  endif()
  message(STATUS "two builds from two folders give the same ${what}: ${first_hash}")
endfunction()

set(second "${build}/bin/DailyCalories.exe")
same_bytes(exe "${EXE}" "${second}")

# The ZIP of the second build, made from the copy, under another time zone
# (half an hour off UTC, behind it) and another umask: neither may show.
if(ZIP_CONFIG)
  include("${ZIP_CONFIG}")
  set(first_zip "${OUT_DIR}/${NAME}.zip")
  set(second_zip "${build}/${NAME}.zip")
  execute_process(
    COMMAND sh -c "umask 077 && exec \"$0\" \"$@\"" env TZ=NST+3:30
            ${CMAKE_COMMAND} -DCONFIG=${ZIP_CONFIG} -DEXE=${second}
            -DFILES_DIR=${source} -DOUT_DIR=${build}
            -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/release_zip.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the second ZIP failed:\n${output}")
  endif()
  same_bytes(ZIP "${first_zip}" "${second_zip}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}/second")
