// KW_FileReplacement: writes a file so that it replaces an older one whole or
// not at all. Every writer that names a path (documents, settings files,
// movies, image and layered image files, the render job's numbered files)
// saves through it.
//
// The target is the file a symbolic link at the given name leads to (links
// to links followed too): that file is replaced and the link stays. A
// target that exists and may not be written by this process is refused
// (step kRefused, with the system's reason), as is a path that would follow
// too many links. A device or pipe is written in place, never replaced.
//
// Otherwise Begin creates a new temporary file in the target's folder: a
// hidden ".tavusave-" name with 16 random hexadecimal digits, created
// exclusively, readable and writable by the owner alone, and never through
// a symbolic link (a name that is taken, by a file or a link, is passed over
// for another), so no one can foresee the name or place anything under it
// beforehand. The caller writes the new content through Write or by its own
// means on Descriptor (never by reopening TemporaryPath, which only names
// the file). Complete gives the file the owner and group of the file it
// replaces where this process may set them, then its permissions (the group
// permissions dropped when the group could not be kept, so the new file is
// never open to more people than the old one); a new file gets the usual
// permissions less the process's umask. It then pushes the content to the
// disk (fsync) and closes it; Commit completes it when the caller has not,
// renames it over the target and syncs the folder so that the rename lasts
// across a crash. Complete may run on another thread than Commit.
//
// The target stays as it was until the rename: on any failure, and when the
// replacement is destroyed without a successful Commit, the temporary file is
// removed. Failures keep the step that failed and its errno for the caller's
// own result codes and messages. One thread at a time uses a replacement.
//
// The temporary files of all live replacements are known to the process:
// KW_RemoveTemporaryFiles removes them (a program stopped by a signal, see
// KW_StopSignalCleanup).
#ifndef TAVU_FOUNDATION_KW_FILEREPLACE_H
#define TAVU_FOUNDATION_KW_FILEREPLACE_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

class KW_FileReplacement {
public:
    // The step that failed first.
    enum Step {
        kNoFailure = 0,
        kRefused, // the target may not be written, or its links lead too far
        kCreate,  // the temporary file (or the device) could not be opened
        kWrite,   // writing, flushing or closing it failed
        kRename,  // it could not take the target's place
    };

    explicit KW_FileReplacement(const char* target);
    ~KW_FileReplacement(); // removes the temporary file unless committed

    KW_FileReplacement(const KW_FileReplacement&) = delete;
    KW_FileReplacement& operator=(const KW_FileReplacement&) = delete;

    // Creates the temporary file; false (step kCreate) when it cannot.
    bool Begin();
    // Writes all n bytes at the end of the temporary file; false (step kWrite)
    // when not all could be written.
    bool Write(const void* data, size_t n);
    // Marks the content as failed (step kWrite, with err) when the caller
    // wrote it by its own means and that failed; Commit then does nothing.
    void Fail(int err);
    // Permissions, fsync, close; false (step kWrite) when the content may not
    // have reached the disk. Writing is over afterwards.
    bool Complete();
    // Complete (unless done), rename, folder sync; true when the target now
    // holds the new content. A caller that replaces many files in one folder
    // may leave the folder sync out and call KW_SyncFolderOf once after the
    // last.
    bool Commit(bool syncFolder = true);

    const char* TemporaryPath() const { return fTemporary.c_str(); }
    // The file replaced or written: the target with its links followed (once
    // Begin has run).
    const char* Target() const { return fTarget.c_str(); }
    // Whether the target is a device or pipe written in place.
    bool InPlace() const { return fInPlace; }
    int Descriptor() const { return fFd; }
    Step FailedStep() const { return fFailedStep; }
    int Error() const { return fError; } // errno of the failed step

private:
    void Failed(Step step, int err);
    // Closes the written descriptor; a close that fails is a failed write.
    bool CloseCompleted();
    void Discard();

    std::string fTarget;
    std::string fTemporary;
    int fFd = -1;
    bool fInPlace = false;
    bool fCompleted = false;
    bool fCommitted = false;
    Step fFailedStep = kNoFailure;
    int fError = 0;
};

// Makes the renames in the folder of target last across a crash (best
// effort).
void KW_SyncFolderOf(const char* target);

// A stdio stream (mode as fdopen takes it) on a copy of the descriptor, so
// that closing the stream leaves the descriptor open; null, with nothing
// left open, when the copy or the stream cannot be made.
FILE* KW_OpenDescriptorCopy(int descriptor, const char* mode);

// Writes the file at path through a replacement, with a stdio stream ("wb")
// on its descriptor: write puts the content on the stream (it need not
// flush) and answers whether that went well. True when path (the file its
// links lead to) now holds the new content; false with errno the system's
// reason (0 when none is known), the old file whole.
bool KW_ReplaceFile(const char* path, const std::function<bool(FILE* stream)>& write);

// Removes the temporary files of every live replacement and makes every
// later Begin fail (ECANCELED): for a process that is about to end on a
// signal. Safe to call from any thread; not from a signal handler.
void KW_RemoveTemporaryFiles();

// While one exists, SIGINT, SIGTERM and SIGHUP remove the temporary files
// of every live replacement and end the process with status 1 (files
// already renamed into place stay). The handlers only write the signal's
// number to a pipe (async-signal-safe); a watcher thread does the rest. The
// earlier handlers come back when it goes. One at a time per process.
class KW_StopSignalCleanup {
public:
    KW_StopSignalCleanup();
    ~KW_StopSignalCleanup();
    KW_StopSignalCleanup(const KW_StopSignalCleanup&) = delete;
    KW_StopSignalCleanup& operator=(const KW_StopSignalCleanup&) = delete;

    // False when the pipe or the thread could not be made (the signals
    // then keep their earlier handlers).
    bool Active() const { return fState != nullptr; }

private:
    struct State;
    std::unique_ptr<State> fState; // the pipe and the watcher thread
};

#endif // TAVU_FOUNDATION_KW_FILEREPLACE_H
