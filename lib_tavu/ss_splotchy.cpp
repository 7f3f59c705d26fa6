#include "lib_tavu/ss_splotchy.h"

#include "foundation/kw_iostream.h"

SS_Splotchy::SS_Splotchy()
    : fMagnitude(24),
      fSplotchScale(2.0f / 15.0f),
      fMonochrome(true)
{
}

int SS_Splotchy::StyleType() const
{
    return kShapeStyleSplotchy;
}

bool SS_Splotchy::Read(KW_IoStream* stream)
{
    return stream->ScanInt(&fMagnitude)
        && stream->ScanFloat(&fSplotchScale)
        && stream->ScanBool(&fMonochrome);
}

void SS_Splotchy::Write(KW_IoStream* stream)
{
    WriteIntValue(stream, fMagnitude);
    WriteFloatValue(stream, fSplotchScale);
    WriteBoolValue(stream, fMonochrome);
}
