// DefaultStyleShape: the style palette's shape whose style new shapes copy.
//
// Process-wide and main-thread only. Null until the style palette is built
// (the application clears it at start-up); the palette owns the shape. When
// a document closes the main window clears both of its style references,
// which may name styles of that document.
#ifndef TAVU_APP_PANELS_DEFAULTSTYLESHAPE_H
#define TAVU_APP_PANELS_DEFAULTSTYLESHAPE_H

class T_Shape;

extern T_Shape* DefaultStyleShape;

#endif
