// ImageDrag: the mouse drag of an image larger than its view (the export
// frame view, the render preview view): between a press and its release
// each movement is added to the view's offset, which the view clamps when
// it draws. Main thread, under the window lock.
#ifndef TAVU_APP_IMAGEDRAG_H
#define TAVU_APP_IMAGEDRAG_H

#include "foundation/kw_geometry.h"

class ImageDrag {
public:
    void Down(KW_Point point)
    {
        fDragging = true;
        fLastPoint = point;
    }
    // While dragging: adds the movement since the last point to the offset;
    // true when it did (the view then redraws).
    bool Moved(KW_Point point, KW_Point* offset)
    {
        if (!fDragging)
            return false;
        offset->x += point.x - fLastPoint.x;
        offset->y += point.y - fLastPoint.y;
        fLastPoint = point;
        return true;
    }
    void Up() { fDragging = false; }
    bool IsDragging() const { return fDragging; }

private:
    bool fDragging = false;
    KW_Point fLastPoint;
};

#endif
