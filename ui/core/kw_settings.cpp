#include "ui/core/kw_settings.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/kw_memstream.h"
#include "ui/core/kw_message.h"

namespace {

const char* EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The file a settings path stands for: the target of a symbolic link, so
// that replacing the file keeps the link.
KW_Path ResolvedTarget(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved) != nullptr)
            return KW_Path(resolved);
    }
    return KW_Path(path);
}

bool WriteAll(int fd, const char* data, int32_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, (size_t)length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= (int32_t)n;
    }
    return true;
}

// Creates a new, unused file beside target; its descriptor, -1 on failure.
int CreateSibling(const KW_Path& target, KW_Path* name)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; attempt++) {
        KW_String candidate(target);
        candidate.Append(".new-");
        candidate.Append((int)getpid());
        candidate.Append('-');
        candidate.Append((int)counter.fetch_add(1));
        const int fd = open(candidate.Text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *name = KW_Path(candidate);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

KW_Path AppFolder()
{
    return KW_Path(EnvOrEmpty("TAVU_LOCATION")).Parent();
}

KW_Path HomeFolder()
{
    const char* home = EnvOrEmpty("HOME");
    if (*home == 0)
        return AppFolder();
    return KW_Path(home);
}

KW_Path FontsFolder()
{
    return KW_Path(EnvOrEmpty("TAVU_FONTS"));
}

KW_Path UserSettingsPath(const char* appName)
{
    KW_Path path(EnvOrEmpty("HOME"));
    KW_String file(".");
    file.Append(appName);
    file.Append(".user.settings");
    path.Append(file);
    return path;
}

KW_Path AppSettingsPath(const char* appName)
{
    KW_Path path = AppFolder();
    KW_String file(appName);
    file.Append(".app.settings");
    path.Append(file);
    return path;
}

void LoadSettingsFile(KW_Message* store, const char* path)
{
    if (store != nullptr && path != nullptr)
        store->LoadFromFile(path);
}

int32_t SaveSettingsFile(const KW_Message* store, const char* path)
{
    if (store == nullptr || path == nullptr || *path == 0)
        return -3;
    if (store->CountFields() == 0)
        return 1;

    KW_MemStream text;
    if (text.OpenWrite(0) != 0)
        return -7;
    store->WriteTo(&text, false);

    const KW_Path target = ResolvedTarget(path);
    KW_Path temporary;
    const int fd = CreateSibling(target, &temporary);
    if (fd < 0)
        return -6;

    // Keep the permissions of the file being replaced.
    struct stat old;
    if (stat(target.Text(), &old) == 0)
        fchmod(fd, old.st_mode & 07777);

    bool ok = WriteAll(fd, text.Data(), text.Size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temporary.Text(), target.Text()) == 0;
    if (!ok) {
        unlink(temporary.Text());
        return -7;
    }
    return 0;
}

KW_Path& KW_CurrentFolder()
{
    static KW_Path folder;
    return folder;
}
