// RenderSettings: the settings of one export (which document, into which
// frame image, with which quality switches, which frame range, and where
// the frames go), and the small pixel helpers that the layer render path,
// the group kinds and the render job share.
//
// The caller owns the record and everything it points to, except the
// anti-aliasing graphics object and the layered-image writer, which the
// render job creates and deletes itself.
#ifndef TAVU_LIB_TAVU_RENDERSETTINGS_H
#define TAVU_LIB_TAVU_RENDERSETTINGS_H

#include <cstdint>

#include "foundation/kw_path.h"

class KW_BaseImage;
class KW_Raster3D;
class PsdWriter;
class SWF_Movie;
class TavuDoc;
class XGraphics;
struct KW_BitmapInfo;

class RenderSettings {
public:
    // The defaults: no document or images, anti-aliasing, shape and layer
    // effects on, every other switch off, frames 0 to 0, no output path,
    // format 0, margin 0.
    RenderSettings();

    TavuDoc* document;              // the document to render; the job moves its frame
    KW_BaseImage* frameImage;       // the output frame, allocated by the caller
    XGraphics* aaGraphics;          // anti-aliased drawing straight into the frame (job's)
    KW_BaseImage* supersampleImage; // scratch for supersampled anti-aliasing; null = none
    KW_Raster3D* depthRaster;       // depth buffer of 3D layers; the caller deletes it
    bool draftMode;                 // draw through the editing-view drawing
    // The ten switches.
    bool antialias;        // anti-aliased edges
    bool shapeEffects;     // apply shape effects
    bool layerEffects;     // layer effects and blend modes through the off-screen path
    bool variableWidths;   // variable line widths in SWF output
    bool halfSize;         // the caller halves the document and the frame image
    bool halfFrameRate;    // every second frame
    bool reducedParticles; // particle layers draw fewer particles
    bool extraSmooth;      // margin 256 instead of 64, finer supersampling
    bool ntscSafe;         // colours mapped into 16..235
    bool noPremultiply;    // transparent background, unpremultiplied output
    int32_t startFrame;
    int32_t endFrame;
    KW_Path outputPath; // the frame number goes before the extension
    // An image writer index, kLayeredImageFormat, or any other value at or
    // above the writer count for SWF.
    int32_t format;
    int32_t margin;       // off-screen margin in pixels (2, 64 or 256), set by the job
    PsdWriter* psdWriter; // layered file of the current frame (job's)
    SWF_Movie* swfMovie;  // the movie receiving the frames; the caller's
};

// The output format number of the layered image file.
const int32_t kLayeredImageFormat = 4096;

// Composites a 32-bit source onto the destination at (x, y), clipped, with
// the blend operation of a layer's blend mode (0 normal, 1 multiply,
// 2 screen, 3 overlay, 4 add, 5 difference, 6 hue, 7 saturation, 8 colour,
// 9 luminosity; any other value normal), alpha updated.
void BlendBitmapByMode(int mode, const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y);

// The four-character blend key of a layered file's layer record for a
// blend mode ("norm" for normal, add and unknown modes).
const char* LayeredBlendKey(int mode);

// Clears every pixel of a 32-bit bitmap to (0, 0, 0, 0).
void ClearBitmap(KW_BitmapInfo* bitmap);

#endif
