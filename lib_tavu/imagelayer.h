// ImageLayer: a layer that shows a picture file (layer type 2) as a
// rectangle centred on the layer's origin, sized in layer units (a negative
// size is derived from the pixel size: the image shows at its pixel size in
// a frame of the document's size).
//
// Rendering draws the image through the polygon rasteriser (optionally
// supersampled) as one quad, or as a grid of triangles when the image is
// seen in perspective or warped by the parent bone or switch layer's bones
// (parent bone -3; not at frame 0, the rest pose, unless a bone tool is
// active). The editing view draws it through XGraphics at the view's pixel
// depth. SWF output puts a JPEG or PNG file into the movie as a bitmap-filled
// clip built once and placed every frame; other formats give a clip without
// fill; a layer that is not flat is left out.
//
// The pixels are loaded on first use and again whenever the depth needed
// changes (32-bit for rendering, the view's depth for the editing view). A
// file that cannot be read shows a built-in placeholder picture. The 32-bit
// pixels of a layer in a document come from the document's image cache and
// are shared with every other layer showing the same file; a tinted layer,
// one without a document and the pixels converted to another depth are the
// layer's own.
//
// A layer is drawn by one thread at a time.
#ifndef TAVU_LIB_TAVU_IMAGELAYER_H
#define TAVU_LIB_TAVU_IMAGELAYER_H

#include <memory>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_path.h"
#include "lib_tavu/tavulayer.h"

class KW_Raster;
class SWF_Bitmap;
class SWF_Fill;
class SWF_MovieClip;
class SWF_Shape;

class ImageLayer : public TavuLayer {
public:
    // The placeholder picture's size.
    static constexpr int kPlaceholderWidth = 65;
    static constexpr int kPlaceholderHeight = 73;

    // Parent bone -3: the image is deformed by the bones, not its matrix.
    ImageLayer();
    ~ImageLayer() override;

    int LayerType() const override;
    // The layer block: the generic values, the image path (relative paths
    // resolved against the document's folder), the movie-alpha switch and
    // the shape.
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    // The base evaluation, then the layer script.
    void SetCurFrame(int frame) override;
    // Editing view: outlines in modes 2, 8 and 9 (only the current layer in
    // 9), SWF output in mode 5, the image in the other modes.
    void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
              RenderSettings* settings) override;
    int CountRenderItems() override;
    void RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* target, KW_BitmapInfo* work, int item,
                    RenderSettings* settings) override;
    // Flat as a layer and not deformed by a parent skeleton.
    bool IsFlat() override;

    // Sets the path, frees the pixels and lets the size be derived again.
    void SetSourceImage(const char* path);
    const char* SourceImage() const { return fImagePath.Text(); }
    // The loaded pixels' size; -1 when none are loaded.
    int PixelWidth() const { return Pixels()->Width(); }
    int PixelHeight() const { return Pixels()->Height(); }
    // The pixels shown: shared ones or the layer's own.
    const KW_BaseImage* Pixels() const { return fShared ? fShared.get() : &fImage; }
    void SetShape(float width, float height);
    void GetShape(float* width, float* height) const;
    void SetAviAlpha(bool on) { fAviAlpha = on; }
    bool HasAviAlpha() const { return fAviAlpha; }
    // Tinting toward the view's background (takes effect at the next load).
    void SetTinted(bool on) { fTinted = on; }
    // The layer's own pixels (empty while it shows shared ones).
    KW_BaseImage* Image() { return &fImage; }
    // Loads the image file into image (32-bit), tinted when asked; 0 on
    // success.
    int LoadImage(KW_BaseImage* image);
    // Places the image in the SWF movie of the graphics object.
    void DrawSwf(TavuDoc* doc, XGraphics* graphics);

    // Fills the image with the placeholder picture (32-bit).
    static int MakePlaceholder(KW_BaseImage* image);

private:
    // While a component of the size is negative: the height derived from
    // the pixels (when forced, or when it is the negative one), then the
    // width from the height.
    void ApplyDefaultSize(TavuDoc* doc, bool both);
    // Lets go of the pixels, then loads them 32-bit: shared through the
    // document's image cache, or into the layer's own image; the
    // placeholder when the file cannot be read.
    void LoadPixels();
    // Lets go of the pixels, then loads them at the depth (8, 15, 16, else
    // 32) into the layer's own image.
    void LoadPixelsAtDepth(int depth);
    // Whether the image is warped by the parent's bones.
    bool IsWarped() const;
    // Whether the current matrix shows the image plane in perspective.
    bool InPerspective(TavuDoc* doc, const KW_Matrix& current) const;

    KW_Path fImagePath;
    bool fAviAlpha = false;
    bool fTinted = false;
    KW_Vector2 fShape{-1.0f, -1.0f};
    KW_BaseImage fImage;                         // own pixels
    std::shared_ptr<const KW_BaseImage> fShared; // or shared ones
    SWF_MovieClip* fSwfClip = nullptr;           // owned, with its parts below
    SWF_Shape* fSwfShape = nullptr;
    SWF_Fill* fSwfFill = nullptr;
    SWF_Bitmap* fSwfBitmap = nullptr;
};

#endif
