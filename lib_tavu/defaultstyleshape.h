// DefaultStyleShape: the style palette's shape whose style new shapes copy.
//
// Process-wide and main-thread only. Null until the style palette is built
// (the application clears it at start-up); the palette owns the shape. When
// a document closes the main window clears both of its style references,
// which may name styles of that document. Read by everything that makes a
// shape or shows the style a new shape would get (the script interface, the
// text builder, the preview widgets).
#ifndef TAVU_LIB_TAVU_DEFAULTSTYLESHAPE_H
#define TAVU_LIB_TAVU_DEFAULTSTYLESHAPE_H

class T_Shape;

extern T_Shape* DefaultStyleShape;

#endif
