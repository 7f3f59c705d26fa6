// Fuzz target: the GIF reader through LoadImage.
#include "kw_fuzz_image.h"

KW_IMAGE_FUZZ_TARGET("gif")
