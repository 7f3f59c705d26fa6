// Fuzz target: the JPEG reader through LoadImage.
#include "kw_fuzz_image.h"

KW_IMAGE_FUZZ_TARGET("jpg")
