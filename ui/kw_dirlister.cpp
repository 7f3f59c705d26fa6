/*
 * Wraps a GDir, which is opened on construction, read by NextName and closed on destruction; a
 * null handle lists nothing.
 */
#include "ui/kw_dirlister.h"

KW_DirLister::KW_DirLister(const char* folder) : fFolder(folder), fDir(nullptr)
{
    if (folder != nullptr)
        fDir = g_dir_open(folder, 0, nullptr);
}

KW_DirLister::~KW_DirLister()
{
    if (fDir != nullptr)
        g_dir_close(fDir);
}

const char* KW_DirLister::NextName()
{
    return fDir != nullptr ? g_dir_read_name(fDir) : nullptr;
}
