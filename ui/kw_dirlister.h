// KW_DirLister: the names in a folder, read once from first to last.
#ifndef TAVU_UI_KW_DIRLISTER_H
#define TAVU_UI_KW_DIRLISTER_H

#include <glib.h>

#include "foundation/kw_path.h"

class KW_DirLister {
public:
    // Opens the folder; one that cannot be opened lists no names.
    explicit KW_DirLister(const char* folder);
    ~KW_DirLister();

    KW_DirLister(const KW_DirLister&) = delete;
    KW_DirLister& operator=(const KW_DirLister&) = delete;

    // The next entry name in GLib's order (never "." or ".."), null at the
    // end. The text is valid until the next call.
    const char* NextName();

    const KW_Path& Folder() const { return fFolder; }

private:
    KW_Path fFolder;
    GDir* fDir;
};

#endif
