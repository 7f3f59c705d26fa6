/*
 * Renders a job's frames on several threads, each working on its own copy of the document read
 * back from the text written by DocumentText. A worker takes the next frame index through
 * TakeIndex, renders that frame with a single-threaded RenderJob, and files the image in fDone
 * under its index. Next hands frames out strictly in index order. A worker may run at most fAhead
 * indices past the next one handed out. Images come back through Recycle and are reused. All
 * shared state is guarded by fLock, and fChanged wakes both workers and consumer.
 */
#include "lib_tavu/renderframeworkers.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "foundation/kw_memstream.h"
#include "foundation/kw_result.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"

namespace {

// Frames a worker may render beyond the last one taken, per worker: enough
// that a slow frame does not stall the others, few enough that the finished
// frames waiting stay a small multiple of the workers' own images.
const int kFramesAheadPerWorker = 2;

// Visits a layer before the layers of its group. VisibilityOf and ApplyVisibility both depend on
// this order being the same for the original and its copy.
template <class F> void WalkLayers(TavuLayer* layer, F& visit)
{
    if (!layer)
        return;
    visit(layer);
    if (GroupLayer* group = dynamic_cast<GroupLayer*>(layer)) {
        for (int i = 0; i < group->CountLayers(); i++)
            WalkLayers(group->Layer(i), visit);
    }
}

template <class F> void WalkDocument(TavuDoc* doc, F visit)
{
    for (int i = 0; i < doc->CountLayers(); i++)
        WalkLayers(doc->Layer(i), visit);
}

// A worker's settings: the job's, over the worker's own document and
// images, without the outputs the driving job writes itself.
RenderSettings WorkerSettings(const RenderSettings& job, TavuDoc* doc, KW_BaseImage* frame,
                              KW_BaseImage* supersample)
{
    RenderSettings s = job;
    s.document = doc;
    s.frameImage = frame;
    // A supersample image is given only when the job uses one; all outputs are left to the driving
    // job.
    s.supersampleImage = job.supersampleImage ? supersample : nullptr;
    s.aaGraphics = nullptr;
    s.depthRaster = nullptr;
    s.psdWriter = nullptr;
    s.swfMovie = nullptr;
    s.outputPath = "";
    s.halfFrameRate = false;
    return s;
}

} // namespace

std::vector<bool> RenderFrameWorkers::VisibilityOf(TavuDoc* doc)
{
    std::vector<bool> visibility;
    WalkDocument(doc, [&](TavuLayer* layer) { visibility.push_back(layer->IsVisible()); });
    return visibility;
}

void RenderFrameWorkers::ApplyVisibility(TavuDoc* doc, const std::vector<bool>& visibility)
{
    size_t i = 0;
    WalkDocument(doc, [&](TavuLayer* layer) {
        // Flags are matched to layers by walk position; layers past the end of the vector keep the
        // visibility they were read with.
        if (i < visibility.size())
            layer->SetVisible(visibility[i]);
        i++;
    });
}

std::string RenderFrameWorkers::DocumentText(TavuDoc* doc)
{
    KW_MemStream stream;
    if (stream.OpenWrite(KW_MemStream::kDefaultCapacity) != 0)
        return std::string();
    // Exact floats let each copy read back the same values the document holds; a failed open
    // yields the empty string, which ReadCopy rejects.
    stream.SetExactFloats(true);
    doc->WriteDocument(&stream, nullptr);
    return std::string(stream.Data(), (size_t)stream.Size());
}

std::unique_ptr<TavuDoc> RenderFrameWorkers::ReadCopy(const std::string& text, const KW_Path& path,
                                                      const std::vector<bool>& visibility, bool held)
{
    // OpenRead takes a 32-bit length, so longer text is refused rather than truncated.
    if (text.empty() || text.size() > (size_t)INT32_MAX)
        return nullptr;
    KW_MemStream stream;
    if (stream.OpenRead(text.data(), (int32_t)text.size()) != 0)
        return nullptr;
    std::unique_ptr<TavuDoc> doc(new TavuDoc());
    doc->HoldRangeAndShape(held);
    doc->SetPath(path.Text());
    doc->ReadDocument(&stream);
    if (doc->HasReadError())
        return nullptr;
    ApplyVisibility(doc.get(), visibility);
    return doc;
}

RenderFrameWorkers::RenderFrameWorkers(Plan plan)
    : fPlan(std::move(plan)),
      fAhead((int64_t)std::max(1, fPlan.threads) * kFramesAheadPerWorker)
{
    // The lock is held while threads start, so a worker that fails at once cannot decrement
    // fRunning before it was counted. A failed start stops with fewer workers; with none, Next
    // returns false at once.
    std::lock_guard<std::mutex> lock(fLock);
    for (int i = 0; i < fPlan.threads; i++) {
        try {
            fThreads.emplace_back(&RenderFrameWorkers::WorkerLoop, this);
            fRunning++;
        } catch (const std::system_error&) {
            break;
        }
    }
}

RenderFrameWorkers::~RenderFrameWorkers()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        // The flag is set under the lock, so no waiter can miss it between its check and its wait.
        fStopping = true;
    }
    fChanged.notify_all();
    for (std::thread& t : fThreads)
        t.join();
}

bool RenderFrameWorkers::TakeIndex(int64_t* index)
{
    std::unique_lock<std::mutex> lock(fLock);
    // Worked example: with fAhead 8 and fNextTaken 3, indices up to 10 may be taken. The wait ends
    // on stop or copy failure, and no index is returned once fPlan.count is reached.
    fChanged.wait(lock, [&] { return fStopping || fCopyFailed || fNextIndex < fNextTaken + fAhead; });
    if (fStopping || fCopyFailed || fNextIndex >= fPlan.count)
        return false;
    *index = fNextIndex++;
    return true;
}

void RenderFrameWorkers::Deliver(Frame frame)
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fDone.emplace(frame.index, std::move(frame));
    }
    fChanged.notify_all();
}

void RenderFrameWorkers::WorkerLoop()
{
    std::unique_ptr<TavuDoc> doc = ReadCopy(fPlan.text, fPlan.path, fPlan.visibility, fPlan.held);
    if (doc)
        doc->ShareImages(fPlan.images);
    if (!doc) {
        {
            std::lock_guard<std::mutex> lock(fLock);
            // One failed copy stops every worker from taking more indices and wakes Next, which
            // then ends at the first missing index.
            fCopyFailed = true;
            fRunning--;
        }
        fChanged.notify_all();
        return;
    }
    KW_BaseImage supersample;
    RenderJob job;
    job.SetRenderThreads(1);
    job.SetOutputThreads(1);
    int64_t index = 0;
    while (TakeIndex(&index)) {
        std::unique_ptr<KW_BaseImage> image;
        {
            std::lock_guard<std::mutex> lock(fLock);
            if (!fFreeImages.empty()) {
                image = std::move(fFreeImages.back());
                fFreeImages.pop_back();
            }
        }
        if (!image)
            image.reset(new KW_BaseImage());
        const KW_BaseImage* frameImage = fPlan.settings.frameImage;
        Frame frame;
        frame.index = index;
        // A failed allocation is still delivered, with KW_NO_IMAGE, so the consumer gets every
        // index in order.
        if (image->Allocate(frameImage->Width(), frameImage->Height(), 32) != 0) {
            frame.renderError = KW_NO_IMAGE;
        } else {
            // The frame alone, from where the document stands, as the
            // single job moves it: only ever forward.
            const int number = (int)(fPlan.firstFrame + index * fPlan.step);
            // Worked example: firstFrame 10, step 2 and index 3 give frame 16. No frame before
            // initialFrame is asked for, and the document moves only when it is not already there.
            const int at = std::max(fPlan.initialFrame, number);
            if (doc->CurrentFrame() != at)
                doc->SetCurrentFrame(at);
            RenderSettings settings = WorkerSettings(fPlan.settings, doc.get(), image.get(), &supersample);
            settings.startFrame = number;
            settings.endFrame = number;
            job.SetSettings(&settings);
            // RenderStep is called until it returns false, which ends the one-frame job.
            while (job.RenderStep()) {}
            frame.renderError = job.RenderError(&frame.errorWidth, &frame.errorHeight);
            // A depth raster the job left in these settings is deleted here, before the settings
            // are detached and go out of scope.
            delete settings.depthRaster;
            job.SetSettings(nullptr);
        }
        frame.image = std::move(image);
        Deliver(std::move(frame));
    }
    {
        std::lock_guard<std::mutex> lock(fLock);
        // The last worker to leave brings fRunning to 0, which lets Next return false instead of
        // waiting.
        fRunning--;
    }
    fChanged.notify_all();
}

bool RenderFrameWorkers::Next(Frame* frame)
{
    std::unique_lock<std::mutex> lock(fLock);
    // After a copy failure, or once all workers have ended, a missing next index ends the sequence
    // even if later frames are held.
    fChanged.wait(lock, [&] { return fDone.count(fNextTaken) > 0 || fCopyFailed || fRunning == 0; });
    auto it = fDone.find(fNextTaken);
    if (it == fDone.end())
        return false;
    *frame = std::move(it->second);
    fDone.erase(it);
    fNextTaken++;
    // Unlocked before notifying; advancing fNextTaken opens one more index to the workers.
    lock.unlock();
    fChanged.notify_all();
    return true;
}

void RenderFrameWorkers::Recycle(std::unique_ptr<KW_BaseImage> image)
{
    // A null image is ignored; kept images are reallocated to the frame size when a worker takes
    // one.
    if (!image)
        return;
    std::lock_guard<std::mutex> lock(fLock);
    fFreeImages.push_back(std::move(image));
}
