/*
 * Joins and takes apart '/'-separated paths held in a KW_String, and maps a name's extension to a
 * MIME type through a fixed table. KW_IsSameFile compares a path with a known file by device and
 * inode.
 */
#include "foundation/kw_path.h"

#include <cstring>

#include <sys/stat.h>

KW_Path& KW_Path::operator=(const KW_String& other)
{
    if (&other != this)
        SetBytes(other.Text(), other.Length());
    return *this;
}

KW_Path& KW_Path::operator=(const KW_Path& other)
{
    if (&other != this)
        SetBytes(other.Text(), other.Length());
    return *this;
}

KW_Path& KW_Path::operator=(const char* text)
{
    if (text == nullptr)
        text = "";
    SetBytes(text, static_cast<int32_t>(std::strlen(text)));
    return *this;
}

KW_Path& KW_Path::operator=(char ch)
{
    Set(ch);
    return *this;
}

void KW_Path::ConvertSeparators()
{
    // '/' is the only separator of this platform: nothing to rewrite.
}

KW_Path& KW_Path::Append(const char* name)
{
    if (name == nullptr)
        return *this;
    int32_t length = Length();
    // No '/' is put in front of the name on an empty path, so appending "a" and then "b" to ""
    // gives "a/b".
    if (length > 0 && CharAt(length - 1) != '/' && name[0] != '/')
        KW_String::Append('/');
    KW_String::Append(name);
    return *this;
}

KW_Path& KW_Path::Append(const KW_String& name)
{
    // Appending itself first takes a copy, so the text being read is not the buffer that the
    // append changes.
    if (&name == this) {
        KW_String copy(name);
        return Append(copy.Text());
    }
    return Append(name.Text());
}

KW_String KW_Path::Leaf() const
{
    return AfterLast('/');
}

KW_Path KW_Path::Parent() const
{
    KW_Path parent;
    int32_t slash = FindLastChar('/');
    // A slash at index 0 gives the empty parent, not "/": "/a" gives "", and "a/b" gives "a".
    if (slash > 0)
        parent.SetBytes(Text(), slash);
    return parent;
}

KW_String KW_Path::Extension() const
{
    KW_String extension = AfterLast('.');
    // Lower-cased, so "Photo.JPG" gives "jpg".
    extension.ToLower();
    return extension;
}

KW_String KW_Path::MimeType() const
{
    return MimeTypeOf(*this);
}

KW_String KW_Path::MimeSupertype() const
{
    return MimeType().BeforeFirst('/');
}

void KW_Path::SetMimeType(const char* /*mimeType*/)
{
    // The desktop of this platform keeps no per-file type.
}

KW_String MimeTypeOf(const KW_String& name)
{
    struct Entry {
        const char* extension;
        const char* mimeType;
    };
    static const Entry kTable[] = {
        {"txt", "text/plain"},      {"tavu", "application/x-vnd.kw_tavudoc"},
        {"gif", "image/gif"},       {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},     {"png", "image/png"},
        {"tga", "image/x-targa"},   {"bmp", "image/x-bmp"},
        {"mov", "video/quicktime"}, {"qt", "video/quicktime"},
        {"mpg", "video/mpeg"},      {"mpeg", "video/mpeg"},
        {"avi", "video/x-msvideo"}, {"wav", "audio/x-wav"},
        {"mp3", "audio/mpeg"},
    };
    // For example, "Clip.MOV" gives "mov" and so "video/quicktime"; an empty extension skips the
    // table.
    KW_String extension = name.AfterLast('.');
    extension.ToLower();
    if (!extension.IsEmpty()) {
        for (const Entry& entry : kTable)
            if (extension == entry.extension)
                return KW_String(entry.mimeType);
    }
    return KW_String("application/octet-stream");
}

bool KW_IsSameFile(const char* path, const struct stat& file)
{
    struct stat st;
    // stat follows links, so a link to the file matches it as well.
    return path != nullptr && stat(path, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}
