/*
 * Defines the shared style shape pointer, null until something assigns it.
 */
#include "app/panels/defaultstyleshape.h"

T_Shape* DefaultStyleShape = nullptr;
