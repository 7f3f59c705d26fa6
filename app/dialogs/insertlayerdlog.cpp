/*
 * Moves one top-level layer of a source document into a target document, and provides the dialog
 * that picks it. MoveLayerIntoDocument renames and copies the styles the layer uses, takes the
 * layer out of the source and inserts it above the target's current layer; UnusedStyleName finds
 * style names the target lacks. LayerPreview draws the chosen layer into its own bitmap.
 * InsertLayerDlog fills its list and preview in the false transfer, redraws the preview on each
 * selection change and does the move on OK.
 */
#include "app/dialogs/insertlayerdlog.h"

#include "app/dialogs/dlog_common.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_layout.h"
#include "ui/kw_textlist.h"

namespace {

const int kListSide = 256;
const int kPreviewSide = 256;
const int kMsgCurrentLayerChanged = 1005;
const int kMsgDocumentChanged = 1006;
// Room the style copy's memory stream starts with (it grows).
const int32_t kStyleStreamCapacity = 128;
const int kFirstNameCounter = 2;
const int kNewStyleFrame = 0;
const int kPreviewDrawMode = 4;
const int kViewModeDocument = 2;
const int kViewModePixels = 1;
const float kPreviewCurveStep = 5.0f;

// A new style read back from what the style writes; null when it cannot be.
T_Style* CopyOfStyle(T_Style* style)
{
    // The copy is a round trip: the style writes itself into the stream, the stream rewinds, and a
    // fresh style reads it back. If the read fails, the unique_ptr frees the partial copy.
    KW_MemStream stream;
    if (stream.OpenWrite(kStyleStreamCapacity) != 0)
        return nullptr;
    style->Write(&stream);
    stream.Rewind();
    auto copy = std::make_unique<T_Style>(kNewStyleFrame);
    if (!copy->Read(&stream))
        return nullptr;
    return copy.release();
}

} // namespace

std::string UnusedStyleName(const TavuDoc* document, const std::string& base)
{
    std::string name = base;
    // The loop runs while the name is taken. Example: with "Red" and "Red 2" taken, it tries "Red
    // 2" and then returns "Red 3".
    for (int n = kFirstNameCounter; document->StyleByName(name.c_str()) != nullptr; n++)
        name = base + " " + std::to_string(n);
    return name;
}

bool MoveLayerIntoDocument(TavuDoc* target, TavuDoc* source, TavuLayer* layer)
{
    // A negative LayerID means the layer is not a top-level layer of the source; the function
    // returns before anything changes.
    if (target == nullptr || source == nullptr || layer == nullptr || source->LayerID(layer) < 0)
        return false;
    target->PrepUndo(nullptr);
    target->SetDirty();

    for (int i = source->CountStyles() - 1; i >= 0; i--) {
        T_Style* style = source->Style(i);
        // Only styles that the layer uses are carried over; the other source styles stay behind.
        if (style == nullptr || !source->IsStyleUsed(style, layer))
            continue;
        const std::string oldName = style->fName.Text();
        const std::string newName = UnusedStyleName(target, std::string(layer->Name()) + " - " + oldName);
        // The style is renamed in the source and under the given layer before it is copied, so the
        // copy is written with the new name the layer now refers to.
        source->RenameStyle(oldName.c_str(), newName.c_str(), layer);
        style->fName = newName.c_str();
        T_Style* copy = CopyOfStyle(style);
        // A style that cannot be copied is left out of the target.
        if (copy != nullptr)
            target->AddStyle(copy);
    }

    // The layer leaves the source before it enters the target, so at no point do both documents
    // hold it.
    source->RemoveLayer(layer);
    TavuLayer* current = target->CurrentLayer();
    GroupLayer* parent = current != nullptr ? current->Parent() : nullptr;
    // When the current layer sits in a group, the new layer goes into that group beside it;
    // otherwise it goes at the target's top level, also when there is no current layer.
    if (parent != nullptr)
        parent->InsertLayer(layer, current, true);
    else
        target->InsertLayer(layer, current, true);
    target->SetCurrentLayer(layer);
    // Runs after the insertion so the moved layer's style names are resolved against the target's
    // styles, including the copies just added.
    target->ResolveStyles(nullptr);
    return true;
}

// --- LayerPreview -------------------------------------------------------------------

LayerPreview::LayerPreview() : KW_View(3), fGraphics(std::make_unique<XGraphics>())
{
    KW_View::ResizeTo(kPreviewSide, kPreviewSide);
    SetPreferredSize(kPreviewSide, kPreviewSide);
}

LayerPreview::~LayerPreview() = default;

void LayerPreview::SetLayer(TavuDoc* document, TavuLayer* layer)
{
    fDocument = document;
    fLayer = layer;
}

void LayerPreview::Draw()
{
    KW_BitmapInfo* bitmap = Bitmap();
    // Nothing is drawn when the view has no bitmap or the graphics cannot take it as their buffer.
    if (bitmap == nullptr || fGraphics->SetBuffer(bitmap) != 0)
        return;
    XGraphics& g = *fGraphics;
    g.Clear(fDocument != nullptr ? fDocument->BackColor() : gPrefs.TavuColBack);
    if (fLayer != nullptr && fDocument != nullptr) {
        // The global quality flags are replaced by kPreviewQuality only while the layer draws, and
        // are restored afterwards.
        const int savedQuality = gPrefs.QualityFlags;
        gPrefs.QualityFlags = kPreviewQuality;
        g.SetViewMode(kViewModeDocument);
        g.SetAntialiasing(true);
        g.BeginDraw();
        g.SetCurveStep(kPreviewCurveStep);
        int drawMode = kPreviewDrawMode;
        fLayer->Draw(fDocument, &g, &drawMode, nullptr, nullptr);
        g.EndDraw();
        g.SetViewMode(kViewModePixels);
        g.BeginDraw();
        g.EndDraw();
        gPrefs.QualityFlags = savedQuality;
    }
    g.SetViewMode(kViewModePixels);
    g.BeginDraw();
    g.SetColor(gColors.WidgetOutline);
    // The outline runs along the bitmap's outermost pixels, over the drawn layer.
    g.FrameRect(KW_Rect(0, 0, bitmap->width - 1, bitmap->height - 1));
    g.EndDraw();
}

void LayerPreview::Refresh()
{
    // Draw runs first so the copy to the window shows the current layer.
    Draw();
    KW_View::Refresh();
}

// --- InsertLayerDlog ----------------------------------------------------------------

InsertLayerDlog::InsertLayerDlog(TavuDoc* target, TavuDoc* source, KW_Wnd* owner)
    : KW_Dialog(AppString(8800, "Insert Object"), owner, 3),
      fTarget(target),
      fSource(source)
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    fList = new KW_TextList(kMsgSelectionChanged, 3);
    fList->ResizeTo(kListSide, kListSide);
    fList->SetPreferredSize(kListSide, kListSide);
    fPreview = new LayerPreview();
    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->AddChild(fList, ALIGN_LEFT, 0);
    layout->AddChild(fPreview, ALIGN_LEFT, 0);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

InsertLayerDlog::~InsertLayerDlog() = default;

TavuLayer* InsertLayerDlog::SourceLayer(int line) const
{
    if (fSource == nullptr || line < 0 || line >= fSource->CountLayers())
        return nullptr;
    return fSource->Layer(fSource->CountLayers() - line - 1);
}

void InsertLayerDlog::HandleMessage(KW_Message* message)
{
    if (message->fWhat == kMsgSelectionChanged) {
        fPreview->SetLayer(fSource, SourceLayer(fList->SelItem()));
        fPreview->Refresh();
        return;
    }
    KW_Dialog::HandleMessage(message);
}

void InsertLayerDlog::TransferValues(bool ok)
{
    if (!ok) {
        // The false transfer fills the list. With an empty or missing source the list stays empty,
        // and the preview gets a null layer and shows only the background.
        const int count = fSource != nullptr ? fSource->CountLayers() : 0;
        for (int line = 0; line < count; line++)
            fList->AddItem(SourceLayer(line)->Name());
        fList->SetSelItem(0);
        fPreview->SetLayer(fSource, SourceLayer(0));
        fPreview->Refresh();
        return;
    }
    // With no selection, SourceLayer returns null and the move returns false, so neither message
    // is posted.
    if (MoveLayerIntoDocument(fTarget, fSource, SourceLayer(fList->SelItem()))) {
        PostMessage(kMsgCurrentLayerChanged);
        PostMessage(kMsgDocumentChanged);
    }
}
