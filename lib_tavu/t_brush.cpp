/*
 * Loads the brush images of a folder into one global owned list and finds them by file name.
 * LoadBrushesFrom builds a BrushImage for each image file of the folder and appends those whose
 * Load succeeds; FindBrush and BrushList read that list, and FreeBrushes empties it. Load first
 * reads the default settings from the file name, then loads the picture and derives the render and
 * view images from it, so those two images exist only after a successful Load.
 */
#include "lib_tavu/t_brush.h"

#include <dirent.h>
#include <locale.h>

#include <cstdio>
#include <memory>

#include "foundation/kw_path.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_image_codec.h"

namespace {

const float kDefaultJitter = 6.2831855f; // 2 pi
const float kDefaultSpacing = 0.25f;
const float kPi = 3.1415927f;

KW_OwnedList<BrushImage> gBrushList;

// Reads "%ld %f %f" from the text in the C numeric locale; false unless all
// three values were read.
bool ScanSettings(const char* text, long& align, float& jitter, float& spacing)
{
    // uselocale switches only the calling thread, so "%f" reads a dot as the decimal point
    // whatever the process locale is; when newlocale fails, the current locale is used.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t old = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    int n = std::sscanf(text, "%ld %f %f", &align, &jitter, &spacing);
    if (c) {
        uselocale(old);
        freelocale(c);
    }
    return n == 3;
}

} // namespace

BrushImage::BrushImage() : fAlign(false), fJitter(kDefaultJitter), fSpacing(kDefaultSpacing) {}

BrushImage::~BrushImage()
{
    fPicture.Free();
    fRenderImage.Free();
    fViewImage.Free();
}

bool BrushImage::Load(const char* path)
{
    KW_Path file(path);
    int slash = file.FindLastChar('/');
    fName.Set(slash >= 0 ? file.Text() + slash + 1 : file.Text());
    fAlign = false;
    fJitter = kDefaultJitter;
    fSpacing = kDefaultSpacing;

    // Example: "ink_0_90_25.png" gives the fields "0 90 25" once the underscores become spaces, so
    // fAlign is false, fJitter is 90 * pi / 180 = pi / 2 and fSpacing is 0.25. When the three
    // numbers cannot be read, the defaults set above stay.
    int underscore = fName.FindChar('_');
    if (underscore >= 0) {
        int dot = fName.FindLastChar('.');
        int end = dot >= 0 ? dot : fName.Length();
        KW_String fields = underscore + 1 < end ? fName.Mid(underscore + 1, end) : KW_String();
        for (int i = 0; i < fields.Length(); i++) {
            if (fields.CharAt(i) == '_')
                fields.SetCharAt(i, ' ');
        }
        long align = 0;
        float jitter = 0.0f;
        float spacing = 0.0f;
        if (ScanSettings(fields.Text(), align, jitter, spacing)) {
            fAlign = align != 0;
            fJitter = jitter * kPi / 180.0f;
            fSpacing = spacing / 100.0f;
        }
    }

    fPicture.Free();
    fRenderImage.Free();
    fViewImage.Free();
    if (LoadImage(path, &fPicture, 0) != 0 || !fPicture.IsValid())
        return false;

    const int width = fPicture.Width();
    const int height = fPicture.Height();
    if (fRenderImage.Allocate(width, height, 32) != 0)
        return false;
    BitmapBlit(fPicture.BitmapInfo(), fRenderImage.BitmapInfo(), 0, 0);
    // Byte 0 of each pixel decides the coverage: 0 gives alpha 255 and 255 gives alpha 0, while
    // the first three bytes all become 255.
    for (int y = 0; y < height; y++) {
        uint8_t* p = fRenderImage.RowAddress(y);
        for (int x = 0; x < width; x++, p += 4) {
            uint8_t red = p[0];
            p[0] = 255;
            p[1] = 255;
            p[2] = 255;
            p[3] = static_cast<uint8_t>(255 - red);
        }
    }

    if (fViewImage.Allocate(width, height, 32) != 0) {
        fRenderImage.Free();
        return false;
    }
    BitmapBlit(fRenderImage.BitmapInfo(), fViewImage.BitmapInfo(), 0, 0);
    return true;
}

KW_OwnedList<BrushImage>& BrushList()
{
    return gBrushList;
}

BrushImage* FindBrush(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < gBrushList.CountItems(); i++) {
        BrushImage* brush = gBrushList.GetItem(i);
        if (brush->fName == name)
            return brush;
    }
    return nullptr;
}

int LoadBrushesFrom(const char* folder)
{
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir)
        return 0;
    int added = 0;
    // Records are appended in readdir order; an entry with an empty name ends the whole scan, not
    // just that entry.
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == 0)
            break;
        KW_Path path(folder);
        path.Append(entry->d_name);
        if (path.MimeSupertype() != "image")
            continue;
        auto brush = std::make_unique<BrushImage>();
        if (brush->Load(path.Text())) {
            gBrushList.AddItem(std::move(brush));
            added++;
        }
    }
    closedir(dir);
    return added;
}

void FreeBrushes()
{
    gBrushList.DeleteAllItems();
}
