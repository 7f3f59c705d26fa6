/*
 * Opens a file named from outside only when fstat of the opened descriptor shows a regular file
 * within the caller's byte cap, and hands it back as a FILE with its size and a status. Reading it
 * whole, only checking it, naming a refusal's reason and printing that reason on the console all
 * go through this one open.
 */
#include "foundation/kw_namedfile.h"

#include "foundation/kw_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KW_NamedFile KW_OpenNamedFile(const char* path, int64_t maxBytes)
{
    KW_NamedFile result;
    if (path == nullptr || path[0] == '\0')
        return result;
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return result;
    struct stat info;
    // A failed fstat is reported as kNotRegular as well.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        result.status = KW_NamedFileStatus::kNotRegular;
        return result;
    }
    if (info.st_size < 0 || static_cast<int64_t>(info.st_size) > maxBytes) {
        close(fd);
        result.status = KW_NamedFileStatus::kTooLarge;
        return result;
    }
    // Blocking mode is restored so that later reads wait for data as usual; when F_GETFL fails,
    // the descriptor stays non-blocking.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    // fdopen did not take the descriptor, so it is closed here; once a FILE wraps it, the fclose
    // of KW_StdioFile closes both.
    if (file == nullptr) {
        close(fd);
        return result;
    }
    result.file.reset(file);
    result.size = static_cast<int64_t>(info.st_size);
    result.status = KW_NamedFileStatus::kOpened;
    return result;
}

KW_NamedFileStatus KW_ReadNamedFile(const char* path, int64_t maxBytes, std::string* text)
{
    text->clear();
    KW_NamedFile named = KW_OpenNamedFile(path, maxBytes);
    if (named.status != KW_NamedFileStatus::kOpened)
        return named.status;
    text->resize(static_cast<size_t>(named.size));
    const size_t got = std::fread(&(*text)[0], 1, text->size(), named.file.get());
    // A file that shrank since it was checked gives what it holds; one that
    // grew is read only up to the checked size.
    text->resize(got);
    return KW_NamedFileStatus::kOpened;
}

KW_NamedFileStatus KW_CheckNamedFile(const char* path, int64_t maxBytes)
{
    // The opened file is closed again as soon as the temporary result goes.
    return KW_OpenNamedFile(path, maxBytes).status;
}

const char* KW_NamedFileReason(KW_NamedFileStatus status)
{
    switch (status) {
    case KW_NamedFileStatus::kOpened:
        return "";
    case KW_NamedFileStatus::kMissing:
        return "cannot be opened";
    case KW_NamedFileStatus::kNotRegular:
        return "not a regular file";
    case KW_NamedFileStatus::kTooLarge:
        return "too large";
    }
    return "";
}

void KW_ReportRefusedFile(const char* what, const char* path, KW_NamedFileStatus status)
{
    // A missing file is passed over in silence; only one refused by type or size is reported.
    if (status == KW_NamedFileStatus::kOpened || status == KW_NamedFileStatus::kMissing)
        return;
    std::string line = std::string(what != nullptr ? what : "File") + " \"" + (path != nullptr ? path : "") +
                       "\" not read: " + KW_NamedFileReason(status) + ".";
    KW_GetServices().ConsolePrintError(line.c_str());
}
