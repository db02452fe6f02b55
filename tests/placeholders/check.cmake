# Fails when a name is defined both as a placeholder (a weak definition in
# PENDING) and for real (a strong definition in one of LIBS): a placeholder
# left behind after its function was built.
#
#   cmake -DNM=nm -DPENDING=libvt_pending.a -DLIBS="liba.a;libb.a" -P check.cmake
cmake_minimum_required(VERSION 3.24)

function(defined_names lib kinds out)
  execute_process(COMMAND ${NM} --defined-only ${lib} OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${lib}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ [${kinds}] [^\n]+" lines "${text}")
  set(names)
  foreach(line ${lines})
    string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

defined_names(${PENDING} "VW" placeholders)
list(LENGTH placeholders count)
set(left_behind)
foreach(lib ${LIBS})
  defined_names(${lib} "TDBR" strong)
  foreach(name ${placeholders})
    if(name IN_LIST strong)
      get_filename_component(lib_name ${lib} NAME)
      list(APPEND left_behind "${name} (${lib_name})")
    endif()
  endforeach()
endforeach()
if(left_behind)
  list(JOIN left_behind "\n  " text)
  message(FATAL_ERROR "placeholders defined for real elsewhere (delete them from pending/):\n  ${text}")
endif()
message(STATUS "${count} placeholders, none defined elsewhere")
