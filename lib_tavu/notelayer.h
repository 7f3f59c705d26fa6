// NoteLayer: a line of text attached to a place in the scene (layer type 7):
// a reminder, a direction or a comment. It shows as a small framed box at
// the layer's position, always in screen pixels (the layer's scale and
// rotation move the box but never scale or turn it). Edit-only by default,
// so renders leave it out until the user switches that off.
//
// The layer block adds one line to the generic values: "note_text" and the
// text in double quotes (of any length).
#ifndef TAVU_LIB_TAVU_NOTELAYER_H
#define TAVU_LIB_TAVU_NOTELAYER_H

#include "foundation/kw_geometry.h"
#include "foundation/kw_string.h"
#include "lib_tavu/tavulayer.h"

class KW_Font;

class NoteLayer : public TavuLayer {
public:
    // "Empty note.", edit-only.
    NoteLayer();
    ~NoteLayer() override;

    int LayerType() const override;
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    // The base evaluation, then the layer script.
    void SetCurFrame(int frame) override;
    // The note box in every draw mode but the overlay (mode 2: the origin
    // marker of the current note layer) and onion skins (nothing).
    void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
              RenderSettings* settings) override;
    // One item: the note box.
    int CountRenderItems() override;
    void RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* target, KW_BitmapInfo* work, int item,
                    RenderSettings* settings) override;

    const char* NoteText() const { return fNoteText.Text(); }
    // Stores the text without its double-quote characters.
    void SetNoteText(const char* text);

    // The font of the note box: the interface's bold font at the large size.
    static KW_Font* NoteFont();
    // The note box in pixels of the graphics object's target (inclusive):
    // from the screen position of the layer's point (0, 0), the text's width
    // plus one line height and one pixel wide, one and a half line heights
    // high. The graphics object's font must be the note font.
    KW_Rect NoteBox(XGraphics* graphics) const;

private:
    // The box drawn in pixels, its background and then its outline and
    // text each blended into the target at the box's place less the offset.
    void DrawRenderedBox(XGraphics* graphics, const KW_Rect& box, KW_BitmapInfo* target, int offset);

    KW_String fNoteText;
};

#endif
