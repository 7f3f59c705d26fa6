// Setting up an SWF export: fitting the document to the stage sizes SWF
// players handle well, creating the movie into the export's RenderSettings
// (the render job then adds one movie frame per rendered frame) and saving
// and freeing it when the render has ended.
//
// The export window, the batch exporter and the command-line renderer share
// these steps. The movie is owned by the settings from SetUpSwfMovie until
// SaveSwfMovie; the sound stream SetUpSwfMovie gives back is the caller's
// until it passes it to SaveSwfMovie. One thread at a time.
#ifndef TAVU_LIB_TAVU_SWFSETUP_H
#define TAVU_LIB_TAVU_SWFSETUP_H

#include <cstdint>

class RenderSettings;
class SWF_SoundStream;
class TavuLayer;

// The longest stage side an export writes; larger documents are scaled down.
const int kSwfMaxStageSide = 1024;

// Whether an output format number means an SWF movie: at or above the image
// writer count and not the layered (PSD) format index.
bool IsSwfFormat(int32_t format);

// Without a layer: a document wider or taller than 1024 pixels is scaled so
// that its longer side is 1024 (the other side rounded, proportions kept),
// and the settings' frame image is re-allocated at the new size (32 bits,
// filled with the document's background colour). Then every top-level layer
// is prepared. With a layer: a particle layer shows all its particles
// (unless the settings ask for reduced particles) and restarts at frame 0;
// the children of a group kind are prepared in turn.
void FitDocumentForSWF(RenderSettings* settings, TavuLayer* layer);

// Fits the document and creates the movie into settings->swfMovie: the
// document's rate (halved with half frame rate), the frame image's size,
// end - start + 1 frames (halved, toward zero, with half frame rate) and the
// background colour the document had before fitting. When the export starts
// at the document's first frame and the soundtrack (an MP3 companion file
// preferred) is an MP3 file, its sound stream is attached; one that cannot be
// read or streamed is left out with one line on the console (standard error
// without one) naming it and the reason, and the movie goes on without
// sound. Gives back that stream, or null. A movie the settings already held
// is freed first.
SWF_SoundStream* SetUpSwfMovie(RenderSettings* settings);

// When the settings hold a movie: saves it to the settings' output path at
// compression level 9, frees it and clears settings->swfMovie. The stream
// is freed in every case. The bytes written, or -1 when there was no movie
// or it could not be written (SWF_LastError says why).
long SaveSwfMovie(RenderSettings* settings, SWF_SoundStream* stream);

#endif
