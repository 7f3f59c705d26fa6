// TextDlog: the modal Insert Text dialog. It asks for a line of text, a font
// of the font list (listed alphabetically) and two options, and shows the
// text in the chosen font, following every key and every change of the
// font. It keeps its values in the preferences "InsertTextText",
// "InsertTextFont" (the line of the sorted list), "InsertTextOneFill" and
// "InsertText_CenterH", so that it reopens as it was left, and on OK the
// chosen font's display name (process-wide, not saved: InsertTextFontName).
// It changes no document: the caller builds the text after OK
// (BuildInsertedText).
//
// The document is not owned. Main thread, under the dialog window's lock.
#ifndef TAVU_APP_INSERTTEXTDLOG_H
#define TAVU_APP_INSERTTEXTDLOG_H

#include "scripting/textshapebuilder.h"
#include "ui/kw_dialog.h"

class KW_CheckBox;
class KW_FontPreview;
class KW_TextControl;
class KW_TextList;
class T_Mesh;
class TavuDoc;

class TextDlog : public KW_Dialog {
public:
    // Sent by the text field after every edit and by the font list when its
    // selection changes.
    static constexpr int kMsgTextOrFontChanged = 4701;

    TextDlog(TavuDoc* document, KW_Wnd* owner);

    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool ok) override;
    bool OnValidate() override { return true; }

    KW_TextControl* TextField() const { return fText; }
    KW_CheckBox* OneFillBox() const { return fOneFill; }
    KW_CheckBox* CenterBox() const { return fCenter; }
    KW_TextList* FontList() const { return fFonts; }
    KW_FontPreview* Preview() const { return fPreview; }

private:
    // The preview shows the field's text in the selected font, at once.
    void ShowPreview();

    TavuDoc* fDocument;              // not owned
    KW_TextControl* fText = nullptr; // the controls are owned by the view tree
    KW_CheckBox* fOneFill = nullptr;
    KW_CheckBox* fCenter = nullptr;
    KW_TextList* fFonts = nullptr;
    KW_FontPreview* fPreview = nullptr;
};

// The display name of the font chosen at the last OK of the run; "" before.
const char* InsertTextFontName();

// Builds the dialog's last text ("InsertTextText", with InsertTextFontName,
// "InsertTextOneFill" and "InsertText_CenterH", on line 0) into the mesh at
// the frame for a document height in pixels. The caller prepares the undo
// step first; progress may be null.
void BuildInsertedText(T_Mesh* mesh, int frame, int documentHeight, TextProgress progress);

#endif
