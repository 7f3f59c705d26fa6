// KW_Path: a KW_String that holds a file path, with the operations that take
// paths apart and join them, and the MIME type of a file by its extension.
// The separator is '/'; a path is absolute when it begins with '/'.
#ifndef TAVU_FOUNDATION_KW_PATH_H
#define TAVU_FOUNDATION_KW_PATH_H

#include "foundation/kw_string.h"

struct stat;

class KW_Path : public KW_String {
public:
    KW_Path() {}
    KW_Path(const KW_Path& other) : KW_String(other) {}
    explicit KW_Path(const char* text) : KW_String(text) {}
    explicit KW_Path(const KW_String& text) : KW_String(text) {}

    KW_Path& operator=(const KW_String& other);
    KW_Path& operator=(const KW_Path& other);
    KW_Path& operator=(const char* text); // null gives the empty path
    KW_Path& operator=(char ch);

    // Equality with a KW_Path, KW_String or plain string on either side comes
    // from KW_String's comparison operators.

    // Rewrites every separator as '/' (paths of this platform are unchanged).
    void ConvertSeparators();
    // Appends a name with a '/' in between, unless the path is empty, already
    // ends in '/', or the name begins with '/'. A null name adds nothing.
    KW_Path& Append(const char* name);
    KW_Path& Append(const KW_String& name);

    KW_String Leaf() const;          // text after the last '/'; "" without '/'
    KW_Path Parent() const;          // text before the last '/'; "" when none or at 0
    KW_String Extension() const;     // text after the last '.', lower-cased
    KW_String MimeType() const;      // MimeTypeOf(path)
    KW_String MimeSupertype() const; // MimeType() before its '/'
    // Records the file's MIME type with the desktop; nothing on this platform.
    void SetMimeType(const char* mimeType);
};

// MIME type for the text after the last '.' of a name, compared lower-cased;
// "application/octet-stream" for any other extension or none.
KW_String MimeTypeOf(const KW_String& name);

// Whether the path names the file of the status (stat or fstat of it):
// compared by device and inode, so that any spelling of the file and links
// to it are caught. False when the path does not exist.
bool KW_IsSameFile(const char* path, const struct stat& file);

#endif
