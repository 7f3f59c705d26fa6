// PrefsDlog: the modal Preferences dialog: the editing options and editor
// colours of gPrefs, the interface colour scheme (gColors) with a live
// preview on sample widgets, and the "UseLargeFonts" user setting.
//
// The options, editor colours and the large-fonts setting are stored only
// by OK. The scheme changes live while the GUI swatches change; the dialog
// keeps a copy of the 38 colours from its construction and puts it back on
// Cancel. Main thread, under the window lock.
#ifndef TAVU_APP_PREFSDLOG_H
#define TAVU_APP_PREFSDLOG_H

#include "ui/core/kw_settings_colors.h"
#include "ui/kw_dialog.h"

class KW_CheckBox;
class KW_ColorSwatch;
class KW_LayoutView;

// The six colours the user picks; every other derived scheme colour follows
// from them.
struct SchemeBaseColors {
    rgb_color background;    // DialogBackground
    rgb_color widgetOutline; // WidgetOutline
    rgb_color widgetFill;    // WidgetFill
    rgb_color text;          // Text
    rgb_color disabledText;  // DisabledText
    rgb_color textHighlight; // TextHighlight
};

// Writes the six base colours and the colours derived from them into the
// scheme; BackCol, Light1, Light2, Dark1, Dark2 and MenuBackground are left
// alone. Colours are scaled in floats on red, green and blue, then rounded
// half away from zero and clamped to bytes; alpha stays 255.
void DeriveColorScheme(const SchemeBaseColors& base, KW_InterfaceColors* scheme);

class PrefsDlog : public KW_Dialog {
public:
    // Messages of its controls.
    static constexpr int kEditorResetMessage = 4230;
    static constexpr int kGuiColorMessage = 4250;
    static constexpr int kGuiResetMessage = 4251;

    static constexpr int kOptionCount = 10;
    static constexpr int kEditorColorCount = 6;
    static constexpr int kGuiColorCount = 6;

    explicit PrefsDlog(KW_Wnd* owner);
    ~PrefsDlog() override;

    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool ok) override;
    void Finished(int result) override;

    // The controls, in the order of their tables (for the tests and the
    // main window's needs).
    KW_CheckBox* OptionBox(int index) const;
    KW_ColorSwatch* EditorSwatch(int index) const;
    KW_ColorSwatch* GuiSwatch(int index) const;
    KW_CheckBox* LargeFontsBox() const { return fLargeFonts; }

private:
    KW_LayoutView* BuildOptionsPage();
    KW_LayoutView* BuildEditorPage();
    KW_LayoutView* BuildGuiPage();
    // The scheme from the six GUI swatches, then the dialog drawn again.
    void ApplyGuiSwatches();

    KW_InterfaceColors fSavedColors;
    KW_CheckBox* fOptions[kOptionCount] = {};
    KW_ColorSwatch* fEditorSwatches[kEditorColorCount] = {};
    KW_ColorSwatch* fGuiSwatches[kGuiColorCount] = {};
    KW_CheckBox* fLargeFonts = nullptr;
};

#endif
