# tavu_tolua_package(<target> NAME <name> PKG <main.pkg> [DEPENDS <files...>])
#
# Generates the script binding source of one package with tolua++ and adds it
# to <target>. The generator runs through cmake/TavuToluaRun.cmake, which
#  - removes the old output first, so a failed run never leaves a stale file;
#  - fails on any error the generator prints, even when it exits with 0;
#  - checks that the output is complete (it ends with the package's open
#    function);
#  - mends the generated code where the runtime's defaults are wrong for us
#    (see the script's header) and checks that every mend took.
# <main.pkg> and every file it pulls in with $pfile or $cfile belong in
# DEPENDS (with the headers whose declarations the package repeats), so a
# change to any of them regenerates the source.
function(tavu_tolua_package target)
  cmake_parse_arguments(ARG "" "NAME;PKG" "DEPENDS" ${ARGN})
  if(NOT TOLUAPP_EXECUTABLE)
    message(FATAL_ERROR "tolua++ 5.1 is needed to generate the script bindings (tools/install-deps.sh)")
  endif()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/tolua_${ARG_NAME}.cpp)
  get_filename_component(_pkg_dir ${ARG_PKG} DIRECTORY)
  set(_runner ${PROJECT_SOURCE_DIR}/cmake/TavuToluaRun.cmake)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DTOLUA=${TOLUAPP_EXECUTABLE} -DNAME=${ARG_NAME}
            -DPKG=${ARG_PKG} -DOUT=${_out} -P ${_runner}
    DEPENDS ${ARG_PKG} ${ARG_DEPENDS} ${_runner}
    WORKING_DIRECTORY ${_pkg_dir}
    COMMENT "Generating the ${ARG_NAME} script bindings"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
  # Generated code: keep the warnings that point at real faults.
  set_source_files_properties(${_out} PROPERTIES
    COMPILE_OPTIONS "-Wno-unused-parameter;-Wno-unused-label;-Wno-unused-function;-Wno-cast-function-type")
endfunction()
