#include "lib_tavu/t_shapestyle.h"

#include "foundation/kw_iostream.h"
#include "lib_tavu/ss_angledpen.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/ss_halo.h"
#include "lib_tavu/ss_shaded.h"
#include "lib_tavu/ss_sketchy.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/ss_splotchy.h"
#include "lib_tavu/ss_spots.h"
#include "lib_tavu/ss_texture.h"

T_ShapeStyle::~T_ShapeStyle() {}

int T_ShapeStyle::StyleType() const
{
    return 0;
}

bool T_ShapeStyle::Read(KW_IoStream* /*stream*/)
{
    return true;
}

void T_ShapeStyle::Write(KW_IoStream* /*stream*/) {}

void T_ShapeStyle::Apply(KW_BitmapInfo* /*shape*/, KW_Rect* /*bounds*/, KW_BitmapInfo* /*scratch*/,
                         TavuDoc* /*doc*/, float /*scale*/)
{
}

void T_ShapeStyle::EditDialog(rgb_color /*styleColor*/, rgb_color /*backColor*/, float /*lineWidth*/,
                              KW_Wnd* /*owner*/, TavuDoc* /*doc*/)
{
}

int T_ShapeStyle::AnimDuration()
{
    return 0;
}

void T_ShapeStyle::WriteFloatValue(KW_IoStream* stream, float value)
{
    stream->WriteFloat(value);
    stream->WriteSpace();
}

void T_ShapeStyle::WriteIntValue(KW_IoStream* stream, int value)
{
    stream->WriteInt(value);
    stream->WriteSpace();
}

void T_ShapeStyle::WriteColorValue(KW_IoStream* stream, const rgb_color& color)
{
    stream->WriteColor(color);
    stream->WriteSpace();
}

void T_ShapeStyle::WriteBoolValue(KW_IoStream* stream, bool value)
{
    stream->WriteBool(value);
    stream->WriteSpace();
}

T_ShapeStyle* CreateShapeStyle(int code)
{
    switch (code) {
    case kShapeStyleFirstCode + kShapeStyleShaded:
        return new SS_Shaded();
    case kShapeStyleFirstCode + kShapeStyleSplotchy:
        return new SS_Splotchy();
    case kShapeStyleFirstCode + kShapeStyleSoft:
        return new SS_Soft();
    case kShapeStyleFirstCode + kShapeStyleSpots:
        return new SS_Spots();
    case kShapeStyleFirstCode + kShapeStyleHalo:
        return new SS_Halo();
    case kShapeStyleFirstCode + kShapeStyleGradient:
        return new SS_Gradient();
    case kShapeStyleFirstCode + kShapeStyleTexture:
        return new SS_Texture();
    case kShapeStyleFirstCode + kShapeStyleSketchy:
        return new SS_Sketchy();
    case kShapeStyleFirstCode + kShapeStyleAngledPen:
        return new SS_AngledPen();
    default:
        return nullptr;
    }
}

T_ShapeStyle* CreateShapeStyleByType(int type)
{
    // Checked first so that no id, however large, overflows into a code.
    if (type < 0 || type >= kShapeStyleTypeCount)
        return nullptr;
    return CreateShapeStyle(type + kShapeStyleFirstCode);
}
