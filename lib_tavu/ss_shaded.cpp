#include "lib_tavu/ss_shaded.h"

#include "foundation/kw_iostream.h"

SS_Shaded::SS_Shaded()
    : fLightAngle(2.3561945f),
      fShadeOffset(1.0f / 30.0f),
      fShadeBlur(1.0f / 30.0f),
      fShadeColor(MakeColor(0, 0, 0, 128)),
      fShadowOnly(false)
{
}

SS_Shaded::SS_Shaded(float lightAngle, float offset, float blur, rgb_color shadowColor)
    : fLightAngle(lightAngle),
      fShadeOffset(offset),
      fShadeBlur(blur),
      fShadeColor(shadowColor),
      fShadowOnly(false)
{
}

int SS_Shaded::StyleType() const
{
    return kShapeStyleShaded;
}

bool SS_Shaded::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fLightAngle)
        && stream->ScanFloat(&fShadeOffset)
        && stream->ScanFloat(&fShadeBlur)
        && stream->ReadColor(fShadeColor)
        && stream->ScanBool(&fShadowOnly);
}

void SS_Shaded::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fLightAngle);
    WriteFloatValue(stream, fShadeOffset);
    WriteFloatValue(stream, fShadeBlur);
    WriteColorValue(stream, fShadeColor);
    WriteBoolValue(stream, fShadowOnly);
}
