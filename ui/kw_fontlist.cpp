/*
 * Builds, on first use, a list of the fonts folder's files that open as fonts, and keeps it for
 * the rest of the run. Each file name is stored at the same index as its font's display name.
 * Every public function scans first, so callers need no set-up call, and fonts are reopened from
 * their file whenever they are asked for.
 */
#include "ui/kw_fontlist.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kw_path.h"
#include "graphics/kw_font.h"
#include "ui/core/kw_settings.h"
#include "ui/kw_dirlister.h"

namespace {

// The process-wide font list, read once per run.
struct FontList {
    bool scanned = false;
    std::vector<std::string> names;
    std::vector<std::string> files;
};

FontList& Fonts()
{
    static FontList list;
    return list;
}

KW_Font* OpenListedFont(int i)
{
    KW_Path path = FontsFolder();
    // files and names share indices, so index i opens the file whose display name is names[i].
    path.Append(Fonts().files[static_cast<size_t>(i)].c_str());
    return KW_Font::OpenFontFile(path.Text());
}

} // namespace

void ScanFontFolder()
{
    FontList& list = Fonts();
    if (list.scanned)
        return;
    // The flag is set before listing, so an unreadable or empty folder is not listed again this
    // run.
    list.scanned = true;
    const KW_Path folder = FontsFolder();
    KW_DirLister lister(folder.Text());
    for (const char* name = lister.NextName(); name != nullptr; name = lister.NextName()) {
        KW_Path path = folder;
        path.Append(name);
        // The font is opened only to read its name and is deleted at the end of each step;
        // OpenListedFont opens the file again later.
        std::unique_ptr<KW_Font> font(KW_Font::OpenFontFile(path.Text()));
        if (font == nullptr)
            continue;
        list.files.push_back(name);
        list.names.push_back(font->Name().Text());
    }
}

int CountFonts()
{
    ScanFontFolder();
    return static_cast<int>(Fonts().names.size());
}

const char* FontDisplayName(int i)
{
    if (i < 0 || i >= CountFonts())
        return nullptr;
    return Fonts().names[static_cast<size_t>(i)].c_str();
}

KW_Font* OpenFontByIndex(int i)
{
    if (i < 0 || i >= CountFonts())
        return nullptr;
    return OpenListedFont(i);
}

KW_Font* OpenFontByFamily(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const int count = CountFonts();
    for (int i = 0; i < count; i++) {
        // With duplicate display names the first in listing order wins.
        if (std::strcmp(Fonts().names[static_cast<size_t>(i)].c_str(), name) == 0)
            return OpenListedFont(i);
    }
    return nullptr;
}
