// The text of the calling thread's last SWF writer failure: a constructor
// that returned null (a bitmap or sound file that cannot be used), a
// movie clip or movie that refused an addition, a save that failed.
// Empty when nothing has failed on this thread yet.
#ifndef TAVU_SWF_SWF_ERROR_H
#define TAVU_SWF_SWF_ERROR_H

const char* SWF_LastError();

#endif // TAVU_SWF_SWF_ERROR_H
