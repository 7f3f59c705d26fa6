// The KW script package: the class library's value types (points,
// rectangles, vectors, the matrix and the two colour types), the axis
// constants and the number helpers, registered in the global table KW.
//
// The bindings are generated from kwpackage.pkg by tolua++ (see
// scripting/scriptbinding.h for the conventions they follow).
#ifndef TAVU_SCRIPTING_KWPACKAGE_H
#define TAVU_SCRIPTING_KWPACKAGE_H

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"

struct lua_State;

// Axis numbers beyond X_AXIS, Y_AXIS and Z_AXIS (foundation/kw_geometry.h);
// Rotate treats each of them as no axis.
enum {
    NEGX_AXIS = 3,
    NEGY_AXIS = 4,
    NEGZ_AXIS = 5,
    FREE_AXIS = 6
};

// Creates the table KW and registers the package in it; returns 1.
int OpenKWPackage(lua_State* L);

// The script function KW.Round: the nearest integer, halves away from zero,
// of x taken at single precision and rounded in double precision (so
// 0.49999997 gives 0, while 0.49999999 is 0.5 at single precision and gives 1).
int KW_ScriptRound(float x);

#endif
