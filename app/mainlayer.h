// MainLayer: the main window's pane, which will carry the menu bar, the tool
// bar, the canvases and the control strip.
//
// For now it is a plain pane that fills the window and follows its size;
// it offers the operations the main window calls, so that the full pane
// replaces it without changes to the window. It takes the codes that the
// full pane's dispatcher takes (update, redraw the other canvases, frame
// changed, stop playback, soundtrack) and passes everything else up to the
// window, so that no code bounces between the two.
//
// Main thread, under the window lock.
#ifndef TAVU_APP_MAINLAYER_H
#define TAVU_APP_MAINLAYER_H

#include "ui/kw_layer.h"

class KW_View;
class TavuDoc;
class ToolScript;

class MainLayer : public KW_Layer {
public:
    // Placed and sized to the frame (window coordinates).
    explicit MainLayer(KW_Rect frame);

    void HandleMessage(KW_Message* message) override;

    // The document the canvases show (not owned), null for none.
    void SetDocument(TavuDoc* document) { fDocument = document; }
    TavuDoc* Document() const { return fDocument; }
    // The current tool script (not owned), null for none.
    void SetTool(ToolScript* tool) { fTool = tool; }
    ToolScript* Tool() const { return fTool; }
    // Forgets the document.
    void ClearDocument() { fDocument = nullptr; }
    // Every canvas draws the document again.
    void RedrawCanvases() {}
    // The document's layers changed: the controls that list them follow.
    void LayersChanged() {}

    // The canvas that has the keyboard focus last, null when none.
    KW_View* CurrentCanvas() const { return nullptr; }
    // The tool-bar controls whose frames give the window's smallest width:
    // the display quality pop-up, the current-layer pop-up and the last
    // playback button ("Jump To End"). Null while there is no tool bar.
    KW_View* QualityPopup() const { return fQualityPopup; }
    KW_View* LayerPopup() const { return fLayerPopup; }
    KW_View* JumpToEndButton() const { return fJumpToEndButton; }

protected:
    // Set by whoever builds the tool bar; views of this pane's tree, not
    // owned here.
    KW_View* fQualityPopup = nullptr;
    KW_View* fLayerPopup = nullptr;
    KW_View* fJumpToEndButton = nullptr;

private:
    TavuDoc* fDocument = nullptr;
    ToolScript* fTool = nullptr;
};

#endif
