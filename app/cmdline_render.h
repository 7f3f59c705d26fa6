// Rendering a document from the command line ("tavu -r <document> ...").
//
// RenderFromCommandLine reads the tokens after "-r" (options in any letter
// case; the word after an option is its argument, consumed even when it is
// missing or looks like an option), checks them, opens the document file
// and hands over to RenderDocumentFromCommandLine, which reads the document
// and renders it. Progress and errors are plain lines on standard output.
//
// Options: -v (verbose), -o <output path>, -f jpeg|bmp|tga|png|psd|swf|qt,
// -start <frame>, -end <frame>, and the switches -aa, -shapefx, -layerfx,
// -halfsize, -halffps, -fewparticles, -extrasmooth, -ntscsafe,
// -premultiply and -variablewidths, each followed by "yes" (on) or any
// other word (off). A stray "-r" is ignored. The one other word allowed is
// the document file.
#ifndef TAVU_APP_CMDLINE_RENDER_H
#define TAVU_APP_CMDLINE_RENDER_H

#include <cstdint>
#include <cstdio>

#include "foundation/kw_path.h"

class KW_FileStream;
class Tavu;

// The messages (printf formats where they take a value).
extern const char* const kNoInputFileMessage;         // "No input file specified."
extern const char* const kUnrecognizedArgumentFormat; // "Unrecognized argument: %s\n"
extern const char* const kQuickTimeMessage;
extern const char* const kFileNotOpenedFormat;        // "File could not be opened: %s\n"
extern const char* const kErrorLoadingDocumentFormat; // "Error loading document: %s\n"
extern const char* const kDoneMessage;                // "Done!"
// A render that could not deliver its output: an output folder that cannot
// be written to ("%s"), an output frame that cannot be allocated
// ("%d x %d") or an SWF movie that cannot be saved ("%s: %s", the path and
// the writer's reason).
extern const char* const kOutputFolderFormat;
extern const char* const kFrameNotAllocatedFormat;
extern const char* const kMovieNotWrittenFormat;
extern const char* const kFrameNotRenderedFormat;
extern const char* const kNoFrameImageFormat;
extern const char* const kOutputOverDocumentFormat;

// What the command line asks for. The switches start as the export
// settings record's defaults.
struct CommandLineRenderOptions {
    CommandLineRenderOptions();

    KW_Path inputPath;  // the document, letter case as typed
    KW_Path outputPath; // from -o, else made from the input path
    int format;         // image writer index, PsdFormatIndex or SwfFormatIndex()
    bool verbose;
    int startFrame;          // -1 until set; still negative: the document's start
    int endFrame;            // -1 until set; still negative: the document's end
    bool antialiasedEdges;   // on
    bool shapeEffects;       // on
    bool layerEffects;       // on
    bool variableLineWidths; // off
    bool halfSize;           // off
    bool halfFrameRate;      // off
    bool reducedParticles;   // off
    bool extraSmooth;        // off
    bool ntscSafe;           // off
    bool noPremultiply;      // off
};

// The format number of SWF output: the image writer count + 100
// (IsSwfFormat of lib_tavu/swfsetup.h tells SWF numbers apart).
int SwfFormatIndex();
// The extension a made-up output path gets for a format (".jpg", ".bmp",
// ".tga", ".png", ".psd", ".swf"); ".jpg" for anything else.
const char* FormatExtension(int format);

// Reads the remaining tokens of the command line into options. Prints the
// message and returns false for an unrecognised argument or "-f qt"; true
// otherwise (also when no input file was named).
bool ReadRenderOptions(CommandLineRenderOptions* options, FILE* out);

// Renders from the command line (after OnStart has taken "-r"). 0 when the
// document was rendered; 1 when a message ended the run.
int RenderFromCommandLine(Tavu* app);

// Reads the document from the open input file and renders it as the
// options say, printing "Error loading document: ..." when it cannot be
// read and, verbose, the frame lines (CommandLineRenderProgress) and
// "Done!". Frames go into numbered files beside the output path (the job's
// naming); SWF output is one movie at the output path. The range (where
// -start and -end do not choose) and the size are those the document was
// saved with: its layer scripts first run once it has been read, and what
// they do to its start frame, end frame or size is undone after every
// evaluation. The brushes are loaded; the caller frees them afterwards. 0
// when rendered, 1 otherwise.
int RenderDocumentFromCommandLine(const CommandLineRenderOptions& options, KW_FileStream* input, FILE* out);

// The verbose frame lines. After each render step, Step gets the
// document's current frame and the seconds since the render started; a
// frame other than the last one printed is counted (when above the start
// frame) and printed as "Frame f (n/total)", with the seconds per frame and
// the seconds remaining once one frame is done.
class CommandLineRenderProgress {
public:
    CommandLineRenderProgress(int startFrame, int endFrame, FILE* out);
    void Step(int frame, float elapsedSeconds);

private:
    int fStart;
    int fEnd;
    int fLastFrame;
    bool fPrinted;
    int64_t fCount; // frames done; the range may hold every int
    FILE* fOut;
};

#endif
