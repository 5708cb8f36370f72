# Precompiled headers: the Qt and standard headers nearly every file parses
# again are compiled once per kind of target and reused by all of that kind.
# GCC takes a precompiled header only where the position-independence mode
# matches (-fPIC for the libraries, -fPIE for the programs) and the macros
# it saw are defined alike, so the three carriers below compile with Qt
# Core's own definitions and nothing else; the other modules lend only
# their include paths, which every reusing target gets too, so a header that
# is not taken falls back to the plain headers and still compiles.
set(ZIRE_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
set(zire_pch_includes
  $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Sql,INTERFACE_INCLUDE_DIRECTORIES>)

function(zire_pch_carrier name kind source header)
  if(kind STREQUAL "library")
    add_library(${name} STATIC ${ZIRE_PCH_DIR}/${source})
  else()
    add_executable(${name} ${ZIRE_PCH_DIR}/${source})
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Core)
  target_include_directories(${name} PRIVATE ${zire_pch_includes})
  target_precompile_headers(${name} PRIVATE ${ZIRE_PCH_DIR}/${header})
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON AUTOMOC OFF)
endfunction()

# Every C++ target below a directory, the carriers themselves left out.
function(zire_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zire_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zire_precompile_headers)
  zire_pch_carrier(zire_pch_library library library.cpp zire_pch.h)
  zire_pch_carrier(zire_pch_program program program.cpp zire_pch.h)
  if(TARGET GTest::gtest)
    zire_pch_carrier(zire_pch_test program program.cpp zire_test_pch.h)
    target_link_libraries(zire_pch_test PRIVATE GTest::gtest)
  endif()
  zire_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^zire_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
      set(carrier zire_pch_library)
    elseif(type STREQUAL "EXECUTABLE" AND TARGET zire_pch_test AND "GTest::gtest" IN_LIST links)
      set(carrier zire_pch_test)
    elseif(type STREQUAL "EXECUTABLE")
      set(carrier zire_pch_program)
    else()
      continue()  # the preloaded test module is plain C++ without Qt
    endif()
    target_include_directories(${target} PRIVATE ${zire_pch_includes})
    target_precompile_headers(${target} REUSE_FROM ${carrier})
  endforeach()
endfunction()
