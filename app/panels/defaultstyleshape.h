// The style palette's shape for new shapes lives with the document model
// (lib_tavu/defaultstyleshape.h), where the script interface and the
// preview widgets read it too; the palette and the shell include it here.
#ifndef TAVU_APP_PANELS_DEFAULTSTYLESHAPE_H
#define TAVU_APP_PANELS_DEFAULTSTYLESHAPE_H

#include "lib_tavu/defaultstyleshape.h"

#endif
