# Nothing of a review reaches the serial port: no object of the review core, nor of the review's
# windows (Review*, Curves*, RunReport*), refers to the port, the main window or a program's
# session, and none of their sources includes them.
#   cmake -DNM=nm -DREVIEW=librotavolt_review.a -DWINDOWS=librotavolt_windows.a -DSOURCE=<top> -P ReviewReachesNoPort.cmake
set(forbidden "TComPort|QSerialPort|FormMain|TProgramSession|TProgramRunner")

function(check_archive archive member_pattern)
  execute_process(COMMAND ${NM} -A -u -C ${archive} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} could not read ${archive}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  set(seen 0)
  foreach(line IN LISTS lines)
    # "archive:member.o:                 U symbol"
    if(NOT line MATCHES "^[^:]*:(${member_pattern})[^:]*\\.o:")
      continue()
    endif()
    set(seen 1)
    if(line MATCHES "${forbidden}")
      message(FATAL_ERROR "a review's object reaches the port or the main window: ${line}")
    endif()
  endforeach()
  if(NOT seen)
    message(FATAL_ERROR "no object of ${archive} matched ${member_pattern}: the check checked nothing")
  endif()
endfunction()

check_archive(${REVIEW} "[A-Za-z]")
check_archive(${WINDOWS} "Review|Curves|RunReport")

file(GLOB sources ${SOURCE}/review/*.h ${SOURCE}/review/*.cpp ${SOURCE}/windows/Review*.h ${SOURCE}/windows/Review*.cpp
     ${SOURCE}/windows/Curves*.h ${SOURCE}/windows/Curves*.cpp ${SOURCE}/windows/RunReport*.h
     ${SOURCE}/windows/RunReport*.cpp)
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^#include")
  foreach(line IN LISTS includes)
    if(line MATCHES "serial/|FormMain|ProgramSession|ProgramRunner|ApplyConfig|LineSettings")
      message(FATAL_ERROR "${source} includes what reaches the port: ${line}")
    endif()
  endforeach()
endforeach()
