#include "lib_tavu/ss_halo.h"

#include "foundation/kw_iostream.h"

SS_Halo::SS_Halo()
    : fInsetRadius(1.0f / 60.0f),
      fBlurRadius(1.0f / 30.0f),
      fHaloColor(MakeColor(255, 255, 0, 255)),
      fHaloOnly(false)
{
}

int SS_Halo::StyleType() const
{
    return kShapeStyleHalo;
}

bool SS_Halo::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fInsetRadius)
        && stream->ScanFloat(&fBlurRadius)
        && stream->ReadColor(fHaloColor)
        && stream->ScanBool(&fHaloOnly);
}

void SS_Halo::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fInsetRadius);
    WriteFloatValue(stream, fBlurRadius);
    WriteColorValue(stream, fHaloColor);
    WriteBoolValue(stream, fHaloOnly);
}
