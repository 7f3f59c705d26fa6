// Colour types and conversions: the byte colour of pixels and files, the
// float colour of computations, pixel packing, RGB <-> HSL, and the
// process-wide 256-colour map that 8-bit pixels index.
#ifndef KW_COLOR_H
#define KW_COLOR_H

#include <cstdint>

// Four bytes in memory order r, g, b, a. A plain record without constructor.
struct rgb_color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

// The low byte of each argument.
rgb_color MakeColor(int r, int g, int b, int a);

uint8_t ColorToPixel8(const rgb_color& c);   // nearest index of the global map
uint16_t ColorToPixel15(const rgb_color& c); // RGB555
uint16_t ColorToPixel16(const rgb_color& c); // RGB565
uint32_t ColorToPixel32(const rgb_color& c); // a << 24 | b << 16 | g << 8 | r

// Hue, saturation and lightness of byte components, each 0..255.
void RGBToHSL(int r, int g, int b, uint8_t* h, uint8_t* s, uint8_t* l);
// h, s, l in r, g, b; alpha copied.
rgb_color RGBToHSL(const rgb_color& c);
void HSLToRGB(int h, int s, int l, uint8_t* r, uint8_t* g, uint8_t* b);
// r, g, b from the h, s, l held in r, g, b; alpha copied.
rgb_color HSLToRGB(const rgb_color& c);
// Table-assisted forms of the two conversions above for byte inputs, giving
// the same bytes for every input; meant for per-pixel loops.
void RGBToHSLFast(uint8_t r, uint8_t g, uint8_t b, uint8_t* h, uint8_t* s, uint8_t* l);
void HSLToRGBFast(uint8_t h, uint8_t s, uint8_t l, uint8_t* r, uint8_t* g, uint8_t* b);

// Four-float colour, nominally 0..1; opaque white by default. The arithmetic
// operators act on r, g and b and leave alpha alone.
class KW_ColorVector {
public:
    float r;
    float g;
    float b;
    float a;

    KW_ColorVector() : r(1.0f), g(1.0f), b(1.0f), a(1.0f) {}
    KW_ColorVector(float ar, float ag, float ab) : r(ar), g(ag), b(ab), a(1.0f) {}
    KW_ColorVector(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}
    KW_ColorVector(rgb_color c) { Set(c); }

    void Set(float ar, float ag, float ab)
    {
        r = ar;
        g = ag;
        b = ab;
        a = 1.0f;
    }
    void Set(float ar, float ag, float ab, float aa)
    {
        r = ar;
        g = ag;
        b = ab;
        a = aa;
    }
    void Set(rgb_color c);
    void Set(const KW_ColorVector& c)
    {
        r = c.r;
        g = c.g;
        b = c.b;
        a = c.a;
    }

    float Mag() const;
    float SquaredMag() const { return r * r + g * g + b * b; }
    // Clamps all four components to 0..1.
    void Normalize();
    // r, g, b := 1 - value.
    void Invert()
    {
        r = 1.0f - r;
        g = 1.0f - g;
        b = 1.0f - b;
    }

    bool IsBlack() const { return r < 1e-6f && g < 1e-6f && b < 1e-6f; }
    bool IsWhite() const { return r > 0.999999f && g > 0.999999f && b > 0.999999f; }
    bool IsOpaque() const { return a > 0.999999f; }
    bool IsTransparent() const { return a < 1e-6f; }

    // Each component times 255, rounded half away from zero, clamped to 0..255.
    rgb_color AsColorStruct() const;
    operator rgb_color() const { return AsColorStruct(); }
    uint8_t AsPixel8() const;
    uint16_t AsPixel15() const;
    uint16_t AsPixel16() const;
    uint32_t AsPixel32() const;

    KW_ColorVector operator+=(const KW_ColorVector& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        return *this;
    }
    KW_ColorVector operator-=(const KW_ColorVector& c)
    {
        r -= c.r;
        g -= c.g;
        b -= c.b;
        return *this;
    }
    KW_ColorVector operator*=(const KW_ColorVector& c)
    {
        r *= c.r;
        g *= c.g;
        b *= c.b;
        return *this;
    }
    KW_ColorVector operator*=(float f)
    {
        r *= f;
        g *= f;
        b *= f;
        return *this;
    }
    KW_ColorVector operator/=(float f)
    {
        r /= f;
        g /= f;
        b /= f;
        return *this;
    }

    KW_ColorVector operator+(const KW_ColorVector& c) const
    {
        return KW_ColorVector(r + c.r, g + c.g, b + c.b, a);
    }
    KW_ColorVector operator-(const KW_ColorVector& c) const
    {
        return KW_ColorVector(r - c.r, g - c.g, b - c.b, a);
    }
    KW_ColorVector operator*(const KW_ColorVector& c) const
    {
        return KW_ColorVector(r * c.r, g * c.g, b * c.b, a);
    }
    KW_ColorVector operator*(float f) const { return KW_ColorVector(r * f, g * f, b * f, a); }
    KW_ColorVector operator/(float f) const { return KW_ColorVector(r / f, g / f, b / f, a); }
};

inline KW_ColorVector operator*(float f, const KW_ColorVector& c)
{
    return KW_ColorVector(f * c.r, f * c.g, f * c.b, c.a);
}

// The display toolkit's RGB colour map layout: 256 entries whose low 24 bits
// are 0xRRGGBB, their count, and a pointer the toolkit keeps for itself.
struct KW_DisplayColorMap {
    uint32_t colors[256];
    int32_t n_colors;
    void* toolkit_private;
};

// What GetTables hands out: the map's colours and its inverse table.
struct KW_ColorMapTables {
    int32_t count;
    const uint32_t* colors; // count entries 0xAARRGGBB
    const uint8_t* inverse; // 32768 bytes, or null
};

// 256-colour map with an inverse table over a 5-5-5 cube of colour cells
// (cell = (b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3)) that holds the index of
// the map colour nearest to each cell's centre.
class KW_ColorMap {
public:
    enum {
        kInverseSize = 32768
    };

    KW_ColorMap();
    ~KW_ColorMap();
    KW_ColorMap(const KW_ColorMap&) = delete;
    KW_ColorMap& operator=(const KW_ColorMap&) = delete;

    void Clear();
    bool IsValid() const { return fCount != 0; }

    // Loads the 256 built-in colours, then BuildTables. 0, or -5 when empty.
    int SetStandardColors(bool buildInverse);
    // Fills the display block; with the flag also builds the inverse table.
    void BuildTables(bool buildInverse);

    // One table lookup; 0 when there is no inverse table.
    uint8_t NearestIndex(uint8_t r, uint8_t g, uint8_t b) const
    {
        return fInverse ? fInverse[(b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3)] : 0;
    }

    KW_DisplayColorMap* GdkCmap() { return &fDisplay; }
    KW_ColorMap* Self() { return this; }
    const KW_ColorMap* Self() const { return this; }
    // 0, or -5 when the map is empty.
    int GetTables(KW_ColorMapTables& out) const;

    int32_t Count() const { return fCount; }
    const uint32_t* Colors() const { return fColors; }
    const uint8_t* InverseTable() const { return fInverse; }

    // The global map, built with SetStandardColors(true) on first use
    // (thread-safe); afterwards only read.
    static KW_ColorMap& Default();

private:
    int32_t fCount;
    uint32_t* fColors;
    uint8_t* fInverse;
    KW_DisplayColorMap fDisplay;
};

#endif // KW_COLOR_H
