# Nothing a watcher receives reaches a port: no object of the watcher's windows (Watch*, Fleet*)
# refers to the serial port, the main window, a bench session or a publisher, and none of their
# sources includes the serial port, the session or a program's runner.
#   cmake -DNM=nm -DWINDOWS=librotavolt_windows.a -DSOURCE=<top> -P WatchReachesNoPort.cmake
cmake_minimum_required(VERSION 3.22)
set(forbidden "TComPort|QSerialPort|TFormMain|TBenchSession|TSessionPublisher|TBenchPublisher|TProgramSession|TProgramRunner")

execute_process(COMMAND ${NM} -A -u -C ${WINDOWS} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${WINDOWS}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(seen "")
foreach(line IN LISTS lines)
  # "archive:member.o:                 U symbol"
  if(NOT line MATCHES "^[^:]*:((Watch|Fleet)[A-Za-z]*)\\.cpp\\.o:")
    continue()
  endif()
  list(APPEND seen ${CMAKE_MATCH_1})
  if(line MATCHES "${forbidden}")
    message(FATAL_ERROR "a watcher's object reaches the port, the main window or the session: ${line}")
  endif()
endforeach()
foreach(unit WatchWindow FleetWindow WatchRecording WatchCommands)
  if(NOT unit IN_LIST seen)
    message(FATAL_ERROR "no object ${unit} in ${WINDOWS}: the check checked nothing")
  endif()
endforeach()

file(GLOB sources ${SOURCE}/windows/Watch*.h ${SOURCE}/windows/Watch*.cpp ${SOURCE}/windows/Fleet*.h
     ${SOURCE}/windows/Fleet*.cpp)
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^#include")
  foreach(line IN LISTS includes)
    if(line MATCHES "serial/|session/|sharing/|ProgramSession|ProgramRunner|ApplyConfig|LineSettings|BenchPublisher")
      message(FATAL_ERROR "${source} includes what reaches the port: ${line}")
    endif()
  endforeach()
endforeach()
