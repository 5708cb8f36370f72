# Precompiled headers: the Qt and standard headers nearly every file parses
# again are compiled once and reused by every target, gtest's added for the
# tests. GCC takes a precompiled header only where the position-independence
# mode matches and no macro the headers test is defined otherwise; Qt Core
# gives every target that links it -fPIC, and the carriers below compile with
# Qt Core's own definitions, so the targets' further ones (QT_WIDGETS_LIB,
# ZIRE_*) are extra macros the headers never test. A header GCC does not take
# fails the build under -Werror (-Winvalid-pch), which keeps that in view.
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
    if(type STREQUAL "EXECUTABLE" AND TARGET zire_pch_test AND "GTest::gtest" IN_LIST links)
      set(carrier zire_pch_test)
    elseif(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
      set(carrier zire_pch_library)
    else()
      continue()  # the preloaded test module is plain C++ without Qt
    endif()
    # The header's own include paths (core-only targets lack the widgets').
    target_include_directories(${target} PRIVATE ${zire_pch_includes})
    target_precompile_headers(${target} REUSE_FROM ${carrier})
  endforeach()
endfunction()
