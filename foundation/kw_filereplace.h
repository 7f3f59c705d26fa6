// KW_FileReplacement: writes a file so that it replaces an older one whole or
// not at all. Documents, settings files and movies are saved through it.
//
// Begin creates a new, unused temporary file in the target's folder (a hidden
// ".tavusave-" name, created exclusively). The caller writes the new content
// to it, through Write or by its own means on TemporaryPath or Descriptor.
// Commit then pushes the content to the disk (fsync), gives the file the
// permissions of the file it replaces (when there is one), renames it over
// the target and syncs the folder so that the rename lasts across a crash.
//
// The target stays as it was until the rename: on any failure, and when the
// replacement is destroyed without a successful Commit, the temporary file is
// removed. Failures keep the step that failed and its errno for the caller's
// own result codes and messages. One thread uses a replacement.
#ifndef TAVU_FOUNDATION_KW_FILEREPLACE_H
#define TAVU_FOUNDATION_KW_FILEREPLACE_H

#include <cstddef>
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
    // fsync, permissions, close, rename, folder sync; true when the target now
    // holds the new content.
    bool Commit();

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
    bool fCommitted = false;
    Step fFailedStep = kNoFailure;
    int fError = 0;
};

#endif // TAVU_FOUNDATION_KW_FILEREPLACE_H
