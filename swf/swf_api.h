// The SWF writer under the call names the rest of the system uses. Each call
// forwards to one method of the classes in swf_movie.h, swf_shape.h,
// swf_bitmap.h and swf_sound.h (the table in swf/README.md). Every call
// accepts null handles: a call on null does nothing and one that gives
// something back gives null, so a failed constructor or a refused addition
// never crashes the caller.
//
// Ownership: new... and SWFShape_add...Fill give the caller a handle to free
// with the matching destroy... call, in any order. Display items belong to
// their movie or clip (SWFMovie_remove frees a movie's item).
#ifndef TAVU_SWF_SWF_API_H
#define TAVU_SWF_SWF_API_H

#include "swf/swf_bitmap.h"
#include "swf/swf_error.h"
#include "swf/swf_movie.h"
#include "swf/swf_shape.h"
#include "swf/swf_sound.h"

// Movies.
SWF_Movie* newSWFMovie();
void destroySWFMovie(SWF_Movie* movie);
void SWFMovie_setRate(SWF_Movie* movie, float framesPerSecond);
void SWFMovie_setDimension(SWF_Movie* movie, float width, float height);
void SWFMovie_setNumberOfFrames(SWF_Movie* movie, int frames);
void SWFMovie_setBackground(SWF_Movie* movie, uint8_t r, uint8_t g, uint8_t b);
void SWFMovie_setSoundStream(SWF_Movie* movie, SWF_SoundStream* stream);
SWF_DisplayItem* SWFMovie_add(SWF_Movie* movie, SWF_Character* character);
void SWFMovie_remove(SWF_Movie* movie, SWF_DisplayItem* item);
void SWFMovie_nextFrame(SWF_Movie* movie);
// Bytes written, or -1 (SWF_LastError says why). compression: 0..9 writes a
// zlib-compressed file at that level, -1 an uncompressed one.
long SWFMovie_save(SWF_Movie* movie, const char* path, int compression);

// Sound streams (MP3 files).
SWF_SoundStream* newSWFSoundStreamFromPath(const char* path);
// From the bytes of an MP3 file the caller read; SWF_LastError gives the
// reason alone (no file name).
SWF_SoundStream* newSWFSoundStreamFromData(const uint8_t* data, size_t size);
void destroySWFSoundStream(SWF_SoundStream* stream);

// Movie clips.
SWF_MovieClip* newSWFMovieClip();
void destroySWFMovieClip(SWF_MovieClip* clip);
void SWFMovieClip_setNumberOfFrames(SWF_MovieClip* clip, int frames);
SWF_DisplayItem* SWFMovieClip_add(SWF_MovieClip* clip, SWF_Character* character);
void SWFMovieClip_labelFrame(SWF_MovieClip* clip, const char* label);
void SWFMovieClip_nextFrame(SWF_MovieClip* clip);

// Shapes.
SWF_Shape* newSWFShape();
void destroySWFShape(SWF_Shape* shape);
SWF_Fill* SWFShape_addSolidFill(SWF_Shape* shape, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// flags: 0x10 linear, 0x12 radial.
SWF_Fill* SWFShape_addGradientFill(SWF_Shape* shape, SWF_Gradient* gradient, uint8_t flags);
// flags: 0x40 tiled, 0x41 clipped (0x42, 0x43 the same without smoothing).
SWF_Fill* SWFShape_addBitmapFill(SWF_Shape* shape, SWF_Bitmap* bitmap, uint8_t flags);
void SWFShape_setRightFill(SWF_Shape* shape, SWF_Fill* fill);
void SWFShape_setLine(SWF_Shape* shape, unsigned short width, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void SWFShape_movePenTo(SWF_Shape* shape, double x, double y);
void SWFShape_drawLineTo(SWF_Shape* shape, double x, double y);
void SWFShape_drawCurveTo(SWF_Shape* shape, double controlX, double controlY, double anchorX, double anchorY);
void SWFShape_end(SWF_Shape* shape);

// Fills and gradients.
void destroySWFFill(SWF_Fill* fill);
void SWFFill_rotate(SWF_Fill* fill, float degrees);
void SWFFill_scaleXY(SWF_Fill* fill, float x, float y);
void SWFFill_move(SWF_Fill* fill, float dx, float dy);
void SWFFill_moveTo(SWF_Fill* fill, float x, float y);
SWF_Gradient* newSWFGradient();
void destroySWFGradient(SWF_Gradient* gradient);
void SWFGradient_addEntry(SWF_Gradient* gradient, float ratio, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// Bitmaps.
SWF_Bitmap* newSWFJpegBitmap_fromPath(const char* path);
SWF_Bitmap* newSWFDBLBitmapData_fromPngFile(const char* path);
void destroySWFBitmap(SWF_Bitmap* bitmap);

// Display items.
void SWFDisplayItem_scaleTo(SWF_DisplayItem* item, float x, float y);
void SWFDisplayItem_rotateTo(SWF_DisplayItem* item, float degrees);
void SWFDisplayItem_moveTo(SWF_DisplayItem* item, float x, float y);
void SWFDisplayItem_setColorMult(SWF_DisplayItem* item, float r, float g, float b, float a);

// Deleters for owning containers of handles (std::unique_ptr, KW_OwnedList).
struct SWF_ShapeDeleter {
    void operator()(SWF_Shape* shape) const { destroySWFShape(shape); }
};
struct SWF_FillDeleter {
    void operator()(SWF_Fill* fill) const { destroySWFFill(fill); }
};

#endif // TAVU_SWF_SWF_API_H
