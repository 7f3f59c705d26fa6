// Result codes: calls that can fail return an int, 0 for success or one of
// these small negative numbers (nothing throws). The numbers are part of the
// interfaces - callers, tests and scripts compare them - so each keeps its
// value and its meaning everywhere. Calls with a failure of their own (the
// Lua host's -4, -5 and -10, say) document it where they are declared.
#ifndef TAVU_FOUNDATION_KW_RESULT_H
#define TAVU_FOUNDATION_KW_RESULT_H

enum : int {
    KW_OK = 0,
    KW_FAILED = -1,       // failed, for no more specific reason
    KW_BAD_ARGUMENT = -3, // a null, empty or out-of-range argument (no path, no pixels, a rectangle outside)
    KW_NO_IMAGE = -4,     // nothing to work on: no target or no pixels attached
    KW_CANNOT_OPEN = -6,  // the file cannot be opened or read
    KW_WRITE_FAILED = -7, // the file cannot be written
    KW_NO_CODEC = -8      // no reader or writer for the format
};

#endif
