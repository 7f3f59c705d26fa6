// The preview views that scripts put into their dialogs (TAVU package):
//
// - KW_FontPreview shows a sample text in a font of the font list, in the
//   fill colour a new shape would get, on white behind a dark colour and on
//   black behind a light one.
// - KW_MeshPreview shows a one-layer vector drawing that the script builds
//   through Mesh() and can turn into shapes; AutoZoom fits the view to it.
//
// Both are owned by the view or layout they are added to (scripts create
// them through the TAVU functions FontPreview and MeshPreview and never
// delete them). The mesh preview owns its private document, which owns the
// vector layer, and its graphics object. Main thread, under the window lock.
#ifndef TAVU_SCRIPTING_PREVIEWWIDGETS_H
#define TAVU_SCRIPTING_PREVIEWWIDGETS_H

#include "foundation/kw_string.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "ui/kw_view.h"

class MeshLayer;
class T_Mesh;

class KW_FontPreview : public KW_View {
public:
    // The text colour's length (red, green and blue as fractions) from which
    // the background is black.
    static constexpr float kLightText = 0.8660254f;

    KW_FontPreview(int width, int height, int followFlags);

    // Null gives an empty text or name. Neither redraws: Refresh shows them.
    void SetPreviewText(const char* text);
    void SetFontName(const char* name);
    const char* PreviewText() const { return fText.Text(); }
    const char* FontName() const { return fFontName.Text(); }

    // Draws, then shows the view's area in the window.
    void Refresh() override;
    void Draw() override;

private:
    KW_String fText;
    KW_String fFontName;
};

class KW_MeshPreview : public KW_View {
public:
    // Display quality bits while the layer draws (fills, outlines, smooth
    // images, masking, transparency and antialiasing).
    static constexpr int kPreviewQuality = 0x1ec;
    static constexpr float kFitZoom = 0.9f;
    static constexpr float kMinZoom = 0.01f;

    // The private document is width x height pixels with one empty vector
    // layer.
    KW_MeshPreview(int width, int height, int followFlags);
    ~KW_MeshPreview() override;

    // The layer's mesh, owned by the layer.
    T_Mesh* Mesh();
    // A new shape of the selected segments in the style of the style
    // palette's shape for new shapes, with an outline and, when fill, a
    // fill; the other shapes are deselected. False, with nothing added, when
    // no segment is selected or a fill would have two closed ones or fewer.
    // No question is asked about a shape with the same edges.
    bool CreateShape(bool fill);
    // Pans and zooms onto the drawing (the document frame while the mesh has
    // fewer than two points). Nothing before the first Draw; no redraw.
    void AutoZoom();

    // Draw points the graphics object at the view's part of the pane image;
    // Refresh draws into that part again (nothing of the layer before the
    // first Draw) and shows it.
    void Refresh() override;
    void Draw() override;

    TavuDoc& Document() { return fDoc; }
    XGraphics& Graphics() { return fGraphics; }

private:
    void DrawPreview();

    TavuDoc fDoc;
    MeshLayer* fLayer = nullptr; // owned by fDoc
    XGraphics fGraphics;
    bool fHasTarget = false; // a Draw has given the graphics object its target
};

// The TAVU script functions: new previews following left and top.
KW_FontPreview* FontPreview(int width, int height);
KW_MeshPreview* MeshPreview(int width, int height);

#endif
