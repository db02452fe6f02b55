# The layers hold: a source of a library compiles against a header of its own
# layer or below, and fails on one of a library above it or beside it.
#
#   cmake -DCXX=c++ -DINCLUDES="dir;dir" -DOWN=game/runtime/heap.h -DUP=game/render/camera.h -P check.cmake
cmake_minimum_required(VERSION 3.24)

set(flags)
foreach(d ${INCLUDES})
  list(APPEND flags -I${d})
endforeach()
function(try_include header out_rc out_text)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/layer_probe.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${CMAKE_CURRENT_BINARY_DIR}/layer_probe.cpp
                  RESULT_VARIABLE rc ERROR_VARIABLE text OUTPUT_QUIET)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

try_include(${OWN} rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a header of the library's own layer does not compile:\n${text}")
endif()
try_include(${UP} rc text)
if(rc EQUAL 0 OR NOT text MATCHES "No such file")
  message(FATAL_ERROR "an include of a header from a library out of reach compiled:\n${text}")
endif()
message(STATUS "${OWN} compiles; ${UP} is out of reach")
