# The tolua++ build rule (cmake/TavuToluaRun.cmake): a generator error fails
# the rule even though tolua++ exits with 0, a failed run leaves no output
# (not even the one of an earlier run), and a good run mends the code.
# Called with TOLUA, RUNNER and WORK.
cmake_policy(VERSION 3.18)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(_include "$#include \"scripting/scriptbinding.h\"\n")
file(WRITE ${WORK}/good.pkg "${_include}class Thing {\n  Thing();\n  ~Thing();\n  void Copy(const Thing& other);\n  int count;\n};\n")
file(WRITE ${WORK}/syntax.pkg "${_include}class Thing {\n  int Count(int x;\n};\n")
file(WRITE ${WORK}/missing.pkg "${_include}$pfile \"no_such_file.pkg\"\n")
file(WRITE ${WORK}/noinclude.pkg "class Thing {\n  int count;\n};\n")

function(run_rule pkg out_rc)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DTOLUA=${TOLUA} -DNAME=T -DPKG=${WORK}/${pkg} -DOUT=${WORK}/out.cpp -P ${RUNNER}
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  set(${out_rc} ${_rc} PARENT_SCOPE)
endfunction()

foreach(_bad syntax.pkg missing.pkg noinclude.pkg)
  file(WRITE ${WORK}/out.cpp "stale output of an earlier run\n")
  run_rule(${_bad} _rc)
  if(_rc EQUAL 0)
    message(FATAL_ERROR "${_bad}: the rule succeeded")
  endif()
  if(EXISTS ${WORK}/out.cpp)
    message(FATAL_ERROR "${_bad}: a stale output was kept")
  endif()
endforeach()

run_rule(good.pkg _rc)
if(NOT _rc EQUAL 0 OR NOT EXISTS ${WORK}/out.cpp)
  message(FATAL_ERROR "good.pkg: the rule failed (${_rc})")
endif()
file(READ ${WORK}/out.cpp _code)
foreach(_want "KW_ScriptForgetObject(tolua_S,1);\n  Mtolua_delete(self);" "!KW_ScriptIsValue(tolua_S,2,\"Thing\",&tolua_err)"
              "KW_ScriptIntArg(tolua_S,2,0)" "KW_ScriptError(tolua_S,\"#ferror in function 'Copy'.\",&tolua_err)")
  string(FIND "${_code}" "${_want}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "good.pkg: the output lacks ${_want}")
  endif()
endforeach()
foreach(_unwanted "\"const " "tolua_error(" "tolua_isvaluenil")
  string(FIND "${_code}" "${_unwanted}" _at)
  if(NOT _at EQUAL -1)
    message(FATAL_ERROR "good.pkg: the output still has ${_unwanted}")
  endif()
endforeach()
