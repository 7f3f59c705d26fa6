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
//
// Numbered image files are encoded and written by the job's writer threads
// (one per core unless SetOutputThreads says otherwise) while the driving
// thread renders the next frame: each finished frame is copied into one of
// a bounded number of frame copies, so a render of any length holds at most
// OutputQueueLimit copies. A writer encodes its frame into a new temporary
// file beside the output (KW_FileReplacement: an unforeseeable name, created
// exclusively, never through a link; on the disk before it is renamed) and
// the files take their names in frame order, so the output is the serial
// job's: the same files with the same pixels, never a half-written file
// under an output name. A name that is a device or pipe is written in place. After the first failed write the
// frames behind it are not written and the job ends. When RenderStep answers
// false, and when the job is destroyed mid-way, every frame rendered before
// has been written. Layered files and SWF frames are written by the driving
// thread itself.
//
// Frames side by side: when the document carries nothing from one frame to
// the next and uses no process-wide state that frames share (see
// RendersSideBySide in renderjob.cpp), the frames are rendered by
// RenderFrameWorkers, each worker with its own copy of the document, and
// every RenderStep hands the next finished frame over in order: it goes into
// the frame image and on to the writers exactly as a frame of the single
// thread does, so the files, their names, the temporary files, Frame() and the
// errors are the same. Layered files, SWF movies, draft frames and stereo
// pairs always take the single thread.
#ifndef TAVU_LIB_TAVU_RENDERJOB_H
#define TAVU_LIB_TAVU_RENDERJOB_H

#include <cstdint>
#include <memory>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_path.h"
#include "lib_tavu/xgraphics.h"

class RenderSettings;
class TavuLayer;
class RenderOutputQueue;
class RenderFrameWorkers;

// What the numbered image files of a job cost: the driving thread's share
// (copying finished frames into the queue, waiting for a free copy and for
// the last writes) and the writer threads' time together.
struct RenderOutputStats {
    int threads = 0;            // writer threads started
    int frames = 0;             // frames handed to the writers
    int queueLimit = 0;         // frame copies the queue may hold
    int peakCopies = 0;         // most frame copies held at once
    double copySeconds = 0.0;   // driving thread: copying frames
    double waitSeconds = 0.0;   // driving thread: waiting for the writers
    double encodeSeconds = 0.0; // writer threads together: processor time encoding and writing
};

class RenderJob {
public:
    // Empty images, no settings; builds the shared alpha tables when they
    // are not built yet.
    RenderJob();
    // Writes every frame already rendered, ends the writer threads and frees
    // the images; the settings are not touched.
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

    // The number of writer threads for numbered image files; 0 (the
    // default) is one per core. Takes effect when the first frame is handed
    // over.
    void SetOutputThreads(int count);
    // The most threads that render frames side by side; 0 (the default)
    // follows the cores (half of them when image files are written: the
    // writers encode on the others) and the memory a frame needs, 1 renders
    // every frame on the driving thread. Takes effect at the first step.
    void SetRenderThreads(int count);
    // How many threads render the frames: 1 until the first step and on the
    // single path.
    int RenderThreads() const;

    // The cost of the numbered image files so far.
    RenderOutputStats OutputStats() const;
    // The most frame copies a job with this many writer threads holds.
    static int OutputQueueLimit(int threads);

    // The frame being rendered.
    int Frame() const { return fFrame; }
    // The first failure to write an output file (-7 write failed, -8 no
    // writer, ...), 0 when every file was written; the job ends at the
    // first failure. WriteErrorFile names the file. Image files are written
    // behind the rendering: a failure is known here once the job has noticed
    // it, and for certain once RenderStep has answered false.
    int WriteError() const { return fWriteError; }
    const KW_Path& WriteErrorFile() const { return fWriteErrorFile; }
    // The system's reason for that failure (an errno), 0 when none is known.
    int WriteErrorReason() const { return fWriteErrorReason; }
    // Why the job ended before rendering its frames, a failed write aside:
    // 0 none, KW_NO_IMAGE without a document or a 32-bit frame image,
    // KW_FAILED when the working image of a frame (the frame and its
    // margins) could not be allocated; its size goes to width and height.
    int RenderError(int* width = nullptr, int* height = nullptr) const;
    // The file of an output number: "%04d" of the number inserted before
    // the extension of the path's last component, or appended when that
    // component has no ".".
    static KW_Path NumberedFileName(const KW_Path& path, int number);

private:
    bool StartFrame();
    bool FinishFrame();
    // Ends the job: waits for the numbered image files, deletes the
    // anti-aliasing graphics object; false.
    bool EndJob();
    // Hands the frame image to the writer threads; false when an earlier
    // write failed (the failure is then noted).
    bool QueueImageFile(const KW_Path& name);
    // Waits for the writer threads and notes their first failure.
    void FinishImageFiles();
    // Keeps the first failed write and its errno; true when result is a
    // failure.
    bool NoteWrite(int result, const KW_Path& file, int reason);
    // Whether the layer takes part in the frame at all.
    static bool IsRendered(TavuLayer* layer);
    // Moves layerIndex to the first rendered layer at or after it; false
    // when none is left.
    bool SkipToRenderedLayer();
    void BeginLayeredFile();
    void ApplyStereoCamera();
    void FinishStereoPair();
    int OutputNumber() const;
    // Starts the workers when the frames may be rendered side by side.
    void StartWorkers();
    // One step on the workers' path: hands over the next finished frame.
    bool WorkerStep();
    // The threads a document of this frame size may use: cores, capped by
    // the memory each worker's images take.
    int WorkerCount(int64_t frames) const;

    RenderSettings* fSettings; // not owned
    KW_BaseImage fCanvas;      // frame plus the margin on every side
    KW_BaseImage fLayerImage;  // the current layer's off-screen image
    KW_BaseImage fWorkImage;   // scratch for the effects, canvas size
    XGraphics fGraphics;
    int fWriteError; // first failed write, 0 = none
    KW_Path fWriteErrorFile;
    int fWriteErrorReason = 0;
    bool fNewFrame;
    bool fLayerOffscreen;
    bool fFirstStep;
    int fLayerIndex;
    int fItemIndex;
    int fFrame;
    int fStereoPhase; // -1 none, 0 left eye, 1 right eye, 2 pair done
    bool fCameraHadKey;
    KW_Vector3 fSavedCamera;
    KW_Vector3 fEyeDirection;
    KW_BaseImage fEyeImage; // the left eye's frame
    // Layered output of a layer that the render path draws straight into
    // the frame: it is drawn into the layer image instead, so that every
    // layer record gets its own pixels.
    bool fLayerPlain;
    bool fFinished;
    int fOutputThreads;        // 0 = one per core
    int fRenderError = 0;      // see RenderError
    int fUnallocatedWidth = 0; // the working image that could not be allocated
    int fUnallocatedHeight = 0;
    std::unique_ptr<RenderOutputQueue> fOutput; // created with the first image file
    int fRenderThreads = 0;                     // see SetRenderThreads
    bool fWorkersDecided = false;               // whether this job's frames go to workers was decided
    int64_t fWorkerIndex = 0;                   // the next frame the workers hand over
    std::unique_ptr<RenderFrameWorkers> fWorkers;
};

#endif
