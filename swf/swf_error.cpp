/*
 * Keeps one failure message per thread for SWF_LastError and reads whole files into memory for
 * constructors such as the JPEG loader, reporting failures as text that names the file.
 */
#include "swf/swf_error.h"

#include "swf/swf_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
// Because the variable is thread_local, a failure on one thread never replaces another thread's
// message; the returned pointer stays valid until this thread sets a new error.
thread_local std::string gLastError;
}

const char* SWF_LastError()
{
    return gLastError.c_str();
}

void SwfSetLastError(const std::string& text)
{
    gLastError = text;
}

bool SwfReadWholeFile(const char* path, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (!path || !*path) {
        error = "no file name";
        return false;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    try {
        uint8_t buffer[65536];
        size_t n;
        // The loop reads 64 KiB chunks until fread returns 0, which happens both at end of file
        // and on error; ferror then tells the two apart.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        if (std::ferror(f)) {
            error = std::string("cannot read ") + path;
            ok = false;
        }
    } catch (const std::bad_alloc&) {
        error = std::string("not enough memory to read ") + path;
        ok = false;
    }
    std::fclose(f);
    // On failure out is emptied, so a caller never sees part of a file.
    if (!ok)
        out.clear();
    return ok;
}
