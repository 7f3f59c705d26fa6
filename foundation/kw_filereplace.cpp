#include "foundation/kw_filereplace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// How many names Begin tries before it gives up.
const int kCreateAttempts = 100;
// The random bytes in a temporary name (two hexadecimal digits each).
const int kRandomBytes = 8;
// The most symbolic links followed from a target (as the kernel allows in
// one path).
const int kMaxLinks = 40;
// Permissions of a new file before the umask, and the umask assumed when
// the process's own cannot be read.
const mode_t kNewFileMode = 0666;
const mode_t kFallbackUmask = 022;

// The temporary files of the live replacements. It lives as long as the
// process (never destroyed: a signal's watcher may use it while the process
// ends), and it is the one place that knows every temporary file.
class TemporaryFiles {
public:
    static TemporaryFiles& Live()
    {
        static TemporaryFiles* files = new TemporaryFiles();
        return *files;
    }

    // Creates a new file under name, exclusively, owner-only, and notes it;
    // -1 with errno when it cannot, ECANCELED once RemoveAll has run.
    int Create(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (fClosed) {
            errno = ECANCELED;
            return -1;
        }
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            fNames.insert(name);
        return fd;
    }
    // Forgets a name (the file is gone or has taken its target's place).
    void Forget(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(fLock);
        fNames.erase(name);
    }
    void RemoveAll()
    {
        std::lock_guard<std::mutex> lock(fLock);
        fClosed = true;
        for (const std::string& name : fNames)
            unlink(name.c_str());
        fNames.clear();
    }

private:
    TemporaryFiles() = default;

    std::mutex fLock;
    std::set<std::string> fNames;
    bool fClosed = false;
};

// The process's umask, read without changing it (umask() would, for every
// thread, for a moment).
mode_t CurrentUmask()
{
    FILE* status = fopen("/proc/self/status", "re");
    if (status == nullptr)
        return kFallbackUmask;
    mode_t mask = kFallbackUmask;
    char line[256];
    while (fgets(line, sizeof line, status) != nullptr) {
        unsigned value = 0;
        if (sscanf(line, "Umask: %o", &value) == 1) {
            mask = (mode_t)(value & 0777);
            break;
        }
    }
    fclose(status);
    return mask;
}

// The file a path leads to through symbolic links at its last component
// (a link's relative text is read from the link's folder). A path that
// names nothing (yet) is its own answer. False, with errno, when a link
// cannot be read or the links go on too long (ELOOP).
bool FollowLinks(std::string* path)
{
    for (int i = 0; i <= kMaxLinks; i++) {
        struct stat st;
        if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char text[4096];
        const ssize_t n = readlink(path->c_str(), text, sizeof text);
        if (n < 0)
            return false;
        if ((size_t)n >= sizeof text) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string link(text, (size_t)n);
        if (link.empty()) {
            errno = ENOENT;
            return false;
        }
        if (link[0] == '/') {
            *path = link;
        } else {
            const size_t slash = path->rfind('/');
            *path = (slash == std::string::npos ? std::string() : path->substr(0, slash + 1)) + link;
        }
    }
    errno = ELOOP;
    return false;
}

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
    if (fFd >= 0 || fFailedStep != kNoFailure || fCompleted || fCommitted)
        return false;
    if (!FollowLinks(&fTarget)) {
        Failed(kRefused, errno);
        return false;
    }
    struct stat st;
    if (stat(fTarget.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        // What this process may not write it does not replace either.
        if (faccessat(AT_FDCWD, fTarget.c_str(), W_OK, AT_EACCESS) != 0) {
            Failed(kRefused, errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            // A device or pipe: written to itself.
            const int fd = open(fTarget.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                Failed(kCreate, errno);
                return false;
            }
            fFd = fd;
            fInPlace = true;
            return true;
        }
    }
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
        const int fd = TemporaryFiles::Live().Create(candidate);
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
    if (fInPlace) {
        // A pipe or a terminal cannot be synced; closing still reports a
        // write that failed.
        return CloseCompleted();
    }
    struct stat old;
    if (stat(fTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The owner and group of the file it replaces, as far as this
        // process may give them (the group alone when the owner cannot be
        // given); the permissions after, since a change of owner clears
        // the set-id bits.
        if (fchown(fFd, old.st_uid, old.st_gid) != 0)
            (void)!fchown(fFd, (uid_t)-1, old.st_gid);
        mode_t mode = old.st_mode & 07777;
        struct stat now;
        const bool known = fstat(fFd, &now) == 0;
        if (!known || now.st_gid != old.st_gid)
            mode &= ~(mode_t)(S_IRWXG | S_ISGID);
        if (!known || now.st_uid != old.st_uid)
            mode &= ~(mode_t)S_ISUID;
        fchmod(fFd, mode);
    } else {
        fchmod(fFd, kNewFileMode & ~CurrentUmask());
    }
    if (fsync(fFd) != 0) {
        Failed(kWrite, errno);
        return false;
    }
    return CloseCompleted();
}

bool KW_FileReplacement::CloseCompleted()
{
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
    if (fInPlace) {
        fCommitted = true;
        return true;
    }
    if (rename(fTemporary.c_str(), fTarget.c_str()) != 0) {
        Failed(kRename, errno);
        return false;
    }
    fCommitted = true;
    TemporaryFiles::Live().Forget(fTemporary);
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
        TemporaryFiles::Live().Forget(fTemporary);
        fTemporary.clear();
    }
}

bool KW_ReplaceFile(const char* path, const std::function<bool(FILE* stream)>& write)
{
    if (path == nullptr || path[0] == 0) {
        errno = ENOENT;
        return false;
    }
    KW_FileReplacement file(path);
    if (!file.Begin()) {
        errno = file.Error();
        return false;
    }
    FILE* stream = KW_OpenDescriptorCopy(file.Descriptor(), "wb");
    if (stream == nullptr) {
        errno = errno != 0 ? errno : EIO;
        file.Fail(errno);
        return false;
    }
    errno = 0;
    bool ok = write(stream);
    int reason = errno;
    // Closing flushes, and may still report a write that failed.
    if (fclose(stream) != 0) {
        if (ok || reason == 0)
            reason = errno;
        ok = false;
    }
    if (!ok) {
        file.Fail(reason);
        errno = reason;
        return false;
    }
    if (!file.Commit()) {
        errno = file.Error();
        return false;
    }
    return true;
}

void KW_RemoveTemporaryFiles()
{
    TemporaryFiles::Live().RemoveAll();
}

// --- Stop signals -------------------------------------------------------------------------------

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The status a process stopped by one of them ends with.
const int kStoppedStatus = 1;

// The write end of the pipe of the live KW_StopSignalCleanup, -1 when none:
// the one thing a signal handler can reach.
std::atomic<int> gStopSignalPipe{-1};

void OnStopSignal(int signal)
{
    const int saved = errno;
    const int fd = gStopSignalPipe.load();
    if (fd >= 0) {
        const unsigned char byte = (unsigned char)signal;
        (void)!write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

struct KW_StopSignalCleanup::State {
    int readEnd = -1;
    int writeEnd = -1;
    struct sigaction previous[sizeof kStopSignals / sizeof kStopSignals[0]];
    std::thread watcher;

    ~State()
    {
        if (readEnd >= 0)
            close(readEnd);
        if (writeEnd >= 0)
            close(writeEnd);
    }

    // Waits for a byte: 0 asks the thread to end; a signal's number removes
    // the temporary files and ends the process.
    void Watch()
    {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t n = read(readEnd, &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || byte == 0)
                return;
            KW_RemoveTemporaryFiles();
            _exit(kStoppedStatus);
        }
    }
};

KW_StopSignalCleanup::KW_StopSignalCleanup()
{
    auto state = std::make_unique<State>();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    state->readEnd = ends[0];
    state->writeEnd = ends[1];
    // A full pipe already holds a stop: the handler never waits.
    fcntl(state->writeEnd, F_SETFL, O_NONBLOCK);
    try {
        state->watcher = std::thread(&State::Watch, state.get());
    } catch (const std::system_error&) {
        return;
    }
    int expected = -1;
    if (!gStopSignalPipe.compare_exchange_strong(expected, state->writeEnd)) {
        const unsigned char stop = 0;
        (void)!write(state->writeEnd, &stop, 1);
        state->watcher.join();
        return;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; i++)
        sigaction(kStopSignals[i], &action, &state->previous[i]);
    fState = std::move(state);
}

KW_StopSignalCleanup::~KW_StopSignalCleanup()
{
    if (!fState)
        return;
    for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; i++)
        sigaction(kStopSignals[i], &fState->previous[i], nullptr);
    gStopSignalPipe.store(-1);
    const unsigned char stop = 0;
    (void)!write(fState->writeEnd, &stop, 1);
    fState->watcher.join();
}

FILE* KW_OpenDescriptorCopy(int descriptor, const char* mode)
{
    const int copy = descriptor >= 0 ? dup(descriptor) : -1;
    FILE* stream = copy >= 0 ? fdopen(copy, mode) : nullptr;
    if (stream == nullptr && copy >= 0)
        close(copy);
    return stream;
}
