#include "foundation/kw_filereplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many names Begin tries before it gives up.
const int kCreateAttempts = 100;

std::atomic<unsigned> gNameCounter{0};

// The folder part of path with its trailing '/', "" for a bare name.
std::string FolderPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Makes a rename in the folder of path last across a crash (best effort).
void SyncFolder(const std::string& path)
{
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

} // namespace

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
        const unsigned salt =
            (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr) ^ (gNameCounter.fetch_add(1) * 40503u);
        char leaf[32];
        snprintf(leaf, sizeof(leaf), ".tavusave-%08x", salt);
        const std::string candidate = folder + leaf;
        const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (fFailedStep == kNoFailure)
        Failed(kWrite, err);
}

bool KW_FileReplacement::Commit()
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
    if (rename(fTemporary.c_str(), fTarget.c_str()) != 0) {
        Failed(kRename, errno);
        return false;
    }
    fCommitted = true;
    SyncFolder(fTarget);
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
