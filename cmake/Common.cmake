# Build rules shared by every target.
#
# The game was written for a 32-bit machine: records hold code and data
# addresses in 32-bit words. Every binary that links game code is therefore
# built non-PIE, so code and static data lie below 2 GiB, and game memory
# comes from the low arena (host/arena.h).

find_package(PkgConfig REQUIRED)

# Frame pointers stay in every build: the crash report walks them.
set(VT_COMMON_FLAGS -Wall -Wextra -ffp-contract=off -fno-strict-aliasing -msse2 -mfpmath=sse -fno-omit-frame-pointer)

if(VT_SANITIZE)
  set(VT_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
if(VT_TSAN)
  set(VT_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

# Flags of every target of the project.
function(vt_target tgt)
  target_compile_options(${tgt} PRIVATE ${VT_COMMON_FLAGS} ${VT_SAN_FLAGS})
  target_link_options(${tgt} PRIVATE ${VT_SAN_FLAGS})
  if(NOT VT_TSAN)
    target_compile_options(${tgt} PRIVATE -fno-pie)
    set_target_properties(${tgt} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  else()
    set_target_properties(${tgt} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_include_directories(${tgt} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# An executable that links game code: non-PIE.
function(vt_game_target tgt)
  vt_target(${tgt})
  if(NOT VT_TSAN)
    target_link_options(${tgt} PRIVATE -no-pie)
  endif()
endfunction()

# A static library made of every source below DIR. Files named *_main.cpp
# are entry points of executables and stay out.
function(vt_library name)
  set(dirs ${ARGN})
  set(srcs)
  foreach(d ${dirs})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  vt_target(${name})
endfunction()
