// SWF movies, movie clips and display items.
//
// SWF_Movie collects the frames of one movie and writes it as an SWF file of
// version 8: zlib-compressed ("CWS") or, on request, uncompressed ("FWS").
// Stage size in pixels (stored in twips), frame rate (stored as 8.8 fixed
// point, so 1/256 to 255 frames per second), background colour, and an
// optional MP3 sound stream. Add places a shape or movie clip on top of the
// display list and gives back its display item; Remove takes an item off
// again; NextFrame ends the frame. Characters are defined in the movie the
// first time they are placed, with the bitmaps and shapes they use before
// them; ids and depths are 16-bit, so a movie that would need more than 65535
// characters, or more than 65535 depths at once, or more than 65535 frames,
// stops taking additions and fails to save with a clear error (Error(),
// SWF_LastError()) instead of writing a corrupt file.
//
// Depths: an item goes one above the topmost item on the display list, so
// the depths of removed items are used again once nothing above them remains
// (a movie that removes all of a frame's items after each frame starts
// every frame again at depth 1).
//
// SWF_MovieClip is a sprite: its own timeline of frames with display items
// and frame labels. It is defined in each movie it is placed in, with the
// frames it has at that moment; its frame count is the larger of the count
// set and the frames it has.
//
// SWF_DisplayItem is one placement. Its scale, rotation (degrees,
// counter-clockwise on screen), position (pixels) and colour multipliers may
// change until the frame ends; a change made in a later frame moves the item
// in that frame. Items belong to their movie or clip: Remove frees them.
#ifndef TAVU_SWF_SWF_MOVIE_H
#define TAVU_SWF_SWF_MOVIE_H

#include "swf/swf_internal.h"
#include "swf/swf_shape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SWF_SoundStream;

class SWF_DisplayItem {
public:
    void ScaleTo(double x, double y);
    void RotateTo(double degrees);
    void MoveTo(double x, double y);
    void SetColorMult(double r, double g, double b, double a);

    int Depth() const { return fDepth; }
    const SWF_ItemState& State() const { return fState; }

private:
    friend class SWF_Timeline;
    SWF_DisplayItem(SWF_Timeline* owner, int depth) : fOwner(owner), fDepth(depth) {}

    SWF_Timeline* fOwner;
    int fDepth;
    SWF_ItemState fState;
    long fPendingEntry = -1; // index of this item's entry whose state is not yet fixed
};

class SWF_MovieClip : public SWF_Character {
public:
    SWF_MovieClip();

    // The declared frame count (at least 1).
    void SetNumberOfFrames(int frames);
    // Places a shape or clip in the current frame; null when the character
    // is null, is this clip or contains it, or no depth is left.
    SWF_DisplayItem* Add(SWF_Character* character);
    bool Remove(SWF_DisplayItem* item);
    void LabelFrame(const char* label);
    void NextFrame();
    const char* Error() const;

private:
    SWF_ClipData* D() const;
};

class SWF_Movie {
public:
    SWF_Movie();
    ~SWF_Movie();
    SWF_Movie(const SWF_Movie&) = delete;
    SWF_Movie& operator=(const SWF_Movie&) = delete;

    void SetRate(double framesPerSecond);
    void SetDimension(double width, double height); // pixels
    void SetNumberOfFrames(int frames);
    void SetBackground(uint8_t r, uint8_t g, uint8_t b);
    // Streams the sound from the current frame on; false when the movie
    // already has a stream or the stream is null.
    bool SetSoundStream(SWF_SoundStream* stream);

    SWF_DisplayItem* Add(SWF_Character* character);
    bool Remove(SWF_DisplayItem* item);
    void NextFrame();

    // The file's bytes. compression < 0 writes an uncompressed "FWS" file,
    // 0..9 a "CWS" file compressed at that zlib level (above 9 counts as 9).
    // False (Error() says why) when the movie cannot be written.
    bool Output(int compression, std::vector<uint8_t>& out);
    // Writes the file through a temporary file beside it, replacing the path
    // only when every byte is written: the file size, or -1 (Error() and
    // SWF_LastError() say why; no file is left behind).
    long Save(const char* path, int compression);

    // Empty, or why the movie cannot be written: the first failure that
    // stops the movie (too many characters, depths or frames), else the
    // reason the last Output or Save failed.
    const char* Error() const;

private:
    bool Define(const std::shared_ptr<SWF_CharacterData>& character);
    void Fail(const std::string& text);   // stops the movie
    void Report(const std::string& text); // this Output or Save failed

    SWF_Timeline fTimeline;
    SWF_DefineContext fContext;
    double fRate = 12.0;
    double fWidth = 320.0, fHeight = 240.0;
    int fDeclaredFrames = 0;
    uint8_t fBackground[3] = {255, 255, 255};
    std::shared_ptr<SWF_SoundData> fSound;
    std::string fError;
    std::string fLastFailure;
};

#endif // TAVU_SWF_SWF_MOVIE_H
