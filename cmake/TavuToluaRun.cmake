# Runs tolua++ for one package and mends its output (called by
# tavu_tolua_package, cmake/TavuTolua.cmake, with TOLUA, NAME, PKG and OUT).
#
# The mends, each checked afterwards:
#  1. Type names in checks and pushes lose their "const " prefix: an object
#     is accepted where the const form is asked for anyway, and error texts
#     name the plain class ("'KW_Vector2' expected").
#  2. An object taken by value or reference (an argument or an assigned
#     member) is checked with KW_ScriptIsValue, which refuses nil, a missing
#     argument and a deleted object with the class name as the type asked
#     for, instead of dereferencing no object.
#  3. Numbers for integer parameters and members go through KW_ScriptIntArg
#     (truncation toward zero, saturating; NaN gives 0) and, for bytes,
#     KW_ScriptByteArg (the low 8 bits of that integer), never a C cast of an
#     out-of-range double.
#  4. Every generated "delete" first calls KW_ScriptForgetObject: the object
#     leaves the table of script-owned objects (so its collector does not
#     destroy it a second time), its address leaves the identity table (so a
#     new object at the same address gets a fresh script value), and the
#     script value forgets the address (so a later use raises the nil-self
#     error instead of touching freed memory).
#  5. Every object is read through KW_ScriptToObject (not tolua_tousertype)
#     and pushed through KW_ScriptPushReference (references) or
#     KW_ScriptPushCopy (new script-owned copies): inside a layer script a
#     part handed out by a container carries a stamp of the container's
#     parts generation, and a part whose container has freed, reloaded or
#     moved parts since forgets its object before any binding reads it.
#  6. Errors are raised by KW_ScriptError (the runtime's texts without a
#     position prefix) instead of tolua_error.
# The helpers live in scripting/scriptbinding.h, which every package includes.

cmake_policy(VERSION 3.18)

foreach(_v TOLUA NAME PKG OUT)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "TavuToluaRun.cmake: ${_v} is not set")
  endif()
endforeach()

# Never keep an output of an earlier run.
file(REMOVE ${OUT})
set(_raw ${OUT}.raw)
set(_tmp ${OUT}.tmp)
file(REMOVE ${_raw} ${_tmp})

execute_process(
  COMMAND ${TOLUA} -n ${NAME} -o ${_raw} ${PKG}
  RESULT_VARIABLE _rc
  OUTPUT_VARIABLE _stdout
  ERROR_VARIABLE _stderr)
set(_said "${_stdout}${_stderr}")

function(_tolua_fail why)
  file(REMOVE ${_raw} ${_tmp} ${OUT})
  message(FATAL_ERROR "tolua++ failed on ${PKG}: ${why}\n${_said}")
endfunction()

if(NOT _rc EQUAL 0)
  _tolua_fail("exit status ${_rc}")
endif()
# tolua++ reports parse errors and missing files on its output streams and
# still exits with 0.
string(TOLOWER "${_said}" _said_lower)
if(_said_lower MATCHES "error|traceback|no such file")
  _tolua_fail("the generator reported an error")
endif()
if(NOT _said STREQUAL "")
  message(WARNING "tolua++ on ${PKG}:\n${_said}")
endif()
if(NOT EXISTS ${_raw})
  _tolua_fail("no output was written")
endif()

file(READ ${_raw} _code)
if(NOT _code MATCHES "TOLUA_API int tolua_${NAME}_open \\(lua_State\\* tolua_S\\)\n{"
   OR NOT _code MATCHES "TOLUA_API int luaopen_${NAME} \\(lua_State\\* tolua_S\\)")
  _tolua_fail("the output is incomplete (no open function)")
endif()

# 1. No "const " forms in checks and pushes.
string(REPLACE "\"const " "\"" _code "${_code}")

# 2. Objects by value or reference: nil and deleted objects are refused.
string(REGEX REPLACE
  "\\(tolua_isvaluenil\\(tolua_S,([0-9-]+),&tolua_err\\) \\|\\| !tolua_isusertype\\(tolua_S,([0-9-]+),\"([^\"]+)\",0,&tolua_err\\)\\)"
  "!KW_ScriptIsValue(tolua_S,\\1,\"\\3\",&tolua_err)" _code "${_code}")

# 3. Integer conversions.
string(REGEX REPLACE "\\(\\((int|long|short|unsigned int|unsigned long|unsigned short)\\)  tolua_tonumber\\("
  "((\\1) KW_ScriptIntArg(" _code "${_code}")
string(REGEX REPLACE "\\(\\(unsigned char\\)  tolua_tonumber\\(" "((unsigned char) KW_ScriptByteArg(" _code "${_code}")
# The calls above replaced "tolua_tonumber(...)" by "KW_Script...Arg(...)",
# the same argument list; nothing else changes.

# 4. delete forgets the object before destroying it.
set(_delete_old "if (!self) tolua_error(tolua_S,\"invalid 'self' in function 'delete'\", NULL);\n#endif\n  Mtolua_delete(self);")
set(_delete_new "if (!self) tolua_error(tolua_S,\"invalid 'self' in function 'delete'\", NULL);\n#endif\n  KW_ScriptForgetObject(tolua_S,1);\n  Mtolua_delete(self);")
string(REPLACE "${_delete_old}" "${_delete_new}" _code "${_code}")

# 5. Reads and pushes of objects.
string(REPLACE "tolua_tousertype(tolua_S," "KW_ScriptToObject(tolua_S," _code "${_code}")
string(REPLACE "tolua_pushusertype(tolua_S,(void*)" "KW_ScriptPushReference(tolua_S,(void*)" _code "${_code}")
string(REPLACE "tolua_pushusertype(tolua_S,tolua_obj," "KW_ScriptPushCopy(tolua_S,tolua_obj," _code "${_code}")

# 6. Errors without a position prefix.
string(REPLACE "tolua_error(tolua_S," "KW_ScriptError(tolua_S," _code "${_code}")

# Checks: every mend took.
if(_code MATCHES "tolua_error\\(")
  _tolua_fail("an unmended error call is left")
endif()
if(_code MATCHES "\"const ")
  _tolua_fail("a \"const \" type name is left")
endif()
if(_code MATCHES "tolua_tousertype\\(|tolua_pushusertype\\(")
  _tolua_fail("an unmended object read or push is left")
endif()
if(_code MATCHES "tolua_isvaluenil")
  _tolua_fail("an unmended by-value object check is left")
endif()
if(_code MATCHES "\\(\\([a-z_0-9 ]+\\)  tolua_tonumber\\(")
  string(REGEX MATCHALL "\\(\\([a-z_0-9 ]+\\)  tolua_tonumber\\(" _casts "${_code}")
  foreach(_c ${_casts})
    if(NOT _c MATCHES "^\\(\\((float|double|lua_Number)\\)")
      _tolua_fail("an unmended number conversion is left: ${_c}")
    endif()
  endforeach()
endif()
string(REGEX MATCHALL "in function 'delete'\", NULL" _deletes "${_code}")
string(REGEX MATCHALL "KW_ScriptForgetObject\\(tolua_S,1\\)" _forgets "${_code}")
list(LENGTH _deletes _n_deletes)
list(LENGTH _forgets _n_forgets)
if(NOT _n_deletes EQUAL _n_forgets)
  _tolua_fail("${_n_deletes} delete functions but ${_n_forgets} mended")
endif()
if(NOT _code MATCHES "#include \"scripting/scriptbinding.h\"")
  _tolua_fail("the package does not include scripting/scriptbinding.h")
endif()

# Drop the generator's time stamp so that an unchanged package gives an
# unchanged source (ccache).
string(REGEX REPLACE "Generated automatically by ([^ ]+) on [^\n]*\\." "Generated automatically by \\1." _code "${_code}")

file(WRITE ${_tmp} "${_code}")
file(REMOVE ${_raw})
file(RENAME ${_tmp} ${OUT})
