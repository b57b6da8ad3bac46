# Nothing received from a broker may reach the serial port: fails when the mqtt library's code
# calls anything the serial library defines, or Qt's serial port, or when a file of mqtt/
# includes a header of serial/. Run by ctest:
#   cmake -DMQTT=librotavolt_mqtt.a -DSERIAL=librotavolt_serial.a -DSOURCES=<mqtt folder> -P MqttReachesNoPort.cmake
cmake_minimum_required(VERSION 3.22)
foreach(library MQTT SERIAL)
  execute_process(COMMAND nm --format=posix --no-sort ${${library}}
                  OUTPUT_VARIABLE symbols_${library} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm cannot read ${${library}}")
  endif()
endforeach()

# posix format: "NAME TYPE [VALUE SIZE]"; U is a symbol the object calls and does not define
string(REGEX MATCHALL "[^\n ]+ U" called "${symbols_MQTT}")
string(REGEX MATCHALL "[^\n ]+ [TtWVD] " defined "${symbols_SERIAL}")
string(REGEX REPLACE " [TtWVD] " "" defined "${defined}")
list(REMOVE_DUPLICATES defined)
set(reached "")
foreach(symbol IN LISTS called)
  string(REGEX REPLACE " U$" "" symbol "${symbol}")
  if(symbol IN_LIST defined OR symbol MATCHES "QSerialPort")
    list(APPEND reached ${symbol})
  endif()
endforeach()
if(reached)
  message(FATAL_ERROR "rotavolt_mqtt calls into the serial port: ${reached}")
endif()

file(GLOB files ${SOURCES}/*.h ${SOURCES}/*.cpp)
foreach(file IN LISTS files)
  file(STRINGS ${file} includes REGEX "#include [\"<]serial/")
  if(includes)
    message(FATAL_ERROR "${file} includes the serial port: ${includes}")
  endif()
endforeach()
list(LENGTH called count)
message(STATUS "rotavolt_mqtt calls ${count} outside symbols, none of the serial port")
