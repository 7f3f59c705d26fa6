// T_ShapeStyle: the base of the shape effects, the image operations that a
// style applies to a shape after it has been rasterised. A T_Style holds up
// to three of them: the first two act on the fill, the third on the outline.
//
// Every effect class stores a fixed list of values. The style block writes,
// for a present effect, the effect's type id on one line and the effect's
// values (Write) on the next; reading creates the effect from the stored type
// id through the factory below and reads its values back (Read).
//
// Lengths are fractions of the document height, angles radians counter-
// clockwise from +x (y up), colours rgb_color.
//
// An effect belongs to exactly one owner (a style slot or an editor's working
// copy), which deletes it. Effects hold no pointer to their style, shape or
// document.
#ifndef TAVU_LIB_TAVU_T_SHAPESTYLE_H
#define TAVU_LIB_TAVU_T_SHAPESTYLE_H

#include <cstdint>

#include "foundation/kw_color.h"

class KW_IoStream;
class KW_Rect;
class KW_Wnd;
class TavuDoc;
struct KW_BitmapInfo;

// Type ids, as StyleType answers and the style block stores them.
enum {
    kShapeStyleShaded = 0,
    kShapeStyleSplotchy = 1,
    kShapeStyleSoft = 2,
    kShapeStyleSpots = 3,
    kShapeStyleHalo = 4,
    kShapeStyleGradient = 5,
    kShapeStyleTexture = 6,
    kShapeStyleSketchy = 7,
    kShapeStyleAngledPen = 8,
    kShapeStyleTypeCount = 9
};

// Menu codes of the style menus: "<plain>" (no effect), then one code per
// type id from kShapeStyleFirstCode on (code = type id + kShapeStyleFirstCode).
enum {
    kShapeStylePlainCode = 10202,
    kShapeStyleFirstCode = 10203,
    kShapeStyleLastCode = 10211
};

class T_ShapeStyle {
public:
    // A table that turns a blurred alpha back into a crisp one: entry e is
    // nearest((e - offset) * 255 / width) clamped to 0..255. The spots,
    // sketchy and angled pen effects each share one between all their
    // objects, filled by the first construction.
    struct AlphaRamp {
        uint8_t entry[256];
    };
    static AlphaRamp MakeAlphaRamp(int offset, int width);

    virtual ~T_ShapeStyle();

    // The type id (0 here).
    virtual int StyleType() const;
    // Reads the effect's values in member order; false at the first value
    // that cannot be read (the values read before keep their new contents).
    // Sets no error text of its own. The base reads nothing.
    virtual bool Read(KW_IoStream* stream);
    // Writes the effect's values in member order, each followed by a blank.
    // The base writes nothing.
    virtual void Write(KW_IoStream* stream);
    // Changes the rasterised shape in place; the base does nothing.
    virtual void Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
                       float scale);
    // Opens the effect's modal editor (through the services: the dialogs
    // live in the application) for the document; the editor works on a copy
    // and writes it back only when the user confirms. Confirmed, the
    // document's undo history is emptied and the document marked dirty;
    // cancelled, nothing changes. Without an editor for the effect (no
    // application, or a class without a dialog) nothing happens.
    virtual void EditDialog(rgb_color styleColor, rgb_color backColor, float lineWidth, KW_Wnd* owner,
                            TavuDoc* doc);
    // The last key frame of the effect's animated values (0 here).
    virtual int AnimDuration();

protected:
    // ---- pixel helpers of the apply operations ---------------------------
    // Nearest integer, halves away from zero, saturated to the int range (0
    // for NaN).
    static int Nearest(float x);
    // Pixels per document-height unit: document height x render scale.
    static float PixelFactor(const TavuDoc* doc, float scale);
    // Whether the shape image holds 32-bit pixels and, when a scratch is
    // needed, the scratch is a 32-bit image at least as large; work then
    // describes the scratch at the shape image's size.
    static bool UsableShape(const KW_BitmapInfo* shape);
    static bool UsableScratch(const KW_BitmapInfo* shape, const KW_BitmapInfo* scratch, KW_BitmapInfo* work);
    // Scales every alpha of the image by alpha / 255 (nothing at 255).
    static void ScaleAlpha(KW_BitmapInfo* image, int alpha);
    // The pixels of the image inside the rectangle, sharing them; the whole
    // image when the rectangle does not lie entirely inside it.
    static KW_BitmapInfo PartInside(const KW_BitmapInfo* image, const KW_Rect& rect);
    // Blurs the alpha of the part of the image inside the bounds grown by r
    // (PartInside), by r.
    static void BlurAlphaAround(KW_BitmapInfo* image, const KW_Rect& bounds, int r);
    // Every shape alpha becomes the ramp entry of the work alpha at the same
    // place; colours stay.
    static void AlphaFromRamp(KW_BitmapInfo* shape, const KW_BitmapInfo* work, const AlphaRamp& ramp);
    // Every work pixel takes the colour's red, green and blue; its alpha
    // becomes 255 minus the alpha it held.
    static void ColourInvertedAlpha(KW_BitmapInfo* work, const rgb_color& colour);
    // The work image onto the shape: blended by its alpha (the shape keeps
    // its alpha), or, with onlyEffect, copied with the lower of the two
    // alphas.
    static void CompositeOntoShape(const KW_BitmapInfo* work, KW_BitmapInfo* shape, bool onlyEffect);

    // Value writers of the effects: the value, then one blank.
    static void WriteFloatValue(KW_IoStream* stream, float value);
    static void WriteIntValue(KW_IoStream* stream, int value);
    static void WriteColorValue(KW_IoStream* stream, const rgb_color& color);
    static void WriteBoolValue(KW_IoStream* stream, bool value);

    T_ShapeStyle() {}
    T_ShapeStyle(const T_ShapeStyle&) = default;
    T_ShapeStyle& operator=(const T_ShapeStyle&) = default;
};

// A new effect with its default values for the menu codes 10203 to 10211;
// null for any other code (10202 "<plain>" means no effect). The caller owns
// the result.
T_ShapeStyle* CreateShapeStyle(int code);
// CreateShapeStyle(type + 10203): the effect of a stored type id 0 to 8;
// null for any other id.
T_ShapeStyle* CreateShapeStyleByType(int type);

#endif
