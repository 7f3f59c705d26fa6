// TextShapeBuilder: turns a line of text into points, curves and filled
// shapes of a vector layer's mesh, from the unscaled glyph outlines of a
// font of the font list (ui/kw_fontlist.h; one font unit = 1/4096 document
// unit). The shapes are made as the script interface's CreateShape makes
// them. Used by the Insert Text command and ScriptInterface::InsertText.
// Main thread only.
#ifndef TAVU_SCRIPTING_TEXTSHAPEBUILDER_H
#define TAVU_SCRIPTING_TEXTSHAPEBUILDER_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "foundation/kw_geometry.h"

#include <cstdint>

class T_Mesh;

using TextProgress = void (*)(bool done, float fraction);

class TextShapeBuilder {
public:
    // One font unit in document units.
    static constexpr float kFontUnit = 0.000244140625f;
    // The curvature of a peaked corner.
    static constexpr float kCorner = 0.001f;
    // The most off-curve points one run holds; a longer run is cut there.
    static constexpr int kMaxRun = 64;

    TextShapeBuilder(T_Mesh* mesh, int frame);
    ~TextShapeBuilder();

    // Builds the text at baseline -line face heights; one shape for the
    // line or one per character; centred on x = 0 when asked. The added
    // points end up selected. progress may be null. The mesh is tidied
    // once, when the text is built.
    void BuildText(const char* fontName, const char* text, int documentHeight, bool oneFill, bool centerH,
                   int line, TextProgress progress);
    // The most points BuildText adds for the text in the font, the glyphs
    // it builds and their contours (all 0 when the font is not found).
    struct Count {
        int64_t points = 0;
        int64_t glyphs = 0;
        int64_t contours = 0;
    };
    static Count CountText(const char* fontName, const char* text);
    // Walks the outline's contours into the mesh; the last stays open.
    void AddOutline(const FT_Outline* outline);
    void AddPoint(KW_Vector2 v, bool connect, bool corners);
    // n off-curve points, the last one ending the run.
    void AddCurveRun(int n, const KW_Vector2* p);
    void MoveTo(KW_Vector2 v);
    void LineTo(KW_Vector2 v);
    void CloseContour();

private:
    void SetCorner(int pointIndex);

    int fContourStart = -1;
    KW_Vector2 fLastPoint;
    KW_Vector2 fPenOffset;
    KW_Vector2 fContourStartPoint;
    int fFrame;
    T_Mesh* fMesh;             // not owned
    bool fHoldCleanUp = false; // BuildText tidies the mesh once, at its end
};

#endif
