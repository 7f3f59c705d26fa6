// The GDK lock of the process.
//
// GTK+ 2's own lock cannot be taken with a time-out. KW_InstallGdkLock makes
// the process-wide recursive lock of kw_locker.h the lock behind
// gdk_threads_enter and gdk_threads_leave, so that GTK takes it while it
// dispatches events and our own code can take the same lock with a time-out
// off the main thread (KW_Wnd::Lock). It must run before gdk_threads_init.
#ifndef TAVU_UI_KW_GDKLOCK_H
#define TAVU_UI_KW_GDKLOCK_H

// Installs the lock functions once; later calls do nothing.
void KW_InstallGdkLock();

// Takes the GDK lock: below 0 waits, 0 tries once, above 0 keeps trying
// until ms milliseconds have passed. True when taken; each take needs one
// KW_GdkUnlock.
bool KW_GdkLock(int ms);
void KW_GdkUnlock();

#endif
