#include "foundation/kw_filereplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many names Begin tries before it gives up.
const int kCreateAttempts = 100;
// The random bytes in a temporary name (two hexadecimal digits each).
const int kRandomBytes = 8;

// Fills n bytes from the kernel's random source; false (errno set) when it
// cannot be read.
bool RandomBytes(unsigned char* out, size_t n)
{
    while (n > 0) {
        const ssize_t got = getrandom(out, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        n -= (size_t)got;
    }
    return true;
}

// The folder part of path with its trailing '/', "" for a bare name.
std::string FolderPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

void KW_SyncFolderOf(const char* target)
{
    const std::string path = target != nullptr ? target : "";
    const size_t slash = path.rfind('/');
    std::string folder = ".";
    if (slash == 0)
        folder = "/";
    else if (slash != std::string::npos)
        folder = path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

KW_FileReplacement::KW_FileReplacement(const char* target) : fTarget(target != nullptr ? target : "") {}

KW_FileReplacement::~KW_FileReplacement()
{
    if (!fCommitted)
        Discard();
}

bool KW_FileReplacement::Begin()
{
    if (fFd >= 0 || fFailedStep != kNoFailure)
        return false;
    const std::string folder = FolderPrefix(fTarget);
    for (int attempt = 0; attempt < kCreateAttempts; attempt++) {
        unsigned char random[kRandomBytes];
        if (!RandomBytes(random, sizeof random))
            break;
        char leaf[16 + 2 * kRandomBytes];
        int length = snprintf(leaf, sizeof leaf, ".tavusave-");
        for (unsigned char byte : random)
            length += snprintf(leaf + length, sizeof leaf - (size_t)length, "%02x", byte);
        const std::string candidate = folder + leaf;
        // Exclusive and without following a link: whatever stands under the
        // name (a file, a link, a pipe) is left alone and another name tried.
        const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fFd = fd;
            fTemporary = candidate;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    Failed(kCreate, errno);
    return false;
}

bool KW_FileReplacement::Write(const void* data, size_t n)
{
    if (fFd < 0 || fFailedStep != kNoFailure)
        return false;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t done = write(fFd, p, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            Failed(kWrite, done < 0 ? errno : EIO);
            return false;
        }
        p += done;
        n -= (size_t)done;
    }
    return true;
}

void KW_FileReplacement::Fail(int err)
{
    if (fFailedStep == kNoFailure && !fCommitted)
        Failed(kWrite, err);
}

bool KW_FileReplacement::Complete()
{
    if (fFd < 0 || fFailedStep != kNoFailure || fCommitted)
        return false;
    // Keep the permissions of the file being replaced.
    struct stat old;
    if (stat(fTarget.c_str(), &old) == 0)
        fchmod(fFd, old.st_mode & 07777);
    if (fsync(fFd) != 0) {
        Failed(kWrite, errno);
        return false;
    }
    const int fd = fFd;
    fFd = -1;
    if (close(fd) != 0) {
        Failed(kWrite, errno);
        return false;
    }
    fCompleted = true;
    return true;
}

bool KW_FileReplacement::Commit(bool syncFolder)
{
    if (fFailedStep != kNoFailure || fCommitted)
        return false;
    if (!fCompleted && !Complete())
        return false;
    if (rename(fTemporary.c_str(), fTarget.c_str()) != 0) {
        Failed(kRename, errno);
        return false;
    }
    fCommitted = true;
    fTemporary.clear(); // the name now belongs to the target
    if (syncFolder)
        KW_SyncFolderOf(fTarget.c_str());
    return true;
}

void KW_FileReplacement::Failed(Step step, int err)
{
    fFailedStep = step;
    fError = err;
    Discard();
}

void KW_FileReplacement::Discard()
{
    if (fFd >= 0) {
        close(fFd);
        fFd = -1;
    }
    if (!fTemporary.empty()) {
        unlink(fTemporary.c_str());
        fTemporary.clear();
    }
}

KW_FileBefore KW_NoteFileBefore(const char* path)
{
    KW_FileBefore before;
    struct stat st;
    if (path && stat(path, &st) == 0) {
        before.existed = true;
        before.device = st.st_dev;
        before.inode = st.st_ino;
        before.size = st.st_size;
        before.modifiedSeconds = st.st_mtim.tv_sec;
        before.modifiedNanoseconds = st.st_mtim.tv_nsec;
    }
    return before;
}

void KW_RemovePartialFile(const char* path, const KW_FileBefore& before)
{
    const KW_FileBefore now = KW_NoteFileBefore(path);
    struct stat st;
    if (!now.existed || lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    if (before.existed && before.device == now.device && before.inode == now.inode &&
        before.size == now.size && before.modifiedSeconds == now.modifiedSeconds &&
        before.modifiedNanoseconds == now.modifiedNanoseconds)
        return;
    unlink(path);
}

FILE* KW_OpenDescriptorCopy(int descriptor, const char* mode)
{
    const int copy = descriptor >= 0 ? dup(descriptor) : -1;
    FILE* stream = copy >= 0 ? fdopen(copy, mode) : nullptr;
    if (stream == nullptr && copy >= 0)
        close(copy);
    return stream;
}
