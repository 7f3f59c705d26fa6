// Brush images: the records of the image files of the program's "brushes"
// folder, stamped along outlines by styles that name them.
//
// A brush file's name carries the brush's default settings after an
// underscore: "chalk_1_30_50.png" means align with the curve (1), a jitter
// angle of 30 degrees and a spacing of 50 percent. Dark parts of the picture
// are the brush: the render image is white with alpha 255 minus the
// picture's red value, and the view image is a copy of it that the editing
// view recolours.
//
// The global brush list is filled once at start-up and emptied at the end;
// in between it does not change, so render threads may look brushes up.
#ifndef TAVU_LIB_TAVU_T_BRUSH_H
#define TAVU_LIB_TAVU_T_BRUSH_H

#include "foundation/kw_typedlist.h"
#include "foundation/kw_bitmap.h"
#include "foundation/kw_string.h"

class BrushImage {
public:
    BrushImage();
    ~BrushImage();

    BrushImage(const BrushImage&) = delete;
    BrushImage& operator=(const BrushImage&) = delete;

    // Takes the name and the settings from the path and loads the picture;
    // false when the image file cannot be read.
    bool Load(const char* path);

    KW_String fName;           // the file name with its extension
    bool fAlign;               // default of a style's fBrushAlign
    float fJitter;             // default of fBrushJitter, radians
    float fSpacing;            // default of fBrushSpacing
    KW_BaseImage fPicture;     // the image file as loaded
    KW_BaseImage fRenderImage; // 32-bit, white, alpha 255 - picture red
    KW_BaseImage fViewImage;   // 32-bit copy of fRenderImage
};

// The global brush list, in load order: filled by LoadBrushesFrom, emptied
// by FreeBrushes; it owns the brushes.
KW_OwnedList<BrushImage>& BrushList();

// The first record of the brush list whose fName equals name exactly
// (case-sensitive); null when none.
BrushImage* FindBrush(const char* name);

// Appends a record for every file of the folder whose MIME super-type (by
// its extension) is "image", in the order the folder lists them; a file that
// cannot be loaded is skipped. A folder that cannot be opened adds nothing.
// Answers the number of records added.
int LoadBrushesFrom(const char* folder);
// Deletes every record of the brush list, the last first.
void FreeBrushes();

#endif
