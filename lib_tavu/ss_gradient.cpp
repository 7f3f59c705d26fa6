#include "lib_tavu/ss_gradient.h"

#include "foundation/kw_iostream.h"

SS_Gradient::SS_Gradient() : fRadial(false)
{
    fGradientAngle.SetValue(0, 4.712389f);
    fColor1.SetValue(0, MakeColor(255, 255, 255, 255));
    fColor2.SetValue(0, MakeColor(0, 0, 0, 255));
}

int SS_Gradient::StyleType() const
{
    return kShapeStyleGradient;
}

bool SS_Gradient::Read(KW_IoStream* stream)
{
    return fGradientAngle.Read(stream, false)
        && fColor1.Read(stream, false)
        && fColor2.Read(stream, false)
        && stream->ScanBool(&fRadial);
}

void SS_Gradient::Write(KW_IoStream* stream)
{
    fGradientAngle.Write(stream, true);
    stream->WriteTab();
    stream->WriteTab();
    fColor1.Write(stream, true);
    stream->WriteTab();
    stream->WriteTab();
    fColor2.Write(stream, true);
    stream->WriteTab();
    stream->WriteTab();
    WriteBoolValue(stream, fRadial);
}

int SS_Gradient::AnimDuration()
{
    int duration = 0;
    if (fGradientAngle.Duration() > duration)
        duration = fGradientAngle.Duration();
    if (fColor1.Duration() > duration)
        duration = fColor1.Duration();
    if (fColor2.Duration() > duration)
        duration = fColor2.Duration();
    return duration;
}
