# tavu_folder_library(<target> <dir> [LINK <libs...>] [EXCLUDE <files...>]
#                     [SUBDIRS <names...>])
# Builds every .cpp of <dir> and of the named sub-folders (not recursing
# further) into a static library. A folder without sources yet becomes an
# interface library so that dependants link.
function(tavu_folder_library target dir)
  cmake_parse_arguments(ARG "" "" "LINK;EXCLUDE;SUBDIRS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  foreach(_sub ${ARG_SUBDIRS})
    file(GLOB _subsrcs CONFIGURE_DEPENDS "${dir}/${_sub}/*.cpp" "${dir}/${_sub}/*.c")
    list(APPEND _srcs ${_subsrcs})
  endforeach()
  foreach(_x ${ARG_EXCLUDE})
    list(REMOVE_ITEM _srcs "${dir}/${_x}")
  endforeach()
  if(_srcs)
    add_library(${target} STATIC ${_srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(ARG_LINK)
      target_link_libraries(${target} PUBLIC ${ARG_LINK})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_LINK)
      target_link_libraries(${target} INTERFACE ${ARG_LINK})
    endif()
  endif()
endfunction()

# tavu_test_folder(<name> <dir> LABELS <labels...> LINK <libs...>)
# One GoogleTest program for all tests of a folder.
function(tavu_test_folder name dir)
  cmake_parse_arguments(ARG "" "" "LABELS;LINK" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TAVU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVU_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABELS}"
    DISCOVERY_TIMEOUT 60)
  # The whole program in one process as well: every test leaves the
  # process-wide state as it found it (ctest -L whole runs only these).
  add_test(NAME ${name}.whole COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name}.whole PROPERTIES LABELS "${ARG_LABELS};whole" TIMEOUT 1200)
endfunction()
