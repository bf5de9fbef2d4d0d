# Cross build for 32-bit Windows with clang and lld, on the same mingw-w64
# headers and libraries as the gcc build (toolchain-mingw-i686.cmake), and
# with gcc's own libstdc++, libgcc and start-up files. Nothing here names a
# version: what carries one on Debian (gcc's folder such as 12-posix, the
# llvm-windres-NN name) is asked of the drivers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(calories_triple i686-w64-mingw32)
set(calories_sysroot /usr/${calories_triple})

find_program(calories_clang clang REQUIRED)
find_program(calories_mingw_gxx ${calories_triple}-g++-posix REQUIRED)
set(CMAKE_C_COMPILER ${calories_clang})
set(CMAKE_CXX_COMPILER ${calories_clang}++)
set(CMAKE_C_COMPILER_TARGET ${calories_triple})
set(CMAKE_CXX_COMPILER_TARGET ${calories_triple})

# gcc's folder (libgcc, libstdc++, crtbegin.o): clang cannot read a version
# from a name like 12-posix, so it is given outright.
execute_process(COMMAND ${calories_mingw_gxx} -print-libgcc-file-name
                OUTPUT_VARIABLE calories_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(calories_gcc_dir "${calories_libgcc}" DIRECTORY)
if(NOT EXISTS "${calories_gcc_dir}/crtbegin.o")
  message(FATAL_ERROR "no gcc folder for ${calories_triple} found through ${calories_mingw_gxx}")
endif()

# libstdc++'s headers, in the order the mingw g++ searches them; gcc's own
# intrinsics headers stay out, clang brings its own.
execute_process(COMMAND ${calories_mingw_gxx} -E -v -x c++ /dev/null -o /dev/null
                ERROR_VARIABLE calories_gxx_search OUTPUT_QUIET)
string(REGEX REPLACE ".*#include <\\.\\.\\.> search starts here:\n(.*)\nEnd of search list.*" "\\1"
       calories_gxx_search "${calories_gxx_search}")
string(REPLACE "\n" ";" calories_gxx_search "${calories_gxx_search}")
set(calories_cxx_includes "")
foreach(dir IN LISTS calories_gxx_search)
  string(STRIP "${dir}" dir)
  if(dir MATCHES "/c\\+\\+(/|$)")
    string(APPEND calories_cxx_includes " -isystem ${dir}")
  endif()
endforeach()
if(NOT calories_cxx_includes)
  message(FATAL_ERROR "no libstdc++ headers in what ${calories_mingw_gxx} searches")
endif()

# The resource compiler that comes with clang: Debian installs it under a
# versioned name, which clang finds in its own folder. Should clang not
# know it, try the name with clang's major version.
execute_process(COMMAND ${calories_clang} -print-prog-name=llvm-windres
                OUTPUT_VARIABLE calories_windres OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${calories_windres}")
  execute_process(COMMAND ${calories_clang} -dumpversion
                  OUTPUT_VARIABLE calories_clang_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[0-9]+" calories_clang_major "${calories_clang_version}")
  find_program(calories_windres_found NAMES llvm-windres llvm-windres-${calories_clang_major} REQUIRED)
  set(calories_windres ${calories_windres_found})
endif()
set(CMAKE_RC_COMPILER ${calories_windres})
set(CMAKE_RC_FLAGS_INIT "-F pe-i386 --preprocessor-arg=--sysroot=${calories_sysroot}")

# The mingw headers and libraries from the sysroot; -B makes clang take
# gcc's crtbegin.o and crtend.o, which register the unwind tables, in place
# of mingw-w64's, which do not (a throw in a test would end in terminate).
# The GUI exes, which throw nothing, name mingw-w64's themselves.
set(CMAKE_C_FLAGS_INIT "--sysroot=${calories_sysroot}")
set(CMAKE_CXX_FLAGS_INIT "--sysroot=${calories_sysroot}${calories_cxx_includes}")
# gcc's posix driver always links winpthreads, which libstdc++ needs;
# clang's does so for -pthread.
set(calories_link_flags "-fuse-ld=lld -B${calories_gcc_dir} -L${calories_gcc_dir} -pthread")
# GNU ld writes the header's checksum; lld does so for -release, where its
# COFF linker has that option (not every version does).
execute_process(COMMAND ${calories_clang} -print-prog-name=lld-link
                OUTPUT_VARIABLE calories_lld_link OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${calories_lld_link} -help
                OUTPUT_VARIABLE calories_lld_help ERROR_QUIET)
if(calories_lld_help MATCHES "\n *[/-]release ")
  string(APPEND calories_link_flags " -Wl,-Xlink=-release")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${calories_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${calories_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${calories_link_flags}")

set(CMAKE_FIND_ROOT_PATH ${calories_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-run)
