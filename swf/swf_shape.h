// SWF shapes and their fills.
//
// SWF_Shape records a drawing in pixels (stored as twips, 20 per pixel):
// fill styles (RGBA solid, linear or radial gradient, bitmap), line styles,
// pen moves, straight edges and quadratic curves. The fill selected with
// SetRightFill and the line selected with SetLine apply to the edges drawn
// after them. A shape is written to a movie as one DefineShape3 the first
// time it is placed there; drawing after that reaches no movie it is
// already in.
//
// SWF_Fill is the caller's handle on one fill style of a shape: its
// transform (gradient square or bitmap placement) can be changed until the
// shape is placed. A gradient square spans -16384..16384 twips (±819.2
// pixels) before its transform; a bitmap has one pixel per pixel.
// Transforms compose as scale, then rotation (degrees, counter-clockwise on
// screen), then position.
//
// Handles may be destroyed in any order: a shape keeps what its fills,
// gradients and bitmaps hold for as long as it needs them.
#ifndef TAVU_SWF_SWF_SHAPE_H
#define TAVU_SWF_SWF_SHAPE_H

#include <cstdint>
#include <memory>

class SWF_CharacterData;
class SWF_ShapeData;
struct SWF_FillStyle;
struct SWF_GradientData;
class SWF_Bitmap;

// Gradient and bitmap fill kinds (fill style types of the file format).
enum {
    kSwfFillLinearGradient = 0x10,
    kSwfFillRadialGradient = 0x12,
    kSwfFillTiledBitmap = 0x40,
    kSwfFillClippedBitmap = 0x41,
    kSwfFillTiledBitmapUnsmoothed = 0x42,
    kSwfFillClippedBitmapUnsmoothed = 0x43,
};

// What a movie or movie clip can place: shapes and movie clips.
class SWF_Character {
public:
    virtual ~SWF_Character();
    const std::shared_ptr<SWF_CharacterData>& Data() const { return fData; }

protected:
    explicit SWF_Character(std::shared_ptr<SWF_CharacterData> data);
    SWF_Character(const SWF_Character&) = delete;
    SWF_Character& operator=(const SWF_Character&) = delete;

    std::shared_ptr<SWF_CharacterData> fData;
};

class SWF_Gradient {
public:
    SWF_Gradient();
    ~SWF_Gradient();
    // Adds a colour stop at ratio 0..1 (clamped). A gradient holds at most 15
    // stops; further ones are refused (false). Stops are written in ratio order.
    bool AddEntry(float ratio, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    const std::shared_ptr<SWF_GradientData>& Data() const { return fData; }

private:
    std::shared_ptr<SWF_GradientData> fData;
};

class SWF_Fill {
public:
    ~SWF_Fill();
    void Rotate(double degrees);      // adds to the rotation
    void ScaleXY(double x, double y); // multiplies the scale
    void Move(double dx, double dy);  // moves by pixels
    void MoveTo(double x, double y);  // sets the position in pixels
    const std::shared_ptr<SWF_FillStyle>& Style() const { return fStyle; }

private:
    friend class SWF_Shape;
    explicit SWF_Fill(std::shared_ptr<SWF_FillStyle> style);
    std::shared_ptr<SWF_FillStyle> fStyle;
};

class SWF_Shape : public SWF_Character {
public:
    SWF_Shape();

    // New fill styles; the caller owns the returned handle. Null when the
    // gradient or bitmap is null or the kind is not one of the constants above.
    SWF_Fill* AddSolidFill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    SWF_Fill* AddGradientFill(SWF_Gradient* gradient, int kind);
    SWF_Fill* AddBitmapFill(SWF_Bitmap* bitmap, int kind);
    // The fill on the right of the edges drawn next (null: none).
    void SetRightFill(SWF_Fill* fill);
    // The line of the edges drawn next: width in pixels (0: no line).
    void SetLine(double width, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    void MovePenTo(double x, double y);
    void DrawLineTo(double x, double y);
    void DrawCurveTo(double controlX, double controlY, double anchorX, double anchorY);
    // Closes the record list; drawing afterwards is ignored. Placing a shape
    // ends it.
    void End();

    // Empty, or why the shape cannot be written (too many styles).
    const char* Error() const;

private:
    SWF_ShapeData* D() const;
    void FlushStyle(bool withMove);
    void AddPoint(int32_t x, int32_t y);
    void AddLine(int32_t x, int32_t y);
    void AddCurve(double x0, double y0, double cx, double cy, double ax, double ay, int depth);
};

#endif // TAVU_SWF_SWF_SHAPE_H
