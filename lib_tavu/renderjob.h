// RenderJob: renders the frames of a RenderSettings in small steps. Each
// RenderStep renders one render item of one layer, or finishes a frame, and
// answers whether work remains, so that the export windows, the batch
// exporter, the render preview and the command-line renderer can drive it
// from a loop, report progress and stop between steps.
//
// Per frame: the document is moved forward to the frame, every visible
// top-level layer is drawn in depth order through the layer render path
// (RenderBegin, RenderItem per item, RenderEnd) and composited with its
// blend mode, an optional red/cyan stereo pair is combined, the frame is
// post-processed (unpremultiplied, film grain, NTSC-safe colours) and
// written: numbered image files, one layered image file per frame, or a
// frame of the settings' SWF movie.
//
// A job lives for one export: construct, SetSettings, call RenderStep until
// it answers false, destroy. It is driven by one thread at a time, moves the
// document only forward, and must not run while the document is edited.
#ifndef TAVU_LIB_TAVU_RENDERJOB_H
#define TAVU_LIB_TAVU_RENDERJOB_H

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_path.h"
#include "lib_tavu/xgraphics.h"

class RenderSettings;
class TavuLayer;

class RenderJob {
public:
    // Empty images, no settings; builds the shared alpha tables when they
    // are not built yet.
    RenderJob();
    // Frees the images; the settings are not touched.
    ~RenderJob();

    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // Attaches the settings (not owned); the next step starts their start
    // frame.
    void SetSettings(RenderSettings* settings);
    // One step; true while work remains, false when the job is finished or
    // failed.
    bool RenderStep();
    // Draws the next render item of the frame; false when no layer is left.
    bool RenderNextItem();
    // Maps red, green and blue of the frame image into 16..235.
    void MakeNtscSafe();
    // Adds the document's noise grain to the frame image.
    void AddNoiseGrain();

    // The frame being rendered.
    int Frame() const { return fFrame; }
    // The first failure to write an output file (-7 write failed, -8 no
    // writer, ...), 0 when every file was written; the job ends at the
    // first failure. WriteErrorFile names the file.
    int WriteError() const { return fWriteError; }
    const KW_Path& WriteErrorFile() const { return fWriteErrorFile; }
    // The file of an output number: "%04d" of the number inserted before
    // the extension of the path's last component, or appended when that
    // component has no ".".
    static KW_Path NumberedFileName(const KW_Path& path, int number);

private:
    bool StartFrame();
    bool FinishFrame();
    // Ends the job: deletes the anti-aliasing graphics object; false.
    bool EndJob();
    // Keeps the first failed write; true when result is a failure.
    bool NoteWrite(int result, const KW_Path& file);
    // Whether the layer takes part in the frame at all.
    static bool IsRendered(TavuLayer* layer);
    // Moves layerIndex to the first rendered layer at or after it; false
    // when none is left.
    bool SkipToRenderedLayer();
    void BeginLayeredFile();
    void ApplyStereoCamera();
    void FinishStereoPair();
    int OutputNumber() const;

    RenderSettings* fSettings;   // not owned
    KW_BaseImage fCanvas;        // frame plus the margin on every side
    KW_BaseImage fLayerImage;    // the current layer's off-screen image
    KW_BaseImage fWorkImage;     // scratch for the effects, canvas size
    XGraphics fGraphics;
    int fWriteError;             // first failed write, 0 = none
    KW_Path fWriteErrorFile;
    bool fNewFrame;
    bool fLayerOffscreen;
    bool fFirstStep;
    int fLayerIndex;
    int fItemIndex;
    int fFrame;
    int fStereoPhase;            // -1 none, 0 left eye, 1 right eye, 2 pair done
    bool fCameraHadKey;
    KW_Vector3 fSavedCamera;
    KW_Vector3 fEyeDirection;
    KW_BaseImage fEyeImage;      // the left eye's frame
    // Layered output of a layer that the render path draws straight into
    // the frame: it is drawn into the layer image instead, so that every
    // layer record gets its own pixels.
    bool fLayerPlain;
    bool fFinished;
};

#endif
