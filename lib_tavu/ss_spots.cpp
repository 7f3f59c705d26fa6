#include "lib_tavu/ss_spots.h"

#include "foundation/kw_iostream.h"

SS_Spots::SS_Spots()
    : fSpotLength(1.0f / 15.0f),
      fSpotWidth(1.0f / 60.0f),
      fLengthSpacing(2.0f / 15.0f),
      fWidthSpacing(1.0f / 30.0f),
      fSpotAngle(0.78539819f),
      fSpotColor(MakeColor(255, 0, 0, 255))
{
}

int SS_Spots::StyleType() const
{
    return kShapeStyleSpots;
}

bool SS_Spots::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fSpotLength)
        && stream->ScanFloat(&fSpotWidth)
        && stream->ScanFloat(&fLengthSpacing)
        && stream->ScanFloat(&fWidthSpacing)
        && stream->ScanFloat(&fSpotAngle)
        && stream->ReadColor(fSpotColor);
}

void SS_Spots::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fSpotLength);
    WriteFloatValue(stream, fSpotWidth);
    WriteFloatValue(stream, fLengthSpacing);
    WriteFloatValue(stream, fWidthSpacing);
    WriteFloatValue(stream, fSpotAngle);
    WriteColorValue(stream, fSpotColor);
}
