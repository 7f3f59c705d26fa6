/*
 * Plain C-style entry points over the SWF classes: each call forwards to one method or factory.
 * Every call that acts on an existing handle checks it for null first, doing nothing or returning
 * null, and save returns -1. Constructors and the file or data loaders forward without checks and
 * return whatever the class or factory gives. Each destroy call is a plain delete, so destroying a
 * null handle does nothing.
 */
#include "swf/swf_api.h"

SWF_Movie* newSWFMovie()
{
    return new SWF_Movie();
}
// delete on null does nothing, so a failed newSWFMovie can be destroyed without a check.
void destroySWFMovie(SWF_Movie* movie)
{
    delete movie;
}
void SWFMovie_setRate(SWF_Movie* movie, float framesPerSecond)
{
    if (movie)
        movie->SetRate(framesPerSecond);
}
void SWFMovie_setDimension(SWF_Movie* movie, float width, float height)
{
    if (movie)
        movie->SetDimension(width, height);
}
void SWFMovie_setNumberOfFrames(SWF_Movie* movie, int frames)
{
    if (movie)
        movie->SetNumberOfFrames(frames);
}
void SWFMovie_setBackground(SWF_Movie* movie, uint8_t r, uint8_t g, uint8_t b)
{
    if (movie)
        movie->SetBackground(r, g, b);
}
void SWFMovie_setSoundStream(SWF_Movie* movie, SWF_SoundStream* stream)
{
    if (movie)
        movie->SetSoundStream(stream);
}
// The character goes to Add as given; only the movie is checked.
SWF_DisplayItem* SWFMovie_add(SWF_Movie* movie, SWF_Character* character)
{
    return movie ? movie->Add(character) : nullptr;
}
void SWFMovie_remove(SWF_Movie* movie, SWF_DisplayItem* item)
{
    if (movie)
        movie->Remove(item);
}
void SWFMovie_nextFrame(SWF_Movie* movie)
{
    if (movie)
        movie->NextFrame();
}
// A null movie gives -1 without calling Save; path and compression are forwarded unchecked.
long SWFMovie_save(SWF_Movie* movie, const char* path, int compression)
{
    return movie ? movie->Save(path, compression) : -1;
}

// path is not checked here; the result is whatever FromMp3File returns.
SWF_SoundStream* newSWFSoundStreamFromPath(const char* path)
{
    return SWF_SoundStream::FromMp3File(path);
}
// data and size go to FromMp3Data unchecked.
SWF_SoundStream* newSWFSoundStreamFromData(const uint8_t* data, size_t size)
{
    return SWF_SoundStream::FromMp3Data(data, size);
}
void destroySWFSoundStream(SWF_SoundStream* stream)
{
    delete stream;
}

SWF_MovieClip* newSWFMovieClip()
{
    return new SWF_MovieClip();
}
void destroySWFMovieClip(SWF_MovieClip* clip)
{
    delete clip;
}
void SWFMovieClip_setNumberOfFrames(SWF_MovieClip* clip, int frames)
{
    if (clip)
        clip->SetNumberOfFrames(frames);
}
SWF_DisplayItem* SWFMovieClip_add(SWF_MovieClip* clip, SWF_Character* character)
{
    return clip ? clip->Add(character) : nullptr;
}
void SWFMovieClip_labelFrame(SWF_MovieClip* clip, const char* label)
{
    if (clip)
        clip->LabelFrame(label);
}
void SWFMovieClip_nextFrame(SWF_MovieClip* clip)
{
    if (clip)
        clip->NextFrame();
}

SWF_Shape* newSWFShape()
{
    return new SWF_Shape();
}
void destroySWFShape(SWF_Shape* shape)
{
    delete shape;
}
// A null shape gives a null fill; the colour bytes pass through unchanged.
SWF_Fill* SWFShape_addSolidFill(SWF_Shape* shape, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return shape ? shape->AddSolidFill(r, g, b, a) : nullptr;
}
// gradient and flags go to AddGradientFill as given, and gradient is not checked for null.
SWF_Fill* SWFShape_addGradientFill(SWF_Shape* shape, SWF_Gradient* gradient, uint8_t flags)
{
    return shape ? shape->AddGradientFill(gradient, flags) : nullptr;
}
SWF_Fill* SWFShape_addBitmapFill(SWF_Shape* shape, SWF_Bitmap* bitmap, uint8_t flags)
{
    return shape ? shape->AddBitmapFill(bitmap, flags) : nullptr;
}
void SWFShape_setRightFill(SWF_Shape* shape, SWF_Fill* fill)
{
    if (shape)
        shape->SetRightFill(fill);
}
void SWFShape_setLine(SWF_Shape* shape, unsigned short width, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (shape)
        shape->SetLine(width, r, g, b, a);
}
void SWFShape_movePenTo(SWF_Shape* shape, double x, double y)
{
    if (shape)
        shape->MovePenTo(x, y);
}
void SWFShape_drawLineTo(SWF_Shape* shape, double x, double y)
{
    if (shape)
        shape->DrawLineTo(x, y);
}
void SWFShape_drawCurveTo(SWF_Shape* shape, double controlX, double controlY, double anchorX, double anchorY)
{
    if (shape)
        shape->DrawCurveTo(controlX, controlY, anchorX, anchorY);
}
void SWFShape_end(SWF_Shape* shape)
{
    if (shape)
        shape->End();
}

void destroySWFFill(SWF_Fill* fill)
{
    delete fill;
}
void SWFFill_rotate(SWF_Fill* fill, float degrees)
{
    if (fill)
        fill->Rotate(degrees);
}
void SWFFill_scaleXY(SWF_Fill* fill, float x, float y)
{
    if (fill)
        fill->ScaleXY(x, y);
}
void SWFFill_move(SWF_Fill* fill, float dx, float dy)
{
    if (fill)
        fill->Move(dx, dy);
}
void SWFFill_moveTo(SWF_Fill* fill, float x, float y)
{
    if (fill)
        fill->MoveTo(x, y);
}
SWF_Gradient* newSWFGradient()
{
    return new SWF_Gradient();
}
void destroySWFGradient(SWF_Gradient* gradient)
{
    delete gradient;
}
void SWFGradient_addEntry(SWF_Gradient* gradient, float ratio, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (gradient)
        gradient->AddEntry(ratio, r, g, b, a);
}

SWF_Bitmap* newSWFJpegBitmap_fromPath(const char* path)
{
    return SWF_Bitmap::FromJpegFile(path);
}
// The path goes to FromPngFile as given, and its result is returned unchanged.
SWF_Bitmap* newSWFDBLBitmapData_fromPngFile(const char* path)
{
    return SWF_Bitmap::FromPngFile(path);
}
void destroySWFBitmap(SWF_Bitmap* bitmap)
{
    delete bitmap;
}

// Display items have no destroy call here; these setters only check the item for null.
void SWFDisplayItem_scaleTo(SWF_DisplayItem* item, float x, float y)
{
    if (item)
        item->ScaleTo(x, y);
}
void SWFDisplayItem_rotateTo(SWF_DisplayItem* item, float degrees)
{
    if (item)
        item->RotateTo(degrees);
}
void SWFDisplayItem_moveTo(SWF_DisplayItem* item, float x, float y)
{
    if (item)
        item->MoveTo(x, y);
}
// The four multipliers go to SetColorMult unchanged.
void SWFDisplayItem_setColorMult(SWF_DisplayItem* item, float r, float g, float b, float a)
{
    if (item)
        item->SetColorMult(r, g, b, a);
}
