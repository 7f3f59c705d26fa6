// RenderFrameWorkers: the threads that render the frames of a render job
// side by side when nothing is carried from one frame to the next.
//
// Each worker reads its own copy of the document from one text of it (a
// memory stream written with exact floats), owns its frame image, scratch
// images and a single-threaded RenderJob of its own, and renders one frame
// at a time with that job: the frame alone, as the job renders a frame when
// the document need not be stepped through the frames before it. Frames are
// handed out in order; each finished frame waits, post-processed, until the
// job that owns the workers takes it with Next, in frame order. Workers run
// at most a bounded number of frames ahead of the one taken last.
//
// Shared with the driving thread: only the queue below its lock. The
// document the job was given is not touched by a worker; the settings are
// copied when the workers start.
//
// What the frames depend on of the process: the C random generator, the
// display-quality flags and the other process-wide state of the render path
// must not be used by a document rendered this way (the job decides; see
// RenderJob::SetRenderThreads).
#ifndef TAVU_LIB_TAVU_RENDERFRAMEWORKERS_H
#define TAVU_LIB_TAVU_RENDERFRAMEWORKERS_H

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_path.h"
#include "lib_tavu/rendersettings.h"

class ImageCache;
class TavuDoc;

class RenderFrameWorkers {
public:
    // What a worker made of one frame.
    struct Frame {
        int64_t index = 0;                   // the frame's place in the job, 0 first
        int renderError = 0;                 // RenderJob::RenderError of the frame
        int errorWidth = 0;                  // the working image not allocated
        int errorHeight = 0;                 // (KW_FAILED)
        std::unique_ptr<KW_BaseImage> image; // the finished frame when renderError is 0
    };

    // The document's text (written with exact floats), the path it resolves
    // its files against, the layer visibility to restore after reading (in
    // the order of VisibilityOf), the frame the document stood at, the
    // settings (copied; the document and images are replaced), the job's
    // frames (first + index * step, count of them) and the threads wanted.
    // The copies load their images through the document's image cache.
    struct Plan {
        std::string text;
        KW_Path path;
        std::shared_ptr<ImageCache> images;
        std::vector<bool> visibility;
        int initialFrame = 0;
        RenderSettings settings;
        int firstFrame = 0;
        int step = 1;
        int64_t count = 0;
        int threads = 1;
        bool held = false; // the copies hold their range and size (TavuDoc::HoldRangeAndShape)
    };

    // Starts the threads; Threads() tells how many started (0 when none
    // could).
    explicit RenderFrameWorkers(Plan plan);
    // Stops the workers after the frames they are rendering and joins them;
    // frames not taken are dropped.
    ~RenderFrameWorkers();

    RenderFrameWorkers(const RenderFrameWorkers&) = delete;
    RenderFrameWorkers& operator=(const RenderFrameWorkers&) = delete;

    int Threads() const { return (int)fThreads.size(); }
    // Waits for the next frame in order and takes it; false when no worker
    // can render it (no thread runs, or a worker could not read its copy of
    // the document): the caller renders the rest itself.
    bool Next(Frame* frame);
    // Gives back a frame image taken with Next for the workers to reuse.
    void Recycle(std::unique_ptr<KW_BaseImage> image);

    // Every layer's visibility flag in a walk of the document's tree (each
    // top-level layer, then its children), as a copy read from the
    // document's text must have it.
    static std::vector<bool> VisibilityOf(TavuDoc* doc);
    static void ApplyVisibility(TavuDoc* doc, const std::vector<bool>& visibility);
    // The text of the document that a copy is read from; its copy reads back
    // into the same text.
    static std::string DocumentText(TavuDoc* doc);
    // A copy of the document read from the text, its path and visibility
    // set; null when the text does not read.
    static std::unique_ptr<TavuDoc> ReadCopy(const std::string& text, const KW_Path& path,
                                             const std::vector<bool>& visibility, bool held = false);

private:
    void WorkerLoop();
    // The next frame index to render, waiting while the workers are far
    // enough ahead; false when there is none or the workers stop.
    bool TakeIndex(int64_t* index);
    void Deliver(Frame frame);

    const Plan fPlan;
    const int64_t fAhead; // frames rendered or rendering beyond the one taken
    std::mutex fLock;
    std::condition_variable fChanged; // a frame was delivered or taken, a worker failed, or stopping
    int64_t fNextIndex = 0;           // the next frame to hand out
    int64_t fNextTaken = 0;           // the next frame Next gives
    std::map<int64_t, Frame> fDone;   // finished, not taken yet
    std::vector<std::unique_ptr<KW_BaseImage>> fFreeImages;
    bool fCopyFailed = false;
    bool fStopping = false;
    int fRunning = 0; // workers that have not ended
    std::vector<std::thread> fThreads;
};

#endif
