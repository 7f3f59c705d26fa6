/*
 * Creates shape effects from their stored type id and carries their values from the old record to
 * the current one. PlainShapeStyle handles any effect that describes itself with a Fields() list.
 * For each field it picks the scanner or writer from whichever pointer is set. Gradient and
 * texture effects have record layouts of their own and are handled separately.
 */
#include "legacy_format/legacy_styles.h"

#include <algorithm>

#include "foundation/kw_filestream.h"
#include "foundation/kw_iostream.h"

namespace tavu_v4 {

namespace {

// The scanner's buffer for the longest texture path of an old record (510
// characters).
const int32_t kTexturePathSize = 512;
// Default colour of the gradient's second channel: opaque black.
const rgb_color kBlack = {0, 0, 0, 255};

} // namespace

// Ids 0 to 8 match each class's StyleType. Any other id yields null, which callers must test for.
std::unique_ptr<T_ShapeStyle> CreateShapeStyleByType(int type)
{
    switch (type) {
    case 0:
        return std::unique_ptr<T_ShapeStyle>(new SS_Shaded);
    case 1:
        return std::unique_ptr<T_ShapeStyle>(new SS_Splotchy);
    case 2:
        return std::unique_ptr<T_ShapeStyle>(new SS_Soft);
    case 3:
        return std::unique_ptr<T_ShapeStyle>(new SS_Spots);
    case 4:
        return std::unique_ptr<T_ShapeStyle>(new SS_Halo);
    case 5:
        return std::unique_ptr<T_ShapeStyle>(new SS_Gradient);
    case 6:
        return std::unique_ptr<T_ShapeStyle>(new SS_Texture);
    case 7:
        return std::unique_ptr<T_ShapeStyle>(new SS_Sketchy);
    case 8:
        return std::unique_ptr<T_ShapeStyle>(new SS_AngledPen);
    default:
        return nullptr;
    }
}

// ---- PlainShapeStyle ----

bool PlainShapeStyle::ReadOld(KW_FileStream* stream)
{
    // The order of Fields() is the record layout. The pointers aim into this object, so values
    // land directly in the effect's members.
    for (const Field& field : Fields()) {
        const bool read = field.real      ? stream->ScanFloat(field.real)
                          : field.integer ? stream->ScanInt(field.integer)
                          : field.flag    ? stream->ScanBool(field.flag)
                                          : stream->ReadColor(*field.color);
        // Stops at the first failure; fields read before it keep their new values.
        if (!read)
            return false;
    }
    return true;
}

void PlainShapeStyle::WriteCurrentFormat(KW_IoStream* stream)
{
    for (const Field& field : Fields()) {
        if (field.real)
            stream->WriteFloat(*field.real);
        else if (field.integer)
            stream->WriteInt(*field.integer);
        else if (field.flag)
            stream->WriteBool(*field.flag);
        else
            stream->WriteColor(*field.color);
        // Every field is followed by a space, the last one included.
        stream->WriteSpace();
    }
}

// ---- SS_Gradient ----

SS_Gradient::SS_Gradient() : fColor2(kBlack) {}

bool SS_Gradient::ReadOld(KW_FileStream* stream)
{
    // Record order: angle channel, both colour channels, then the radial flag.
    return fAngle.ReadOld(stream) && fColor1.ReadOld(stream) && fColor2.ReadOld(stream) &&
           stream->ScanBool(&fRadial);
}

void SS_Gradient::WriteCurrentFormat(KW_IoStream* stream)
{
    fAngle.WriteCurrentFormat(stream);
    for (AnimColor* color : {&fColor1, &fColor2}) {
        stream->WriteTab();
        stream->WriteTab();
        color->WriteCurrentFormat(stream);
    }
    stream->WriteTab();
    stream->WriteTab();
    stream->WriteBool(fRadial);
    stream->WriteSpace();
}

int SS_Gradient::AnimDuration() const
{
    // The 0 floor keeps the result from going negative when every channel's last key lies before
    // frame 0.
    return std::max({0, fAngle.Duration(), fColor1.Duration(), fColor2.Duration()});
}

// ---- SS_Texture ----

bool SS_Texture::ReadOld(KW_FileStream* stream)
{
    char path[kTexturePathSize];
    if (!stream->ScanQuoted(kTexturePathSize, path) || !stream->ScanInt(&fFillMode))
        return false;
    // fPath changes only after both the path and the fill mode have been read.
    fPath = path;
    return true;
}

void SS_Texture::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->WriteQuoted(fPath.c_str());
    stream->WriteSpace();
    stream->WriteInt(fFillMode);
    stream->WriteSpace();
}

} // namespace tavu_v4
