#include "lib_tavu/ss_angledpen.h"

#include "foundation/kw_iostream.h"

SS_AngledPen::SS_AngledPen()
    : fPenRadius(1.0f / 60.0f),
      fPenAngle(0.78539819f)
{
}

int SS_AngledPen::StyleType() const
{
    return kShapeStyleAngledPen;
}

bool SS_AngledPen::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fPenRadius)
        && stream->ScanFloat(&fPenAngle);
}

void SS_AngledPen::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fPenRadius);
    WriteFloatValue(stream, fPenAngle);
}
