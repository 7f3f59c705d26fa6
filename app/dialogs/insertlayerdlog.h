// InsertLayerDlog: the modal Insert Object dialog. It lists the top-level
// layers of a second (source) document, top first, with a preview of the
// chosen one; on OK that layer moves, with copies of the styles its shapes
// use renamed "<layer> - <style>", into the open (target) document above
// its current layer, and the target's undo history is emptied.
//
// Neither document is owned; the source may be changed (styles renamed,
// the layer taken out) and is not used again by the caller. Main thread,
// under the dialog window's lock.
#ifndef TAVU_APP_INSERTLAYERDLOG_H
#define TAVU_APP_INSERTLAYERDLOG_H

#include <memory>
#include <string>

#include "ui/kw_dialog.h"
#include "ui/kw_view.h"

class KW_TextList;
class TavuDoc;
class TavuLayer;
class XGraphics;

// The view that draws one layer of a document on the document's background.
class LayerPreview : public KW_View {
public:
    // Display quality bits while the preview draws: fills, outlines, smooth
    // images, masking, transparency and antialiasing.
    static constexpr int kPreviewQuality = 0x1ec;

    LayerPreview();
    ~LayerPreview() override;

    // Neither is owned; either may be null. Refresh shows the change.
    void SetLayer(TavuDoc* document, TavuLayer* layer);
    TavuLayer* Layer() const { return fLayer; }
    void Draw() override;
    // Draws the layer again, then copies the view to the window.
    void Refresh() override;

private:
    TavuDoc* fDocument = nullptr; // not owned
    TavuLayer* fLayer = nullptr;  // not owned
    std::unique_ptr<XGraphics> fGraphics;
};

class InsertLayerDlog : public KW_Dialog {
public:
    static constexpr int kMsgSelectionChanged = 8800;

    InsertLayerDlog(TavuDoc* target, TavuDoc* source, KW_Wnd* owner);
    ~InsertLayerDlog() override;

    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool ok) override;

    KW_TextList* List() const { return fList; }
    LayerPreview* Preview() const { return fPreview; }

private:
    // The source layer of list line i (top of the stack first); null outside.
    TavuLayer* SourceLayer(int line) const;

    TavuDoc* fTarget;                 // not owned
    TavuDoc* fSource;                 // not owned
    KW_TextList* fList = nullptr;     // owned by the view tree
    LayerPreview* fPreview = nullptr; // owned by the view tree
};

// "<base>", or "<base> <n>" with the smallest n from 2 up that no style of
// the document is named.
std::string UnusedStyleName(const TavuDoc* document, const std::string& base);

// Moves the source's top-level layer into the target above the target's
// current layer (into its group when it has one, else the top level), with
// copies of the source styles it uses renamed "<layer> - <style>". Empties
// the target's undo history, sets it dirty and makes the layer current.
// False, with nothing changed, when the layer is not a top-level layer of
// the source.
bool MoveLayerIntoDocument(TavuDoc* target, TavuDoc* source, TavuLayer* layer);

#endif
