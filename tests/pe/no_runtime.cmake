# Fails when the exe's link took anything from the C++ runtime: members of
# libstdc++/libsupc++, the unwinder (libgcc_eh) or winpthreads, or symbols of
# exception handling, unwinding (gcc's crtbegin.o registering the unwind
# tables among them) or threads defined in the image. The mingw C start-up,
# msvcrt and libgcc's arithmetic helpers are allowed.
# It reads GNU ld's link map, or the link.exe-format map that lld writes for
# -Xlink=-map: (lld's own map names the member but not its archive).
#   cmake -DMAP=DailyCalories.map -P no_runtime.cmake
if(NOT EXISTS "${MAP}")
  message(FATAL_ERROR "no link map at ${MAP}")
endif()
set(runtime_archive "libstdc\\+\\+|libsupc\\+\\+|libgcc_eh|libwinpthread|libpthread")
set(runtime_symbol "(_*(cxa_[A-Za-z_]+|gxx_personality[A-Za-z0-9_]*|Unwind_[A-Za-z_]+|pthread_[A-Za-z_]+|(gcc_)?(de)?register_frame[A-Za-z_]*))")
file(STRINGS "${MAP}" lines)
set(section "")
set(faults "")
set(format "")
foreach(line IN LISTS lines)
  # GNU ld
  if(line MATCHES "^Archive member included")
    set(section archives)
  elseif(line MATCHES "^(Discarded input sections|Memory Configuration)")
    set(section other)
  elseif(line MATCHES "^Linker script and memory map")
    set(section symbols)
    set(format "GNU ld")
  elseif(section STREQUAL "archives"
         AND line MATCHES "/(${runtime_archive})\\.a\\(([^)]*)\\)")
    list(APPEND faults "archive member ${CMAKE_MATCH_1}.a(${CMAKE_MATCH_2})")
  elseif(section STREQUAL "symbols"
         AND line MATCHES "^ +0x[0-9a-f]+ +${runtime_symbol}$")
    list(APPEND faults "symbol ${CMAKE_MATCH_1}")
  # link.exe format: "section:offset name address [f] [i] archive:member"
  elseif(line MATCHES "^ +Address +Publics by Value +Rva\\+Base +Lib:Object$")
    set(section publics)
  elseif(section STREQUAL "publics"
         AND line MATCHES "^ [0-9a-f]+:[0-9a-f]+ +([^ ]+) +[0-9a-f]+ +(f +)?(i +)?([^ ]+)$")
    set(symbol "${CMAKE_MATCH_1}")
    set(object "${CMAKE_MATCH_4}")
    set(format "link.exe")
    if(object MATCHES "^(${runtime_archive}):(.*)$")
      list(APPEND faults "archive member ${CMAKE_MATCH_1}.a(${CMAKE_MATCH_2})")
    endif()
    if(symbol MATCHES "^${runtime_symbol}$")
      list(APPEND faults "symbol ${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
if(NOT format)
  message(FATAL_ERROR "${MAP} is neither a GNU ld link map nor a link.exe-format one with symbols")
endif()
if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "the exe carries C++ runtime code:\n  ${faults}\n")
endif()
message(STATUS "${format} map: no C++ runtime, unwinder or thread library in the link")
