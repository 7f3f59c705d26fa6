// The note layer: its text, its layer block, the editing-view drawing and
// the render item.
#include "lib_tavu/notelayer.h"

#include <memory>

#include "foundation/kw_iostream.h"
#include "foundation/kw_matrix.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_font.h"
#include "lib_tavu/block_lines.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_colors.h"

using namespace block_lines;

namespace {

const char* const kCodeFile = "lib_tavu/notelayer";
// The reader's checks, as read errors name them.
const int kCheckEnd = 27;
const int kCheckText = 41;

const char* const kDefaultText = "Empty note.";

// The box's background is drawn at most half opaque.
const int kBoxAlpha = 128;

rgb_color WithAlpha(rgb_color c, int alpha)
{
    c.a = (uint8_t)alpha;
    return c;
}

// Draws in pixels of the graphics object's target while it lives: the
// inverse of the current transform pushed, and the scanline filler in use
// (the box is a pixel rectangle; the anti-aliasing filler takes curves only
// and would leave the rectangle unfilled).
class PixelSpace {
public:
    explicit PixelSpace(XGraphics* graphics) : fGraphics(graphics), fAntialias(graphics->Antialiasing())
    {
        KW_Matrix inverse = graphics->CurrentTransform();
        inverse.Invert();
        graphics->Push();
        graphics->ApplyMatrix(inverse);
        if (fAntialias)
            graphics->SetAntialiasing(false);
    }
    ~PixelSpace()
    {
        if (fAntialias)
            fGraphics->SetAntialiasing(true);
        fGraphics->Pop();
    }
    PixelSpace(const PixelSpace&) = delete;
    PixelSpace& operator=(const PixelSpace&) = delete;

private:
    XGraphics* fGraphics;
    bool fAntialias;
};

} // namespace

NoteLayer::NoteLayer() : fNoteText(kDefaultText)
{
    fEditOnly = true;
}

NoteLayer::~NoteLayer() {}

int NoteLayer::LayerType() const
{
    return LT_NOTE;
}

void NoteLayer::SetNoteText(const char* text)
{
    fNoteText.Set(text);
    fNoteText.RemoveAll('"');
}

// ---------------------------------------------------------------------------
// The layer block

void NoteLayer::Write(KW_IoStream* s)
{
    WriteLine(s, "{");
    s->Indent();
    WriteGenericValues(s);
    s->WriteNewline();
    WriteLine(s, "### note layer values");
    BeginLine(s, "note_text");
    s->WriteQuoted(fNoteText.Text());
    s->WriteNewline();
    s->Unindent();
    WriteLine(s, "}");
}

bool NoteLayer::Read(KW_IoStream* s)
{
    ClearPoses();
    return ReadBlockKeywords(s, kCodeFile, kCheckEnd, [&](const KW_String& keyword) {
        if (keyword == "note_text") {
            if (s->ReadQuoted(fNoteText))
                return true;
            s->SetReadError(kCodeFile, kCheckText);
            return false;
        }
        if (ReadGenericValue(s, keyword))
            return true;
        s->SetUnknownKeyword(keyword.Text());
        return false;
    });
}

// ---------------------------------------------------------------------------
// Evaluation and drawing

void NoteLayer::SetCurFrame(int frame)
{
    TavuLayer::SetCurFrame(frame);
    RunLayerScript();
}

KW_Font* NoteLayer::NoteFont()
{
    // The built-in large bold font, which the interface uses at the large
    // size; bitmap fonts only read their tables, so threads may share it.
    static const std::unique_ptr<KW_Font> font(KW_Font::BuiltInFont(KW_Font::kBuiltInLargeBold));
    return font.get();
}

KW_Rect NoteLayer::NoteBox(XGraphics* graphics) const
{
    KW_Point p;
    graphics->WorldToScreen(KW_Vector2(0.0f, 0.0f), p);
    KW_Font* font = NoteFont();
    const int w = font->StringWidth(fNoteText.Text());
    const int lh = font->LineHeight();
    return KW_Rect(p.x, p.y, p.x + w + lh + 1, p.y + lh + (lh + 1) / 2);
}

void NoteLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                     RenderSettings* /*settings*/)
{
    if (graphics == nullptr || drawMode == nullptr)
        return;
    if (*drawMode == DM_ONION || *drawMode == DM_ONION_CURRENT_ONLY)
        return;
    RunLayerScript();
    PushLayerTransform(graphics, doc);

    if (*drawMode == DM_OVERLAY) {
        if (currentLayer == this && DrawsConstructionCurves())
            DrawOriginOverlay(graphics, fOrigin.x, fOrigin.y);
    } else {
        graphics->SetFont(NoteFont());
        const KW_Rect box = NoteBox(graphics);
        PixelSpace pixels(graphics);
        KW_Rect fill = box;
        graphics->SetColor(WithAlpha(gColors.ToolTipBackground, kBoxAlpha));
        graphics->FillRect(fill);
        graphics->SetColor(gColors.Text);
        graphics->FrameRect(box);
        graphics->DrawText(fNoteText.Text(), box, TEXT_CENTER, TEXT_CENTER);
    }
    graphics->Pop();
}

int NoteLayer::CountRenderItems()
{
    return 1;
}

void NoteLayer::RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* target, KW_BitmapInfo* /*work*/,
                           int /*item*/, RenderSettings* settings)
{
    if (graphics == nullptr || target == nullptr)
        return;
    const bool smoothing = graphics->Smoothing();
    graphics->SetSmoothing(false);
    PushLayerTransform(graphics, doc);

    graphics->SetFont(NoteFont());
    const KW_Rect box = NoteBox(graphics);
    const bool sameSize = graphics->Width() == target->width && graphics->Height() == target->height;
    const int offset = sameSize || settings == nullptr ? 0 : settings->margin;
    {
        PixelSpace pixels(graphics);
        DrawRenderedBox(graphics, box, target, offset);
    }
    graphics->Pop();
    graphics->SetSmoothing(smoothing);
}

void NoteLayer::DrawRenderedBox(XGraphics* graphics, const KW_Rect& box, KW_BitmapInfo* target, int offset)
{
    // The part of the box inside the graphics object's target: a box that
    // reaches beyond it is clipped there and lands at its own place.
    KW_Rect clipped = box;
    KW_BitmapInfo part;
    if (graphics->GetSubBitmap(&part, clipped) == 0) {
        const int x = clipped.left - offset;
        const int y = clipped.top - offset;
        KW_Rect fill = box;
        graphics->Clear(0, 0, 0, 0);
        graphics->SetColor(gColors.ToolTipBackground);
        graphics->FillRect(fill);
        BitmapRemapAlpha(&part, 0, 255, kBoxAlpha);
        BitmapBlendNormal(&part, target, x, y, true);

        graphics->Clear(0, 0, 0, 0);
        graphics->SetColor(gColors.Text);
        graphics->FrameRect(box);
        graphics->DrawText(fNoteText.Text(), box, TEXT_CENTER, TEXT_CENTER);
        BitmapBlendNormal(&part, target, x, y, true);
    }
}
