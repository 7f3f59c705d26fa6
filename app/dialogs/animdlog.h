// AnimDlog: the Export Animation dialog. The user chooses the ten render
// switches, the frame range and the output format, and then, through a
// save-file dialog, the output path. The main window allocates the
// RenderSettings record, runs the dialog modally on the open document and,
// on MSG_OK, hands the filled record to a new export window (AnimWnd);
// on MSG_CANCEL it deletes the record.
//
// The dialog remembers the settings it last applied for as long as the
// program runs (never in the settings files): exporting the same document
// again starts from them, another document starts from the defaults with its
// own frame range. The last chosen format item is kept for every document
// and shared with the batch export window. When the main window closes a
// document it calls AnimDlog::ForgetDocument, so that a later document that
// happens to get the same address does not inherit its settings.
//
// Main thread, under the window lock, like every dialog.
#ifndef TAVU_APP_ANIMDLOG_H
#define TAVU_APP_ANIMDLOG_H

#include <cstdint>

#include "foundation/kw_string.h"
#include "lib_tavu/rendersettings.h"
#include "ui/kw_dialog.h"

class KW_CheckBox;
class KW_Menu;
class KW_PopupMenu;
class KW_TextControl;
class TavuDoc;

// The remembered state of the export dialogs (process-wide, zero at start).
extern RenderSettings gLastExportSettings; // the last settings the dialog applied
extern TavuDoc* gLastExportDocument;       // their document, compared by identity
extern bool gExportEndFollowsDocument;     // the last end frame was the document's end
extern int gLastExportFormatItem;          // the last chosen format item (also the batch window's)

// Messages of the dialog.
const int MSG_EXPORT_ENTIRE_ANIMATION = 6401;
const int MSG_EXPORT_FORMAT_FIRST = 6450; // + the item's position
const int MSG_EXPORT_FORMAT_LAST = 6499;

// The image writers the format pop-up lists at most: their items, PSD and
// SWF stay within the format messages.
const int kExportMaxWriterItems = MSG_EXPORT_FORMAT_LAST - MSG_EXPORT_FORMAT_FIRST - 1;

// Frame numbers the dialog accepts.
const int kExportMaxFrame = 1000000;

// The image writers the format pop-up lists (at most kExportMaxWriterItems).
int ExportWriterItemCount();
// The number of items of the format pop-up: the writers, PSD, SWF.
int ExportFormatItemCount();
// The settings' output format of a format item: a writer index, the PSD
// index, or the writer count for SWF (the last item and anything past it).
int32_t ExportFormatOfItem(int item);
// The extension (without '.') of an output format: the writer's, "psd" or
// "swf".
KW_String ExportFormatExtension(int32_t format);
// The file name the save dialog proposes for a document name and a format:
// the name up to its last '.' (the whole name when it has none), then '.'
// and the format's extension when it has one.
KW_String ExportProposedFileName(const char* documentName, int32_t format);

// The ten render switches of a settings record, in their order in
// RenderSettings (0 antialiased edges ... 9 do not premultiply alpha).
const int kExportSwitchCount = 10;
bool& ExportSwitch(RenderSettings& settings, int index);
// Whether a switch applies to SWF output (swf true) or to the other formats:
// the variable line widths only to SWF; antialiased edges, shape and layer
// effects, extra-smooth images, NTSC-safe colours and unpremultiplied alpha
// only to the others; the rest to both.
bool ExportSwitchApplies(int index, bool swf);

// The format menu of the export dialogs, titled "Format": one item per image
// writer (at most kExportMaxWriterItems), "PSD" and swfLabel, posting
// firstMessage + the item's position. The caller owns it.
KW_Menu* NewExportFormatMenu(int firstMessage, const char* swfLabel);

class AnimDlog : public KW_Dialog {
public:
    // Builds the dialog and fills settings from the remembered ones (reset to
    // the defaults and the document's range when they belong to another
    // document). Neither the document nor the settings are owned.
    AnimDlog(TavuDoc* document, RenderSettings* settings, KW_Wnd* owner);
    ~AnimDlog() override;

    void TransferValues(bool ok) override;
    bool OnValidate() override;
    void HandleMessage(KW_Message* message) override;
    // Enables the check boxes that apply to the chosen format.
    void UpdateEnabling();

    // Makes the dialog forget the document whose settings it remembers: the
    // next export, of any document, starts from the defaults. The main window
    // calls it when it closes its document.
    static void ForgetDocument();

    // The controls, for the windows that drive the dialog.
    KW_TextControl* StartField() const { return fStartField; }
    KW_TextControl* EndField() const { return fEndField; }
    KW_PopupMenu* FormatPopup() const { return fFormatPopup; }
    // The check box of a switch, in the order of the switches in
    // RenderSettings (0 antialiased edges ... 9 do not premultiply alpha).
    KW_CheckBox* SwitchBox(int index) const;
    static constexpr int kSwitchCount = kExportSwitchCount;

protected:
    // Opens the save-file dialog proposing the name; its answer comes back
    // as MSG_OK with "path". Tests replace it.
    virtual void ChooseOutputFile(const char* proposedName);

private:
    void BuildControls();
    // Start field := the document's start frame, end field := its end frame
    // (at least the start); the start field selected and focused.
    void ShowEntireAnimation();
    void FocusStartField();
    // The chosen item's position, -1 when none is checked.
    int CheckedFormatItem() const;

    TavuDoc* fDocument;
    int fDocumentEnd;
    RenderSettings* fSettings;
    KW_TextControl* fStartField = nullptr;
    KW_TextControl* fEndField = nullptr;
    KW_PopupMenu* fFormatPopup = nullptr;
    KW_CheckBox* fSwitches[kSwitchCount] = {};
};

#endif
