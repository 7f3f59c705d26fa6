// KeyEvent: the key record a tool script's "OnKeyDown" receives
// (TAVU.KeyEvent). The main pane builds one for each key press handed to the
// current tool and destroys it after the call; scripts read and write its
// members but never create, copy or delete one. The record owns its key
// text: a script that assigns `key` gives the record a copy of the string.
#ifndef TAVU_SCRIPTING_KEYEVENT_H
#define TAVU_SCRIPTING_KEYEVENT_H

#include "foundation/kw_string.h"

#include <cstdint>

class TavuView;

struct KeyEvent {
    TavuView* view = nullptr; // the canvas that had the keyboard (not owned)
    KW_String key;            // the typed character as a text; "" by default
    int32_t keyCode = 0;      // printable character or a KW.GUI key constant
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
};

#endif
