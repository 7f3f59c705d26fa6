// Fuzz target: the Targa reader through LoadImage.
#include "kw_fuzz_image.h"

KW_IMAGE_FUZZ_TARGET("tga")
