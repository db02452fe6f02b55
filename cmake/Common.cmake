# Build rules shared by every target.
#
# The game was written for a 32-bit machine: records hold code and data
# addresses in 32-bit words. Every binary that links game code is therefore
# built non-PIE, so code and static data lie below 2 GiB, and game memory
# comes from the low arena (host/arena.h).

find_package(PkgConfig REQUIRED)

# Frame pointers stay in every build: the crash report walks them.
set(VT_COMMON_FLAGS -Wall -Wextra -ffp-contract=off -fno-strict-aliasing -msse2 -mfpmath=sse -fno-omit-frame-pointer)
if(VT_WERROR)
  list(APPEND VT_COMMON_FLAGS -Werror)
endif()

if(VT_SANITIZE)
  set(VT_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
if(VT_TSAN)
  set(VT_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

# Flags of every target of the project. Libraries see only their own headers
# and those of the libraries they link (vt_library below); executables, test
# and benchmark binaries sit above everything and see the whole tree.
function(vt_target tgt)
  target_compile_options(${tgt} PRIVATE ${VT_COMMON_FLAGS} ${VT_SAN_FLAGS})
  target_link_options(${tgt} PRIVATE ${VT_SAN_FLAGS})
  if(NOT VT_TSAN)
    target_compile_options(${tgt} PRIVATE -fno-pie)
    set_target_properties(${tgt} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  else()
    set_target_properties(${tgt} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
endfunction()

# An executable that links game code: non-PIE, the whole tree on its include path.
function(vt_game_target tgt)
  vt_target(${tgt})
  target_include_directories(${tgt} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT VT_TSAN)
    target_link_options(${tgt} PRIVATE -no-pie)
  endif()
endfunction()

# Where each library's headers are staged for the libraries that link it.
set(VT_HEADER_ROOT ${CMAKE_BINARY_DIR}/include)

# vt_library(name [TREE dir...] [FLAT dir...] [DEPS lib...] [ALSO header...] [LINK lib...])
#
# A static library of the sources below each TREE folder (recursively) and in
# each FLAT folder (that folder only). Files named *_main.cpp are entry points
# of executables and stay out.
#
# ALSO names single headers of a library beside this one that this library may
# include (a named exception to the rule below, say where it is used); LINK
# names the libraries those headers' code lives in, linked without their
# include paths.
#
# Layers point down only, and the build holds them to it: the library's
# headers are staged (as links, at their paths from the repository root) in a
# folder of its own, and a library's include path is that folder plus the
# folders of the libraries it links (DEPS, public, so they pass on upward).
# An include of a header from a library above, or from one not linked,
# does not compile.
function(vt_library name)
  cmake_parse_arguments(A "" "" "TREE;FLAT;DEPS;ALSO;LINK" ${ARGN})
  set(srcs)
  set(hdrs)
  foreach(d ${A_TREE})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    file(GLOB_RECURSE h CONFIGURE_DEPENDS ${d}/*.h)
    list(APPEND srcs ${s})
    list(APPEND hdrs ${h})
  endforeach()
  foreach(d ${A_FLAT})
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    file(GLOB h CONFIGURE_DEPENDS ${d}/*.h)
    list(APPEND srcs ${s})
    list(APPEND hdrs ${h})
  endforeach()
  list(APPEND hdrs ${A_ALSO})
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  set(stage ${VT_HEADER_ROOT}/${name})
  file(REMOVE_RECURSE ${stage})
  foreach(h ${hdrs})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${h})
    get_filename_component(dir ${stage}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${h} ${stage}/${rel} SYMBOLIC)
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${stage})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  foreach(l ${A_LINK})
    target_link_libraries(${name} PUBLIC $<LINK_ONLY:${l}>)
  endforeach()
  vt_target(${name})
endfunction()
