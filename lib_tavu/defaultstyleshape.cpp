/*
 * Defines the shared default style shape pointer, initially null.
 */
#include "lib_tavu/defaultstyleshape.h"

T_Shape* DefaultStyleShape = nullptr;
