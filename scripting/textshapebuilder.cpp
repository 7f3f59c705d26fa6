/*
 * Turns text into mesh geometry: BuildText reads each byte's unscaled glyph outline, and
 * AddOutline walks it through MoveTo, LineTo, AddCurveRun and CloseContour, which share fLastPoint
 * and fContourStart. AddPoint scales every position by kFontUnit and adds fPenOffset. The new
 * points are then filled as one shape or one per glyph, optionally centred on x, and left
 * selected. Mesh clean-up stays off until BuildText ends.
 */
#include "scripting/textshapebuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include FT_GLYPH_H

#include "graphics/kw_font.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "scripting/scriptinterface.h"
#include "ui/kw_fontlist.h"

namespace {

// Glyphs are read unscaled, without hinting and without bitmaps.
const FT_Int32 kGlyphLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP;

// Converts font units to document units: with offset (0.1, 0), the position (2048, 4096) becomes
// (0.6, 1.0).
KW_Vector2 Scaled(KW_Vector2 v, KW_Vector2 offset)
{
    return KW_Vector2(v.x * TextShapeBuilder::kFontUnit + offset.x,
                      v.y * TextShapeBuilder::kFontUnit + offset.y);
}

KW_Vector2 Mid(KW_Vector2 a, KW_Vector2 b)
{
    return KW_Vector2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

// Selects the points from `from` on and no others; those before `checked`
// are known to be unselected.
void SelectOnly(T_Mesh* mesh, int from, int checked = 0)
{
    // Starting at checked spares each call from rescanning the points of earlier glyphs.
    for (int i = std::max(0, checked); i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fSelected = i >= from;
}

// Fills the selected points appended from `from` on (see AppendedSelection).
void FillSelection(T_Mesh* mesh, int frame, int documentHeight, const AppendedSelection& from)
{
    // The fill looks only at geometry appended from `from` on; a negative result is skipped.
    const int shape = CreateShapeFromSelection(true, mesh, frame, static_cast<float>(documentHeight), from);
    if (shape >= 0 && mesh->GetShape(shape) != nullptr)
        mesh->GetShape(shape)->fHasOutline = false;
}

} // namespace

TextShapeBuilder::TextShapeBuilder(T_Mesh* mesh, int frame) : fFrame(frame), fMesh(mesh) {}

TextShapeBuilder::~TextShapeBuilder() = default;

// Sharpens the point on its first curve; a missing point, or one on no curve, is left alone.
void TextShapeBuilder::SetCorner(int pointIndex)
{
    T_Point* p = fMesh->GetPoint(pointIndex);
    if (p == nullptr || p->GetNumCurves() == 0)
        return;
    int index = 0;
    T_Curve* curve = p->GetCurve(0, index);
    if (curve != nullptr)
        curve->SetCurvature(index, kCorner, fFrame);
}

// fLastPoint stays unscaled for AddCurveRun's midpoints. The corners flag sharpens both the new
// point and the one before it, so each LineTo segment gets corners at both ends.
void TextShapeBuilder::AddPoint(KW_Vector2 v, bool connect, bool corners)
{
    fLastPoint = v;
    const KW_Vector2 pos = Scaled(v, fPenOffset);
    if (connect)
        fMesh->AppendPoint(pos, fFrame);
    else
        fMesh->AddLonePoint(pos, fFrame);
    if (corners) {
        const int n = fMesh->GetNumPoints();
        SetCorner(n - 1);
        SetCorner(n - 2);
    }
}

// Two controls give a point between p[0] and the midpoint of the last point and p[1]: with last
// (0,0) and p (10,10),(20,0), it adds (10,5) then (20,0). Three controls give the midpoint of p[0]
// and p[1], then p[2]. Longer runs keep every second control from p[1] plus the end, so n = 6 adds
// p[1], p[3], p[5].
void TextShapeBuilder::AddCurveRun(int n, const KW_Vector2* p)
{
    if (n <= 0 || p == nullptr)
        return;
    if (n == 1) {
        AddPoint(p[0], true, false);
    } else if (n == 2) {
        AddPoint(Mid(Mid(fLastPoint, p[1]), p[0]), true, false);
        AddPoint(p[1], true, false);
    } else if (n == 3) {
        AddPoint(Mid(p[0], p[1]), true, false);
        AddPoint(p[2], true, false);
    } else {
        for (int i = 1; i < n - 2; i += 2)
            AddPoint(p[i], true, false);
        AddPoint(p[n - 1], true, false);
    }
}

// Records the contour's first index and unscaled position for CloseContour.
void TextShapeBuilder::MoveTo(KW_Vector2 v)
{
    CloseContour();
    fContourStart = fMesh->GetNumPoints();
    fContourStartPoint = v;
    AddPoint(v, false, false);
}

void TextShapeBuilder::LineTo(KW_Vector2 v)
{
    AddPoint(v, true, true);
}

// Adds a cornered point at the start position, welds it onto the first point and corners the
// mesh's last point; clearing fContourStart makes a second call do nothing.
void TextShapeBuilder::CloseContour()
{
    if (fContourStart < 0 || fMesh->GetNumPoints() == 0)
        return;
    AddPoint(fContourStartPoint, true, true);
    fMesh->WeldPoints(fMesh->GetNumPoints() - 1, fContourStart, fFrame);
    SetCorner(fMesh->GetNumPoints() - 1);
    fContourStart = -1;
}

void TextShapeBuilder::AddOutline(const FT_Outline* outline)
{
    if (outline == nullptr || outline->n_points <= 0)
        return;
    auto at = [outline](int i) {
        return KW_Vector2(static_cast<float>(outline->points[i].x), static_cast<float>(outline->points[i].y));
    };
    auto onCurve = [outline](int i) { return (outline->tags[i] & 1) != 0; };
    // Cleared so that MoveTo does not close a contour left open earlier.
    fContourStart = -1;
    MoveTo(at(0));
    fMesh->EnableCleanUp(false);
    const int count = outline->n_points;
    int i = 1;
    int c = 0;
    KW_Vector2 run[kMaxRun];
    while (i < count) {
        // contours[c] is the last point of contour c, so the point after it starts the next
        // contour.
        if (c < outline->n_contours && i == outline->contours[c] + 1) {
            MoveTo(at(i));
            c++;
            i++;
        } else if (onCurve(i)) {
            LineTo(at(i));
            i++;
        } else {
            // A run ends at the next on-curve point, at the contour's end or at the outline's end,
            // and holds at most kMaxRun points: with tags on, off, off, on and i = 1, n = 3 and i
            // moves to 4.
            int n = 0;
            for (int j = i; j < count && n < kMaxRun; j++) {
                run[n++] = at(j);
                const bool endsContour = c < outline->n_contours && outline->contours[c] == j;
                if (j == count - 1 || onCurve(j) || endsContour)
                    break;
            }
            AddCurveRun(n, run);
            i += n;
        }
    }
    if (!fHoldCleanUp)
        fMesh->EnableCleanUp(true);
}

TextShapeBuilder::Count TextShapeBuilder::CountText(const char* fontName, const char* text)
{
    Count count;
    std::unique_ptr<KW_Font> font(OpenFontByFamily(fontName));
    FT_Face face = font != nullptr ? font->Face() : nullptr;
    if (face == nullptr || text == nullptr)
        return count;
    // As BuildText walks each glyph: at most a point per outline point, and
    // one closing each contour.
    for (const char* c = text; *c != '\0'; c++) {
        // Each byte is one character code. A glyph that fails to load is not counted, and 20
        // outline points in 2 contours raise the bound by 23.
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(*c));
        if (FT_Load_Glyph(face, glyph, kGlyphLoadFlags) != 0)
            continue;
        count.glyphs++;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points <= 1)
            continue;
        count.points += face->glyph->outline.n_points + face->glyph->outline.n_contours + 1;
        count.contours += face->glyph->outline.n_contours;
    }
    return count;
}

void TextShapeBuilder::BuildText(const char* fontName, const char* text, int documentHeight, bool oneFill,
                                 bool centerH, int line, TextProgress progress)
{
    std::unique_ptr<KW_Font> font(OpenFontByFamily(fontName));
    FT_Face face = font != nullptr ? font->Face() : nullptr;
    if (face == nullptr || fMesh == nullptr) {
        if (progress != nullptr)
            progress(true, 1.0f);
        return;
    }
    if (progress != nullptr)
        progress(false, 0.0f);
    SelectOnly(fMesh, fMesh->GetNumPoints());
    const int start = fMesh->GetNumPoints();
    // Each glyph's points come with curves of their own, appended after
    // the mesh's: a fill looks at those alone, and the mesh's dangling
    // flags are set again once, when the text is built.
    const AppendedSelection whole = {start, fMesh->GetNumCurves(), fMesh->GetNumShapes()};
    AppendedSelection glyphFrom = whole;
    bool filled = false;
    int selectedFrom = start; // the points before are unselected
    // Tidied once at the end: each tidy walks the whole mesh.
    fHoldCleanUp = true;
    fMesh->EnableCleanUp(false);
    const float baseline = line > 0 ? -static_cast<float>(line) * static_cast<float>(face->height) : 0.0f;
    float penX = 0.0f;
    const bool kerning = FT_HAS_KERNING(face);
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < length; i++) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
        if (kerning && previous != 0 && glyph != 0) {
            FT_Vector delta;
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                penX += static_cast<float>(delta.x); // 1/64 pixels, added as font units
        }
        // A glyph that fails to load neither moves the pen nor becomes the kerning predecessor.
        if (FT_Load_Glyph(face, glyph, kGlyphLoadFlags) != 0)
            continue;
        FT_Glyph copy = nullptr;
        if (FT_Get_Glyph(face->glyph, &copy) == 0) {
            if (copy->format == FT_GLYPH_FORMAT_OUTLINE) {
                const FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(copy)->outline;
                if (outline->n_points > 1) {
                    fPenOffset = KW_Vector2(penX * kFontUnit, baseline * kFontUnit);
                    AddOutline(outline);
                    // AddOutline leaves the glyph's last contour open, so it is closed here.
                    CloseContour();
                }
            }
            FT_Done_Glyph(copy);
        }
        penX += static_cast<float>(face->glyph->advance.x);
        if (!oneFill) {
            // Selects only this glyph's points; glyphFrom then moves past the fill, so the next
            // glyph's fill sees only its own curves and shapes.
            SelectOnly(fMesh, glyphFrom.firstPoint, selectedFrom);
            selectedFrom = glyphFrom.firstPoint;
            FillSelection(fMesh, fFrame, documentHeight, glyphFrom);
            filled = true;
            glyphFrom = {fMesh->GetNumPoints(), fMesh->GetNumCurves(), fMesh->GetNumShapes()};
        }
        if (progress != nullptr)
            progress(false, static_cast<float>(i + 1) / static_cast<float>(length));
        previous = glyph;
    }
    font.reset();

    const int end = fMesh->GetNumPoints();
    if (oneFill) {
        SelectOnly(fMesh, start, selectedFrom);
        FillSelection(fMesh, fFrame, documentHeight, whole);
        filled = true;
    }
    if (filled)
        fMesh->FlagDanglingPoints(false);
    KW_Vector2 centre;
    // New points spanning x 0.2..1.0 shift by 0.6 to span -0.4..0.4; only centre.x is ever set.
    if (centerH && end > start) {
        float lo = fMesh->GetPoint(start)->fPos.x;
        float hi = lo;
        for (int i = start; i < end; i++) {
            lo = std::min(lo, fMesh->GetPoint(i)->fPos.x);
            hi = std::max(hi, fMesh->GetPoint(i)->fPos.x);
        }
        centre.x = (lo + hi) / 2.0f;
    }
    for (int i = start; i < end; i++) {
        T_Point* p = fMesh->GetPoint(i);
        p->fSelected = true;
        p->SetPos(KW_Vector2(p->fPos.x - centre.x, p->fPos.y - centre.y), fFrame);
    }
    // Dropping the hold first lets later AddOutline calls restore clean-up themselves.
    fHoldCleanUp = false;
    fMesh->EnableCleanUp(true);
    if (progress != nullptr)
        progress(true, 1.0f);
}
