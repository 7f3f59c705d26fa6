// The application's own message codes: what windows, panes and views post
// so that the main window brings the editor up to date. Posting dispatches
// at once; a code a handler does not take passes up to its owner and on to
// the main window, which routes it (TavuWnd::HandleMessage).
#ifndef TAVU_APP_TAVUMESSAGES_H
#define TAVU_APP_TAVUMESSAGES_H

enum {
    // The main pane brings its controls up to date and gives the current
    // canvas the focus.
    kMsgUpdate = 1000,
    // Every canvas redraws.
    kMsgRedraw = 1001,
    // The canvases other than the current one redraw (the main pane takes it).
    kMsgRedrawOthers = 1002,
    // The display quality changed: the main pane and every canvas redraw.
    kMsgQualityChanged = 1003,
    // The document's current time changed.
    kMsgFrameChanged = 1004,
    // The document's layers changed.
    kMsgLayersChanged = 1005,
    // The document changed: every window that shows it brings itself up to date.
    kMsgDocumentChanged = 1006,
    // The current canvas takes the keyboard focus.
    kMsgFocusCanvas = 1007,
    // The current layer's selection changed (a script's
    // UpdateSelectedChannels): the timeline, when open, shows the rows of the
    // selected channels again.
    kMsgSelectedChannels = 1008,
    // Playback stops.
    kMsgStopPlayback = 1102,
    // File: Save As; the save dialog answers with the same code and "path".
    kMsgSaveAs = 3114,
    // The soundtrack: set (with "path") or chosen.
    kMsgSetSoundtrack = 3207,
};

#endif
