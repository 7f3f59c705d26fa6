#include "lib_tavu/ss_soft.h"

#include "foundation/kw_iostream.h"

SS_Soft::SS_Soft()
    : fBlurRadius(1.0f / 60.0f)
{
}

SS_Soft::SS_Soft(float blurRadius)
    : fBlurRadius(blurRadius)
{
}

int SS_Soft::StyleType() const
{
    return kShapeStyleSoft;
}

bool SS_Soft::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fBlurRadius);
}

void SS_Soft::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fBlurRadius);
}
