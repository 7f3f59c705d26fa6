#include "ui/core/kw_settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/kw_filereplace.h"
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

    KW_FileReplacement file(ResolvedTarget(path).Text());
    if (!file.Begin())
        return -6;
    if (!file.Write(text.Data(), (size_t)text.Size()) || !file.Commit())
        return -7;
    return 0;
}

KW_Path& KW_CurrentFolder()
{
    static KW_Path folder;
    return folder;
}
