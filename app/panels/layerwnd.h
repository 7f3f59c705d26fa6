// LayerWnd: the floating layers panel.
//
// Four picture buttons (New Layer with its menu of the eight kinds, Duplicate,
// Delete, Layer Settings) over the layer list (LayerView) in a scrolling view.
// The main window builds it once, hands it every new or opened document (null
// when the document closes) and forwards 1006 to it when the document
// changes. The panel points at the document without owning it.
//
// What the panel posts that it does not handle itself (1000, 1001, 1005,
// 1007, 10040, 10050) goes on to its owner, the main window.
//
// Main thread, under the window lock.
#ifndef TAVU_APP_LAYERWND_H
#define TAVU_APP_LAYERWND_H

#include <memory>

#include "foundation/kw_string.h"

#include "ui/kw_layer.h"
#include "lib_tavu/tavulayer.h" // DuplicateLayerName
#include "ui/kw_wnd.h"

class KW_Button;
class KW_Menu;
class KW_ScrollingView;
class LayerView;
class TavuDoc;
class TavuLayer;

class LayerLayer : public KW_Layer {
public:
    LayerLayer();
    void Draw() override;

    KW_Button* NewButton() const { return fNewButton; }
    KW_Button* DuplicateButton() const { return fDuplicateButton; }
    KW_Button* DeleteButton() const { return fDeleteButton; }
    KW_Button* SettingsButton() const { return fSettingsButton; }
    LayerView* List() const { return fList; }
    KW_ScrollingView* Scroller() const { return fScroller; }

private:
    // All views are owned through the pane's view tree.
    KW_Button* fNewButton = nullptr;
    KW_Button* fDuplicateButton = nullptr;
    KW_Button* fDeleteButton = nullptr;
    KW_Button* fSettingsButton = nullptr;
    LayerView* fList = nullptr;
    KW_ScrollingView* fScroller = nullptr;
};

class LayerWnd : public KW_Wnd {
public:
    // Messages the panel handles.
    static constexpr int kMsgDocumentChanged = 1006;
    static constexpr int kMsgNewLayerMenu = 5001;
    static constexpr int kMsgDuplicate = 5002;
    static constexpr int kMsgDelete = 5003;
    static constexpr int kMsgSettings = 5004;
    static constexpr int kMsgNewVector = 5010;
    static constexpr int kMsgNewImage = 5011;
    static constexpr int kMsgNewNote = 5017;
    static constexpr int kMsgParticlesOnOff = 5030;
    static constexpr int kMsgSwitchChildFirst = 5100;
    static constexpr int kMsgSwitchChildLast = 5299;
    // Channel ids handed to the timeline as new keys.
    static constexpr int kSwitchChannelId = 10040;
    static constexpr int kRunningChannelId = 10050;

    LayerWnd(KW_Wnd* owner, TavuDoc* doc);
    ~LayerWnd() override;

    void SetDefaultPlacement();
    void SetDocument(TavuDoc* doc);
    TavuDoc* Document() const { return fDocument; }
    // Creates an image layer from the file (the main window's image import).
    void AddImageLayer(const char* path);

    // kind: 5010 to 5017; path: the image of an image layer, or null.
    void NewLayer(int kind, const char* path);
    void DuplicateLayer();
    void DeleteLayer();
    void OpenLayerSettings();

    void HandleMessage(KW_Message* message) override;
    void WindowCreated() override;
    void WindowClosed() override;
    void SizeLimits(KW_Point* smallest, KW_Point* largest) override;

    LayerLayer* Content() const { return fContent; }
    KW_Menu* NewLayerMenu() const { return fNewLayerMenu.get(); }

protected:
    // Asks whether the current layer may be deleted (a warning alert);
    // true for "Yes".
    virtual bool ConfirmDelete();

private:
    void UpdateDeleteButton();
    void EnableButtons(bool enabled);
    void ToggleParticles();
    void ShowSwitchChild(int index);

    TavuDoc* fDocument = nullptr;   // not owned
    LayerLayer* fContent = nullptr; // owned by the window's pane stack
    std::unique_ptr<KW_Menu> fNewLayerMenu;
};

#endif
