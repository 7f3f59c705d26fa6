// Shape effects of older documents (format versions 8 to 10). The type ids
// and the fields of every effect are those of the current format; the
// classes only carry the values from the old record to the current one.
#ifndef TAVU_LEGACY_FORMAT_LEGACY_STYLES_H
#define TAVU_LEGACY_FORMAT_LEGACY_STYLES_H

#include <string>
#include <vector>

#include "legacy_format/legacy_mesh.h"

namespace tavu_v4 {

// Effects made of plain numbers, flags and colours, each read and written in
// record order.
class PlainShapeStyle : public T_ShapeStyle {
public:
    // Walks Fields() in order and stops at the first field that fails to scan.
    bool ReadOld(KW_FileStream* stream) override;
    void WriteCurrentFormat(KW_IoStream* stream) override;
    // Plain fields hold no key frames, so these effects add nothing to a shape's length.
    int AnimDuration() const override { return 0; }

protected:
    // The helpers below set exactly one pointer. ReadOld and WriteCurrentFormat test real, then
    // integer, then flag, and treat anything else as a colour.
    struct Field {
        float* real = nullptr;
        int* integer = nullptr;
        bool* flag = nullptr;
        rgb_color* color = nullptr;
    };
    static Field Real(float* value)
    {
        Field f;
        f.real = value;
        return f;
    }
    static Field Integer(int* value)
    {
        Field f;
        f.integer = value;
        return f;
    }
    static Field Flag(bool* value)
    {
        Field f;
        f.flag = value;
        return f;
    }
    static Field Color(rgb_color* value)
    {
        Field f;
        f.color = value;
        return f;
    }
    // The effect's fields in record order.
    virtual std::vector<Field> Fields() = 0;
};

class SS_Shaded : public PlainShapeStyle {
public:
    // Each StyleType value must match the case in CreateShapeStyleByType that creates the class.
    int StyleType() const override { return 0; }

protected:
    std::vector<Field> Fields() override
    {
        // Record order: angle, two distances, colour, then the shadow-only flag.
        return {Real(&fAngle), Real(&fDistance1), Real(&fDistance2), Color(&fColor), Flag(&fShadowOnly)};
    }

private:
    float fAngle = 0.0f;
    float fDistance1 = 0.0f;
    float fDistance2 = 0.0f;
    // Opaque black when the record has not yet been read.
    rgb_color fColor = {0, 0, 0, 255};
    bool fShadowOnly = false;
};

class SS_Splotchy : public PlainShapeStyle {
public:
    int StyleType() const override { return 1; }

protected:
    // The integer magnitude comes first, so it is scanned with ScanInt.
    std::vector<Field> Fields() override { return {Integer(&fMagnitude), Real(&fScale), Flag(&fMonochrome)}; }

private:
    int fMagnitude = 0;
    float fScale = 0.0f;
    bool fMonochrome = false;
};

class SS_Soft : public PlainShapeStyle {
public:
    int StyleType() const override { return 2; }

protected:
    std::vector<Field> Fields() override { return {Real(&fBlur)}; }

private:
    float fBlur = 0.0f;
};

class SS_Spots : public PlainShapeStyle {
public:
    int StyleType() const override { return 3; }

protected:
    std::vector<Field> Fields() override
    {
        // Six fields: two sizes, two spacings, an angle and a colour.
        return {Real(&fLength),       Real(&fWidth), Real(&fLengthSpacing),
                Real(&fWidthSpacing), Real(&fAngle), Color(&fColor)};
    }

private:
    float fLength = 0.0f;
    float fWidth = 0.0f;
    float fLengthSpacing = 0.0f;
    float fWidthSpacing = 0.0f;
    float fAngle = 0.0f;
    rgb_color fColor = {0, 0, 0, 255};
};

class SS_Halo : public PlainShapeStyle {
public:
    int StyleType() const override { return 4; }

protected:
    std::vector<Field> Fields() override
    {
        // Inset and blur, colour, then the halo-only flag.
        return {Real(&fInset), Real(&fBlur), Color(&fColor), Flag(&fHaloOnly)};
    }

private:
    float fInset = 0.0f;
    float fBlur = 0.0f;
    rgb_color fColor = {0, 0, 0, 255};
    bool fHaloOnly = false;
};

// Not a plain effect because its angle and colours are animated channels; AnimDuration reports
// their latest key.
class SS_Gradient : public T_ShapeStyle {
public:
    SS_Gradient();
    int StyleType() const override { return 5; }
    bool ReadOld(KW_FileStream* stream) override;
    void WriteCurrentFormat(KW_IoStream* stream) override;
    int AnimDuration() const override;

private:
    AnimVal fAngle;
    AnimColor fColor1;
    AnimColor fColor2;
    bool fRadial = false;
};

// Not a plain effect because it holds a quoted path string.
class SS_Texture : public T_ShapeStyle {
public:
    int StyleType() const override { return 6; }
    bool ReadOld(KW_FileStream* stream) override;
    void WriteCurrentFormat(KW_IoStream* stream) override;
    // Nothing in it is animated.
    int AnimDuration() const override { return 0; }

private:
    std::string fPath;
    int fFillMode = 0;
};

class SS_Sketchy : public PlainShapeStyle {
public:
    int StyleType() const override { return 7; }

protected:
    // A single real value.
    std::vector<Field> Fields() override { return {Real(&fAmount)}; }

private:
    float fAmount = 0.0f;
};

class SS_AngledPen : public PlainShapeStyle {
public:
    int StyleType() const override { return 8; }

protected:
    // Width before angle, in record order.
    std::vector<Field> Fields() override { return {Real(&fWidth), Real(&fAngle)}; }

private:
    float fWidth = 0.0f;
    float fAngle = 0.0f;
};

} // namespace tavu_v4

#endif
