# Fails when the exe's link took anything from the C++ runtime: members of
# libstdc++/libsupc++, the unwinder (libgcc_eh) or winpthreads, or symbols of
# exception handling, unwinding or threads defined in the image. The mingw C
# start-up, msvcrt and libgcc's arithmetic helpers are allowed.
#   cmake -DMAP=DailyCalories.map -P no_runtime.cmake
if(NOT EXISTS "${MAP}")
  message(FATAL_ERROR "no link map at ${MAP}")
endif()
file(STRINGS "${MAP}" lines)
set(section "")
set(faults "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Archive member included")
    set(section archives)
  elseif(line MATCHES "^(Discarded input sections|Memory Configuration)")
    set(section other)
  elseif(line MATCHES "^Linker script and memory map")
    set(section symbols)
  elseif(section STREQUAL "archives"
         AND line MATCHES "/(libstdc\\+\\+|libsupc\\+\\+|libgcc_eh|libwinpthread|libpthread)\\.a\\(([^)]*)\\)")
    string(APPEND faults "  archive member ${CMAKE_MATCH_1}.a(${CMAKE_MATCH_2})\n")
  elseif(section STREQUAL "symbols"
         AND line MATCHES "^ +0x[0-9a-f]+ +(_*(cxa_[A-Za-z_]+|gxx_personality[A-Za-z0-9_]*|Unwind_[A-Za-z_]+|pthread_[A-Za-z_]+))$")
    string(APPEND faults "  symbol ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT section STREQUAL "symbols" AND NOT section STREQUAL "other")
  message(FATAL_ERROR "${MAP} does not look like a GNU ld link map")
endif()
if(faults)
  message(FATAL_ERROR "the exe carries C++ runtime code:\n${faults}")
endif()
message(STATUS "no C++ runtime, unwinder or thread library in the link")
