// KW_FileReplacement: writes a file so that it replaces an older one whole or
// not at all. Documents, settings files, movies, layered image files and the
// render job's numbered image files are saved through it.
//
// Begin creates a new temporary file in the target's folder: a hidden
// ".tavusave-" name with 16 random hexadecimal digits, created exclusively
// and never through a symbolic link (a name that is taken, by a file or a
// link, is passed over for another), so no one can foresee the name or
// place anything under it beforehand. The caller writes the new content
// through Write or by its own means on Descriptor (never by reopening
// TemporaryPath, which only names the file). Complete then gives the file the
// permissions of the file it replaces (when there is one), pushes the content
// to the disk (fsync) and closes it; Commit completes it when the caller has
// not, renames it over the target and syncs the folder so that the rename
// lasts across a crash. Complete may run on another thread than Commit.
//
// The target stays as it was until the rename: on any failure, and when the
// replacement is destroyed without a successful Commit, the temporary file is
// removed. Failures keep the step that failed and its errno for the caller's
// own result codes and messages. One thread at a time uses a replacement.
#ifndef TAVU_FOUNDATION_KW_FILEREPLACE_H
#define TAVU_FOUNDATION_KW_FILEREPLACE_H

#include <cstddef>
#include <cstdio>
#include <string>

class KW_FileReplacement {
public:
    // The step that failed first.
    enum Step {
        kNoFailure = 0,
        kCreate, // the temporary file could not be made
        kWrite,  // writing, flushing or closing it failed
        kRename, // it could not take the target's place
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
    int Descriptor() const { return fFd; }
    Step FailedStep() const { return fFailedStep; }
    int Error() const { return fError; } // errno of the failed step

private:
    void Failed(Step step, int err);
    void Discard();

    std::string fTarget;
    std::string fTemporary;
    int fFd = -1;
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

// For writers that write a file in place (image files): what was at a path
// before a write, and the removal of what a failed write left there.
struct KW_FileBefore {
    bool existed = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
};
KW_FileBefore KW_NoteFileBefore(const char* path);
// After a failed write to path: removes the regular file found there unless
// it is the one noted before, untouched (the writer could not open it).
// Devices and other non-regular files are never removed.
void KW_RemovePartialFile(const char* path, const KW_FileBefore& before);

#endif // TAVU_FOUNDATION_KW_FILEREPLACE_H
