# Writes the release ZIP and its .sha256 so that one commit built with the
# same toolchain versions gives the same bytes, whoever builds it, wherever
# and whenever: fixed entry times (SOURCE_DATE_EPOCH when set, else the
# commit's date) written in UTC, a fixed entry order, fixed permissions and
# no owners or extra attributes (zip -X). CPack's ZIP records local time,
# directory-read order and the builder's ids, so it is not used. Beside the
# exe the ZIP holds only texts for its Windows user, made from the sources
# here with CRLF line ends; none points at anything outside the ZIP.
#   cmake -DCONFIG=release-zip-config.cmake [-DEXE=... -DFILES_DIR=...
#         -DOUT_DIR=...] -P release_zip.cmake
# CONFIG (written at configure time) sets NAME, VERSION, EXE, SOURCE_DIR, FILES_DIR,
# OUT_DIR, ZIP and the tools whose Debian packages are recorded; a -D given
# here wins over it, which is how the reproducibility check makes a second
# ZIP from a second build.
foreach(var EXE FILES_DIR OUT_DIR)
  if(DEFINED ${var})
    set(override_${var} "${${var}}")
  endif()
endforeach()
include("${CONFIG}")
foreach(var EXE FILES_DIR OUT_DIR)
  if(DEFINED override_${var})
    set(${var} "${override_${var}}")
  endif()
endforeach()

# The commit, read with git's protected -c so that a clone owned by another
# user (a build as root in a user's clone) is still read. Untracked files
# do not count as dirty: the build lists its sources and takes no others.
set(git git -c safe.directory=* -C "${SOURCE_DIR}")
execute_process(COMMAND ${git} rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE not_git ERROR_QUIET)
if(not_git EQUAL 0)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(NOT top STREQUAL source)
    set(not_git 1)
  endif()
endif()
if(not_git EQUAL 0)
  execute_process(COMMAND ${git} rev-parse HEAD OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${git} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes)
  execute_process(COMMAND ${git} log -1 --format=%ct OUTPUT_VARIABLE commit_time
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(changes STREQUAL "")
    set(source_line "commit ${commit}")
  else()
    set(source_line "commit ${commit}, with uncommitted changes (dirty tree)")
  endif()
else()
  set(source_line "not a git checkout")
  set(commit_time "")
endif()

# 1980-01-01 00:00:00 UTC is the earliest time a ZIP entry can hold.
set(zip_epoch_min 315532800)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
elseif(NOT commit_time STREQUAL "")
  set(epoch "${commit_time}")
else()
  set(epoch ${zip_epoch_min})
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
endif()
if(epoch LESS zip_epoch_min)
  set(epoch ${zip_epoch_min})
endif()

# The Debian package (and version) that holds a file, for the build record.
function(package_of path out)
  set(result "unknown: not from a Debian package")
  if(path)
    file(REAL_PATH "${path}" real)
    foreach(candidate IN ITEMS "${real}" "${path}")
      execute_process(COMMAND dpkg-query -S "${candidate}" OUTPUT_VARIABLE owner
                      RESULT_VARIABLE status ERROR_QUIET)
      if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
        set(package "${CMAKE_MATCH_1}")
        execute_process(COMMAND dpkg-query -W -f=\${Version} "${package}"
                        OUTPUT_VARIABLE version)
        set(result "${package} ${version}")
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()
package_of("${COMPILER}" compiler_package)
package_of("${LINKER}" linker_package)
package_of("${CRT}" crt_package)
package_of("${ZIP}" zip_package)

file(SHA256 "${EXE}" exe_hash)
get_filename_component(exe_name "${EXE}" NAME)
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH in place of the clock.
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP entry_time "%Y-%m-%d %H:%M:%S UTC" UTC)

set(stage "${OUT_DIR}/zip-staging")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")

# stage_text(ENTRY TEXT): ENTRY in the staging folder, with every line
# ending in CRLF, as Notepad of every Windows version reads it. The texts
# are plain ASCII, since older Notepad reads the ANSI code page.
function(stage_text entry text)
  string(REGEX MATCH "[^\t\n -~]" other "${text}")
  if(NOT other STREQUAL "")
    message(FATAL_ERROR "${entry}: not plain ASCII")
  endif()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${stage}/${entry}" "${text}")
endfunction()

stage_text(BUILDINFO.txt
"${NAME}: what built it

Source: ${source_line}
Entry times: ${entry_time}
Debian packages:
  cross compiler  ${compiler_package}
  binutils        ${linker_package}
  mingw-w64       ${crt_package}
  archiver        ${zip_package}
SHA-256 of ${exe_name}:
  ${exe_hash}

The same commit built with the same package versions gives the same exe
and the same ZIP, byte for byte: build that commit's release with them
and compare the SHA-256 above.
")
# The Windows user's README: the ZIP's name and version filled in.
set(ZIP_FILE "${NAME}.zip")
file(READ "${FILES_DIR}/packaging/README.txt" readme)
string(CONFIGURE "${readme}" readme @ONLY)
stage_text(README.txt "${readme}")
file(READ "${FILES_DIR}/LICENSE" license)
stage_text(LICENSE.txt "${license}")
configure_file("${EXE}" "${stage}/${exe_name}" COPYONLY)
set(entries "${exe_name}" README.txt LICENSE.txt BUILDINFO.txt)
foreach(entry IN LISTS entries)
  file(CHMOD "${stage}/${entry}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND touch -d "@${epoch}" "${stage}/${entry}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot set the time of ${entry}")
  endif()
endforeach()

set(archive "${OUT_DIR}/${NAME}.zip")
file(REMOVE "${archive}" "${archive}.sha256")
# TZ=UTC0: zip writes local time into each entry.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
                        "${ZIP}" -X -D -q "${archive}" ${entries}
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zip failed")
endif()
file(SHA256 "${archive}" archive_hash)
file(WRITE "${archive}.sha256" "${archive_hash}  ${NAME}.zip\n")
file(REMOVE_RECURSE "${stage}")
message(STATUS "${NAME}.zip: ${archive_hash}")
