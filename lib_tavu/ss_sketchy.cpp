#include "lib_tavu/ss_sketchy.h"

#include "foundation/kw_iostream.h"

SS_Sketchy::SS_Sketchy()
    : fRoughness(1.0f / 240.0f)
{
}

int SS_Sketchy::StyleType() const
{
    return kShapeStyleSketchy;
}

bool SS_Sketchy::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fRoughness);
}

void SS_Sketchy::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fRoughness);
}
