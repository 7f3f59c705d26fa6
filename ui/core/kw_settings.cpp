#include "ui/core/kw_settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/kw_filereplace.h"
#include "foundation/kw_filestream.h"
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

// Whether the file holds exactly these bytes.
bool FileHolds(const char* path, const void* data, size_t size)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    bool same = true;
    const uint8_t* expected = static_cast<const uint8_t*>(data);
    uint8_t buffer[4096];
    size_t at = 0;
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            break;
        if (got > size - at || std::memcmp(buffer, expected + at, got) != 0) {
            same = false;
            break;
        }
        at += got;
    }
    same = same && at == size && !std::ferror(file);
    std::fclose(file);
    return same;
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

    // What the file holds now: the pairs it gives and the lines that are not
    // pairs (a hand-edited line, say). A file that is there but cannot be
    // read is not replaced: its settings would be lost.
    const KW_Path target = ResolvedTarget(path);
    KW_Message onDisk;
    std::vector<std::string> unread;
    {
        KW_FileStream file;
        if (file.Open(target.Text(), true) == 0)
            onDisk.ReadFrom(&file, &unread);
        else if (access(target.Text(), F_OK) == 0)
            return -7;
    }

    KW_MemStream text;
    if (text.OpenWrite(0) != 0)
        return -7;
    store->WriteTo(&text, false);
    if (!unread.empty()) {
        // A file that was not read whole is rewritten only when a setting
        // changed, and then keeps the lines it could not give.
        KW_MemStream read;
        if (read.OpenWrite(0) != 0)
            return -7;
        onDisk.WriteTo(&read, false);
        if (read.Size() == text.Size() && std::memcmp(read.Data(), text.Data(), (size_t)text.Size()) == 0)
            return 0;
        for (const std::string& line : unread) {
            text.WriteText(line.c_str());
            text.WriteText("\n");
        }
    }

    // Settings that did not change leave the file alone: replacing it
    // safely waits for the disk twice, on every run of the program.
    if (FileHolds(target.Text(), text.Data(), (size_t)text.Size()))
        return 0;
    KW_FileReplacement file(target.Text());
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
