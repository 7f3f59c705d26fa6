// Fuzz target: the BMP reader through LoadImage.
#include "kw_fuzz_image.h"

KW_IMAGE_FUZZ_TARGET("bmp")
