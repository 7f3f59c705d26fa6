#include "lib_tavu/ss_texture.h"

#include "foundation/kw_iostream.h"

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
