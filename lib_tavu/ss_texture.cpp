#include "lib_tavu/ss_texture.h"

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_image_codec.h"

SS_Texture::SS_Texture() : fFillMode(kTextureTile) {}

int SS_Texture::StyleType() const
{
    return kShapeStyleTexture;
}

bool SS_Texture::Read(KW_IoStream* stream)
{
    return stream->ReadPath(fTexturePath) && stream->ScanInt(&fFillMode);
}

void SS_Texture::Write(KW_IoStream* stream)
{
    stream->WritePath(fTexturePath.Text());
    stream->WriteSpace();
    WriteIntValue(stream, fFillMode);
}

void SS_Texture::Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* /*doc*/,
                       float /*scale*/)
{
    if (fTexturePath.IsEmpty() || !UsableShape(shape))
        return;
    // Read on every application: the file may change between frames.
    KW_BaseImage texture;
    if (LoadImage(fTexturePath.Text(), &texture, 0) != 0 || !texture.IsValid())
        return;
    if (fFillMode == kTextureTile) {
        BitmapTileNormal(texture.BitmapInfo(), shape, 0, 0);
        return;
    }
    KW_BitmapInfo work;
    if (!bounds || !UsableScratch(shape, scratch, &work))
        return;
    // Stretched into the bounds; the rest of the work image stays clear so
    // that only the texture is blended.
    BitmapFill(&work, MakeColor(0, 0, 0, 0));
    BitmapBlitScaled(texture.BitmapInfo(), &work, bounds->left, bounds->top, bounds->Width(),
                     bounds->Height(), true);
    BitmapBlendNormal(&work, shape, 0, 0, false);
}
