// MouseEvent: the mouse record a tool script's "OnMouseDown", "OnMouseMoved"
// and "OnMouseUp" receive (TAVU.MouseEvent). The editing canvas keeps one for
// its whole life and refills it for every press, motion and release; scripts
// read and write its members but never create, copy or delete one.
#ifndef TAVU_SCRIPTING_MOUSEEVENT_H
#define TAVU_SCRIPTING_MOUSEEVENT_H

#include "foundation/kw_geometry.h"

class TavuView;

struct MouseEvent {
    TavuView* view = nullptr; // the canvas of the event (not owned)
    KW_Point pt;              // pointer position, view pixels
    KW_Point startPt;         // where the button went down
    KW_Vector2 vec;           // pt in the current layer's document coordinates
    KW_Vector2 startVec;      // startPt in the same coordinates
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
    float penPressure = 0.0f; // 0 when the device reports none
};

#endif
