#include "graphics/kw_blit.h"
#include "lib_tavu/renderjob.h"

#include "foundation/kw_numeric.h"
#include "foundation/kw_result.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "foundation/kw_color.h"
#include "foundation/kw_filereplace.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_result.h"
#include "foundation/kw_matrix.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_psd.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/renderframeworkers.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavulayer.h"
#include "swf/swf_movie.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

// The display-quality flags of the draft drawing: fills, outlines, smooth
// images, layer masking, transparency, anti-aliasing.
const int kDraftQualityFlags = 0x1EC;

// The quality every numbered image file is written with.
const int kImageFileQuality = 95;
// Frame copies beyond one per writer thread: the driving thread can hand
// over the next frames while every writer is busy.
const int kSpareCopies = 2;
// Written frames that may wait for an earlier, slower one to take its name,
// per frame copy.
const int kUncommittedPerCopy = 4;

using Clock = std::chrono::steady_clock;

double SecondsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The processor time of the calling thread: on a busy machine the wall
// time of a stage also counts the other threads that ran meanwhile.
double ThreadSeconds()
{
    timespec now;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0.0;
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// The cores this process may run on (its affinity, e.g. under taskset),
// else the machine's.
int CoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? (int)cores : 1;
}

// Whether the dynamics channel of a bone is on at any of its keys (or may
// be, through an action).
bool DynamicsMayBeOn(AnimBool& dynamics)
{
    if (dynamics.value || dynamics.CountActions() > 0)
        return true;
    for (int i = 0; i < dynamics.CountKeys(); i++) {
        if (dynamics.GetValue(dynamics.GetKeyWhen(i)))
            return true;
    }
    return false;
}

// Whether the layer, or a layer inside it, carries state from one frame to
// the next, so that a frame is only right when every frame before it was
// visited in order: a layer script, a particle layer's simulation, bone
// dynamics.
bool CarriesOverFrames(TavuLayer* layer)
{
    if (!layer)
        return false;
    if (*layer->LayerScript() != '\0' || layer->LayerType() == LT_PARTICLE)
        return true;
    if (BoneLayer* bones = dynamic_cast<BoneLayer*>(layer)) {
        T_Skeleton* skeleton = bones->Skeleton();
        for (int i = 0; i < skeleton->GetNumBones(); i++) {
            T_Bone* bone = skeleton->GetBone(i);
            if (bone && DynamicsMayBeOn(bone->fBoneDynamics))
                return true;
        }
    }
    if (GroupLayer* group = dynamic_cast<GroupLayer*>(layer)) {
        for (int i = 0; i < group->CountLayers(); i++) {
            if (CarriesOverFrames(group->Layer(i)))
                return true;
        }
    }
    return false;
}

bool DocumentCarriesOverFrames(TavuDoc* doc)
{
    for (int i = 0; i < doc->CountLayers(); i++) {
        if (CarriesOverFrames(doc->Layer(i)))
            return true;
    }
    return false;
}

bool HasBrush(const T_Style& style)
{
    return !style.fBrushName.IsEmpty();
}

// Whether drawing the layer, or a layer inside it, draws from the C random
// generator, whose sequence the frames share: a texture of a vector layer,
// a brush of any style its shapes use.
bool DrawsFromRandomGenerator(TavuLayer* layer)
{
    if (!layer)
        return false;
    if (MeshLayer* vector = dynamic_cast<MeshLayer*>(layer)) {
        if (*vector->FillTexture() != '\0' || *vector->LineTexture() != '\0')
            return true;
        T_Mesh* mesh = vector->Mesh();
        for (int i = 0; i < mesh->GetNumShapes(); i++) {
            T_Shape* shape = mesh->GetShape(i);
            if (shape && (HasBrush(shape->fMyStyle) || (shape->fFillStyle && HasBrush(*shape->fFillStyle)) ||
                          (shape->fLineStyle && HasBrush(*shape->fLineStyle))))
                return true;
        }
    }
    if (GroupLayer* group = dynamic_cast<GroupLayer*>(layer)) {
        for (int i = 0; i < group->CountLayers(); i++) {
            if (DrawsFromRandomGenerator(group->Layer(i)))
                return true;
        }
    }
    return false;
}

// Whether the layer and every layer inside it is of the class that reading
// a document makes for its kind, so that a copy read from the document's
// text has the same layers.
bool ReadsBackAsItIs(TavuLayer* layer)
{
    if (!layer)
        return false;
    std::unique_ptr<TavuLayer> made(TavuLayer::CreateLayer(layer->LayerType()));
    if (!made || typeid(*made) != typeid(*layer))
        return false;
    if (GroupLayer* group = dynamic_cast<GroupLayer*>(layer)) {
        for (int i = 0; i < group->CountLayers(); i++) {
            if (!ReadsBackAsItIs(group->Layer(i)))
                return false;
        }
    }
    return true;
}

// Whether the frames of the job may be rendered side by side, each from its
// own copy of the document, with exactly the pixels of the single thread:
// numbered frames (image files or none) without draft drawing or stereo,
// a document that carries nothing from frame to frame, draws nothing from
// the process-wide random generator (film grain, textures, brushes) and has
// only layers that its text reads back into, and no anti-aliased graphics
// object of the caller's.
bool RendersSideBySide(const RenderSettings& s, int stereoPhase)
{
    TavuDoc* doc = s.document;
    if (s.swfMovie || s.draftMode || s.format == kLayeredImageFormat || s.psdWriter || s.aaGraphics ||
        s.depthRaster || stereoPhase != -1)
        return false;
    if (s.endFrame <= s.startFrame || doc->NoiseGrain() > 0 || DocumentCarriesOverFrames(doc))
        return false;
    for (int i = 0; i < doc->CountStyles(); i++) {
        if (doc->Style(i) && HasBrush(*doc->Style(i)))
            return false;
    }
    for (int i = 0; i < doc->CountLayers(); i++) {
        if (DrawsFromRandomGenerator(doc->Layer(i)) || !ReadsBackAsItIs(doc->Layer(i)))
            return false;
    }
    return true;
}

// The frames of a job: the start frame, then every step up to the end.
int64_t JobFrameCount(const RenderSettings& s)
{
    if (s.endFrame <= s.startFrame)
        return 1;
    const int step = s.halfFrameRate ? 2 : 1;
    return 1 + ((int64_t)s.endFrame - s.startFrame) / step;
}

// The margin the job gives a frame's working image.
int FrameMargin(const RenderSettings& s)
{
    if (s.shapeEffects || s.layerEffects)
        return s.extraSmooth ? 256 : 64;
    return 2;
}

// Memory not in use now, in bytes; 0 when the system does not say.
int64_t AvailableMemory()
{
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    return (int64_t)pages * size;
}

} // namespace

// The writer threads of a job's numbered image files and their bounded
// queue. The driving thread copies each finished frame into a free frame
// copy and queues it; a writer encodes the copy into a new temporary file
// beside the output (KW_FileReplacement: a name no one can foresee, created
// exclusively, never through a link), puts it on the disk and returns the
// copy; the temporary files take their output names in frame order (renamed
// by whichever thread completes the run of frames), so that the files appear
// as the serial job writes them. Everything below fLock is guarded by it.
class RenderOutputQueue {
public:
    explicit RenderOutputQueue(int threads);
    // Finish.
    ~RenderOutputQueue();

    RenderOutputQueue(const RenderOutputQueue&) = delete;
    RenderOutputQueue& operator=(const RenderOutputQueue&) = delete;

    // Copies the frame and queues it to be written to name with the writer;
    // waits while every frame copy is taken. False, queueing nothing, once a
    // write has failed.
    bool Add(const KW_BaseImage& frame, const KW_Path& name, int format);
    // Waits until every queued frame is written (or dropped behind a
    // failure) and ends the writer threads.
    void Finish();
    // The first failed write in frame order (0 none), its file and the
    // system's reason (errno, 0 none known); final once Finish has returned.
    int Failure(KW_Path* file, int* reason);
    RenderOutputStats Stats();

private:
    struct Task {
        std::unique_ptr<KW_BaseImage> image; // a frame copy, back to fFree once encoded
        KW_Path name;
        int format = 0;
        long sequence = 0;
        int result = 0;                           // SaveImage's answer
        int reason = 0;                           // errno of a failed write
        std::unique_ptr<KW_FileReplacement> file; // the new file beside name (or the device)
    };

    void StartThreads();
    void WriterLoop();
    // Encodes one task taken from the queue (without the lock).
    void Encode(Task& task);
    // Encodes it into a new file beside its name (a device or pipe in
    // place), on the disk once it answers 0; else SaveImage's code with the
    // reason in the task, and the new file is gone.
    static int EncodeBeside(Task& task);
    // Gives finished tasks their output names in frame order (lock held).
    void CommitInOrder();
    bool Failed() const { return fFailedSequence >= 0; }

    const int fThreadCount;
    const int fLimit; // frame copies
    std::mutex fLock;
    std::condition_variable fWork;  // a task is queued, or the queue is finishing
    std::condition_variable fSpace; // a copy came free, a file was committed, or a write failed
    std::deque<Task> fPending;      // waiting for a writer
    std::map<long, Task> fEncoded;  // encoded, waiting for the earlier frames
    std::vector<std::unique_ptr<KW_BaseImage>> fFree;
    int fCopies = 0; // frame copies allocated
    int fInUse = 0;  // frame copies queued or being encoded
    long fNextSequence = 0;
    long fNextCommit = 0;
    long fFailedSequence = -1; // the earliest failed frame known so far
    int fError = 0;            // the first failure in frame order, once committed
    KW_Path fErrorFile;
    int fErrorReason = 0; // its errno, 0 none known
    KW_Path fRenamed;     // the last file that took its name, until its folder is synced
    bool fStopping = false;
    RenderOutputStats fStats;
    std::vector<std::thread> fThreads;
};

RenderOutputQueue::RenderOutputQueue(int threads)
    : fThreadCount(std::max(1, threads)),
      fLimit(RenderJob::OutputQueueLimit(threads))
{
    fStats.queueLimit = fLimit;
}

RenderOutputQueue::~RenderOutputQueue()
{
    Finish();
}

void RenderOutputQueue::StartThreads()
{
    // A thread that cannot be started leaves the work to the others; with
    // none at all, Add encodes on the driving thread.
    for (int i = 0; i < fThreadCount; i++) {
        try {
            fThreads.emplace_back(&RenderOutputQueue::WriterLoop, this);
        } catch (const std::system_error&) {
            break;
        }
    }
    fStats.threads = (int)fThreads.size();
}

bool RenderOutputQueue::Add(const KW_BaseImage& frame, const KW_Path& name, int format)
{
    const Clock::time_point start = Clock::now();
    std::unique_lock<std::mutex> lock(fLock);
    if (fThreads.empty() && !fStopping && fStats.frames == 0)
        StartThreads();
    const long window = (long)fLimit * kUncommittedPerCopy;
    fSpace.wait(lock, [&] { return Failed() || (fInUse < fLimit && fNextSequence - fNextCommit < window); });
    const Clock::time_point waited = Clock::now();
    fStats.waitSeconds += SecondsBetween(start, waited);
    if (Failed())
        return false;

    Task task;
    if (!fFree.empty()) {
        task.image = std::move(fFree.back());
        fFree.pop_back();
    } else {
        task.image.reset(new KW_BaseImage());
        fCopies++;
    }
    fInUse++;
    fStats.peakCopies = std::max(fStats.peakCopies, fInUse);
    task.name = name;
    task.format = format;
    task.sequence = fNextSequence++;
    lock.unlock();

    // The copy is this task's alone until a writer takes it.
    const int width = frame.Width();
    const int height = frame.Height();
    if (task.image->Allocate(width, height, 32) == 0) {
        const size_t rowBytes = (size_t)width * 4;
        for (int y = 0; y < height; y++)
            std::memcpy(task.image->RowAddress(y), frame.RowAddress(y), rowBytes);
    } else {
        task.image->Free(); // SaveImage then fails the file
    }
    const Clock::time_point copied = Clock::now();

    lock.lock();
    fStats.copySeconds += SecondsBetween(waited, copied);
    fStats.frames++;
    if (fThreads.empty()) {
        // No writer thread could be started: encode here.
        lock.unlock();
        Encode(task);
        lock.lock();
        fFree.push_back(std::move(task.image));
        fInUse--;
        fEncoded.emplace(task.sequence, std::move(task));
        CommitInOrder();
        return true;
    }
    fPending.push_back(std::move(task));
    fWork.notify_one();
    return true;
}

void RenderOutputQueue::Encode(Task& task)
{
    const double start = ThreadSeconds();
    task.result = EncodeBeside(task);
    const double seconds = ThreadSeconds() - start;
    std::lock_guard<std::mutex> lock(fLock);
    fStats.encodeSeconds += seconds;
}

int RenderOutputQueue::EncodeBeside(Task& task)
{
    task.file.reset(new KW_FileReplacement(task.name.Text()));
    KW_FileReplacement& file = *task.file;
    if (!file.Begin()) {
        task.reason = file.Error();
        return KW_WRITE_FAILED;
    }
    // The file is written through its own descriptor, never reopened by name.
    FILE* stream = KW_OpenDescriptorCopy(file.Descriptor(), "wb");
    if (!stream) {
        task.reason = errno;
        file.Fail(task.reason);
        return KW_WRITE_FAILED;
    }
    errno = 0;
    int result = SaveImageToStream(stream, task.image.get(), task.format, kImageFileQuality);
    task.reason = errno;
    if (fclose(stream) != 0) {
        if (result == 0 || task.reason == 0)
            task.reason = errno;
        result = KW_WRITE_FAILED;
    }
    if (result != 0)
        file.Fail(task.reason != 0 ? task.reason : EIO);
    else if (!file.Complete()) {
        task.reason = file.Error();
        result = KW_WRITE_FAILED;
    }
    if (result == 0)
        task.reason = 0;
    return result;
}

void RenderOutputQueue::WriterLoop()
{
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
        fWork.wait(lock, [&] { return !fPending.empty() || fStopping; });
        if (fPending.empty())
            return;
        Task task = std::move(fPending.front());
        fPending.pop_front();
        // A frame behind a failed one is not written.
        const bool skip = Failed() && task.sequence > fFailedSequence;
        lock.unlock();
        if (!skip)
            Encode(task);
        lock.lock();
        fFree.push_back(std::move(task.image));
        fInUse--;
        if (task.result < 0 && (!Failed() || task.sequence < fFailedSequence))
            fFailedSequence = task.sequence;
        fEncoded.emplace(task.sequence, std::move(task));
        CommitInOrder();
        fSpace.notify_all();
    }
}

void RenderOutputQueue::CommitInOrder()
{
    for (auto it = fEncoded.find(fNextCommit); it != fEncoded.end(); it = fEncoded.find(fNextCommit)) {
        Task& task = it->second;
        if (fError != 0 || task.result < 0) {
            if (fError == 0) {
                fError = task.result;
                fErrorFile = task.name;
                fErrorReason = task.reason;
            }
        } else if (task.file && task.file->Commit(false)) {
            // The folder is synced once, when the job's files are all there.
            if (!task.file->InPlace())
                fRenamed = task.name;
        } else {
            fError = KW_WRITE_FAILED;
            fErrorFile = task.name;
            fErrorReason = task.file ? task.file->Error() : 0;
        }
        task.file.reset(); // a file that did not take its name is removed
        if (fError != 0 && fFailedSequence < 0)
            fFailedSequence = task.sequence;
        fEncoded.erase(it);
        fNextCommit++;
    }
}

void RenderOutputQueue::Finish()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(fLock);
        fStopping = true;
        threads.swap(fThreads);
    }
    fWork.notify_all();
    const Clock::time_point start = Clock::now();
    for (std::thread& t : threads)
        t.join();
    std::lock_guard<std::mutex> lock(fLock);
    CommitInOrder();
    if (!fRenamed.IsEmpty()) {
        KW_SyncFolderOf(fRenamed.Text());
        fRenamed = KW_Path();
    }
    if (!threads.empty())
        fStats.waitSeconds += SecondsBetween(start, Clock::now());
}

int RenderOutputQueue::Failure(KW_Path* file, int* reason)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fError != 0) {
        *file = fErrorFile;
        *reason = fErrorReason;
    }
    return fError;
}

RenderOutputStats RenderOutputQueue::Stats()
{
    std::lock_guard<std::mutex> lock(fLock);
    return fStats;
}

RenderJob::RenderJob()
    : fSettings(nullptr),
      fWriteError(0),
      fNewFrame(true),
      fLayerOffscreen(false),
      fFirstStep(true),
      fLayerIndex(0),
      fItemIndex(0),
      fFrame(0),
      fStereoPhase(-1),
      fCameraHadKey(false),
      fLayerPlain(false),
      fFinished(false),
      fOutputThreads(0)
{
    if (!AlphaTablesBuilt)
        BuildAlphaTables();
}

RenderJob::~RenderJob()
{
    // The workers stop first; every frame already handed over is written
    // before the job goes.
    fWorkers.reset();
    fOutput.reset();
}

void RenderJob::SetRenderThreads(int count)
{
    fRenderThreads = std::max(0, count);
}

int RenderJob::RenderThreads() const
{
    return fWorkers ? fWorkers->Threads() : 1;
}

int RenderJob::WorkerCount(int64_t frames) const
{
    const RenderSettings* s = fSettings;
    int64_t count = fRenderThreads;
    if (count <= 0) {
        // Numbered image files are encoded by a writer thread per core, and
        // encoding a frame costs more than rendering it: half of the cores
        // render. On two cores that is the single path, which already keeps
        // both busy (one rendering, the writers encoding).
        count = CoreCount();
        if (s->format >= 0 && s->format < CountImageWriters() && !s->outputPath.IsEmpty())
            count /= 2;
    }
    count = std::min(count, frames);
    // Each worker holds the working images of a frame (canvas, effects
    // scratch and a layer image, with the margins), its own frame, the
    // supersampling scratch and the finished frames waiting; half of the
    // memory free now may go to them.
    const int64_t width = s->frameImage->Width();
    const int64_t height = s->frameImage->Height();
    const int64_t margin = FrameMargin(*s);
    const int64_t canvas = (width + 2 * margin) * (height + 2 * margin) * 4;
    const int64_t frame = width * height * 4;
    const int64_t perWorker = 4 * canvas + 4 * frame;
    const int64_t available = AvailableMemory();
    if (available > 0 && perWorker > 0)
        count = std::min(count, available / 2 / perWorker);
    return (int)std::max<int64_t>(0, count);
}

void RenderJob::StartWorkers()
{
    RenderSettings* s = fSettings;
    if (fRenderThreads == 1 || !RendersSideBySide(*s, fStereoPhase))
        return;
    const int64_t frames = JobFrameCount(*s);
    const int threads = WorkerCount(frames);
    if (threads < 2)
        return;
    TavuDoc* doc = s->document;
    RenderFrameWorkers::Plan plan;
    plan.text = RenderFrameWorkers::DocumentText(doc);
    plan.path = doc->Path();
    plan.images = doc->Images();
    plan.visibility = RenderFrameWorkers::VisibilityOf(doc);
    plan.held = doc->RangeAndShapeHeld();
    // A copy must read back into the very text it was read from; a document
    // whose text does not stay the same keeps the single thread.
    std::unique_ptr<TavuDoc> probe =
        RenderFrameWorkers::ReadCopy(plan.text, plan.path, plan.visibility, plan.held);
    if (!probe || RenderFrameWorkers::DocumentText(probe.get()) != plan.text)
        return;
    probe.reset();
    // What StartFrame would set on the caller's settings.
    if (s->format == PngWriterIndex)
        s->noPremultiply = true;
    s->margin = FrameMargin(*s);
    plan.initialFrame = doc->CurrentFrame();
    plan.settings = *s;
    plan.firstFrame = s->startFrame;
    plan.step = s->halfFrameRate ? 2 : 1;
    plan.count = frames;
    plan.threads = threads;
    fWorkers.reset(new RenderFrameWorkers(std::move(plan)));
    fWorkerIndex = 0;
    if (fWorkers->Threads() == 0)
        fWorkers.reset();
}

bool RenderJob::WorkerStep()
{
    RenderSettings* s = fSettings;
    const int step = s->halfFrameRate ? 2 : 1;
    RenderFrameWorkers::Frame done;
    if (!fWorkers->Next(&done)) {
        // No worker can go on: this thread renders the rest, from the
        // frame the workers would have handed over next.
        fWorkers.reset();
        fFrame = (int)(s->startFrame + fWorkerIndex * step);
        fNewFrame = true;
        return true;
    }
    fWorkerIndex = done.index + 1;
    fFrame = (int)(s->startFrame + done.index * step);
    if (done.renderError != 0) {
        fRenderError = done.renderError;
        fUnallocatedWidth = done.errorWidth;
        fUnallocatedHeight = done.errorHeight;
        return EndJob();
    }
    KW_BaseImage* frame = s->frameImage;
    const size_t rowBytes = (size_t)frame->Width() * 4;
    for (int y = 0; y < frame->Height(); y++)
        std::memcpy(frame->RowAddress(y), done.image->RowAddress(y), rowBytes);
    fWorkers->Recycle(std::move(done.image));

    if (s->format >= 0 && s->format < CountImageWriters() && !s->outputPath.IsEmpty()) {
        if (!QueueImageFile(NumberedFileName(s->outputPath, OutputNumber())))
            return EndJob();
    }
    if (fWorkerIndex >= JobFrameCount(*s)) {
        // The document ends at the last frame, as the single thread leaves it.
        TavuDoc* doc = s->document;
        if (doc->CurrentFrame() < fFrame)
            doc->SetCurrentFrame(fFrame);
        return EndJob();
    }
    fFrame += step;
    return true;
}

void RenderJob::SetOutputThreads(int count)
{
    fOutputThreads = std::max(0, count);
}

int RenderJob::OutputQueueLimit(int threads)
{
    return (threads > 0 ? threads : CoreCount()) + kSpareCopies;
}

RenderOutputStats RenderJob::OutputStats() const
{
    return fOutput ? fOutput->Stats() : RenderOutputStats();
}

bool RenderJob::QueueImageFile(const KW_Path& name)
{
    if (!fOutput)
        fOutput.reset(new RenderOutputQueue(fOutputThreads > 0 ? fOutputThreads : CoreCount()));
    return fOutput->Add(*fSettings->frameImage, name, fSettings->format);
}

void RenderJob::FinishImageFiles()
{
    if (!fOutput)
        return;
    fOutput->Finish();
    KW_Path file;
    int reason = 0;
    const int error = fOutput->Failure(&file, &reason);
    if (error != 0)
        NoteWrite(error, file, reason);
}

void RenderJob::SetSettings(RenderSettings* settings)
{
    fWorkers.reset();
    fWorkerIndex = 0;
    fWorkersDecided = false;
    fOutput.reset();
    fSettings = settings;
    fWriteError = 0;
    fWriteErrorFile = "";
    fWriteErrorReason = 0;
    fRenderError = 0;
    fUnallocatedWidth = 0;
    fUnallocatedHeight = 0;
    fNewFrame = true;
    fFinished = false;
    // The document's frame never goes below 0: a range that starts below
    // it starts at frame 0 (the frames before would all show frame 0).
    if (settings && settings->startFrame < 0)
        settings->startFrame = 0;
    fFrame = settings ? settings->startFrame : 0;
}

KW_Path RenderJob::NumberedFileName(const KW_Path& path, int number)
{
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%04d", number);
    // Only a "." of the last path component starts an extension: a folder
    // such as "renders.old/out" keeps its name.
    const int slash = path.FindLastChar('/');
    const int dot = path.FindLastChar('.');
    KW_String name;
    if (dot > slash) {
        name.Set(path.Left(dot));
        name.Append(digits);
        name.Append(path.Right(path.Length() - dot));
    } else {
        name.Set(path);
        name.Append(digits);
    }
    KW_Path out;
    out = name;
    return out;
}

int RenderJob::RenderError(int* width, int* height) const
{
    if (width)
        *width = fUnallocatedWidth;
    if (height)
        *height = fUnallocatedHeight;
    return fRenderError;
}

int RenderJob::OutputNumber() const
{
    // Between the start frame and this one: no overflow in 64 bits.
    if (fSettings->halfFrameRate)
        return (int)(fSettings->startFrame + ((int64_t)fFrame - fSettings->startFrame) / 2);
    return fFrame;
}

bool RenderJob::IsRendered(TavuLayer* layer)
{
    return layer && layer->IsVisible() && layer->fVisibility.value && !layer->IsEditOnly();
}

bool RenderJob::SkipToRenderedLayer()
{
    TavuDoc* doc = fSettings->document;
    const int count = doc->CountLayers();
    while (fLayerIndex < count && !IsRendered(doc->LayerByDepth(fLayerIndex))) {
        fLayerIndex++;
        fItemIndex = 0;
    }
    return fLayerIndex < count;
}

bool RenderJob::EndJob()
{
    fFinished = true;
    fWorkers.reset();
    FinishImageFiles();
    if (fSettings) {
        delete fSettings->aaGraphics;
        fSettings->aaGraphics = nullptr;
        if (fSettings->psdWriter) {
            const int result = fSettings->psdWriter->Finish();
            const int reason = errno;
            NoteWrite(result, NumberedFileName(fSettings->outputPath, OutputNumber()), reason);
            delete fSettings->psdWriter;
            fSettings->psdWriter = nullptr;
        }
    }
    return false;
}

bool RenderJob::NoteWrite(int result, const KW_Path& file, int reason)
{
    if (result >= 0)
        return false;
    if (fWriteError == 0) {
        fWriteError = result;
        fWriteErrorFile = file;
        fWriteErrorReason = reason;
    }
    return true;
}

bool RenderJob::RenderStep()
{
    if (!fSettings || fFinished)
        return false;
    RenderSettings* s = fSettings;
    TavuDoc* doc = s->document;
    if (!doc || !s->frameImage || !s->frameImage->IsValid() || s->frameImage->Depth() != 32) {
        fRenderError = KW_NO_IMAGE;
        return EndJob();
    }

    if (fFirstStep) {
        fFirstStep = false;
        fStereoPhase = (!s->swfMovie && s->format != kLayeredImageFormat && doc->Is3DAllowed() &&
                        doc->StereoSeparation() > 0.0f)
                           ? 0
                           : -1;
    }
    if (!fWorkersDecided) {
        fWorkersDecided = true;
        StartWorkers();
        // The first step starts the workers on the first frame, as the
        // single thread's first step starts rendering it: Frame() names it
        // until the step that hands it over.
        if (fWorkers)
            return true;
    }
    if (fWorkers)
        return WorkerStep();
    if (fNewFrame && !StartFrame())
        return EndJob();
    if (RenderNextItem())
        return true;
    return FinishFrame();
}

bool RenderJob::StartFrame()
{
    RenderSettings* s = fSettings;
    TavuDoc* doc = s->document;
    fNewFrame = false;
    if (s->format == PngWriterIndex)
        s->noPremultiply = true;
    if (s->format == kLayeredImageFormat) {
        s->noPremultiply = true;
        doc->SetStereoSeparation(-1.0f);
    }

    KW_BitmapInfo* frame = s->frameImage->BitmapInfo();
    if (s->noPremultiply) {
        ClearBitmap(frame);
    } else {
        rgb_color back = doc->BackColor();
        back.a = 0;
        BitmapFill(frame, back);
    }
    if (s->depthRaster)
        s->depthRaster->ClearDepth();

    // From the document's frame on to this one: every frame in between
    // where something carries over, as in playback; otherwise this frame
    // alone gives the same result (and a frame far away costs nothing).
    const int current = doc->CurrentFrame();
    if (current < fFrame) {
        if (DocumentCarriesOverFrames(doc)) {
            for (int64_t f = (int64_t)current + 1; f <= fFrame; f++)
                doc->SetCurrentFrame((int)f);
        } else {
            doc->SetCurrentFrame(fFrame);
        }
    }

    const int width = frame->width;
    const int height = frame->height;
    // The draft drawing goes through the layers' editing-view drawing,
    // which only reaches the output when it draws into the frame itself.
    if (s->swfMovie || s->draftMode) {
        fGraphics.SetBuffer(frame);
        fGraphics.SetZoom(1.0f);
        fGraphics.SetViewMode(VIEW_CENTERED);
    } else {
        int margin = 2;
        if (s->shapeEffects || s->layerEffects)
            margin = s->extraSmooth ? 256 : 64;
        s->margin = margin;
        const int w = width + 2 * margin;
        const int h = height + 2 * margin;
        if (fCanvas.Allocate(w, h, 32) != 0 || fWorkImage.Allocate(w, h, 32) != 0) {
            fCanvas.Free();
            fWorkImage.Free();
            fRenderError = KW_FAILED;
            fUnallocatedWidth = w;
            fUnallocatedHeight = h;
            return false;
        }
        fGraphics.SetBuffer(fCanvas.BitmapInfo());
        fGraphics.SetZoom((float)height / (float)h);
        fGraphics.SetViewMode(VIEW_CENTERED);
        if (s->aaGraphics) {
            s->aaGraphics->SetViewMode(VIEW_CENTERED);
            s->aaGraphics->BeginDraw();
        } else if (s->antialias && !s->noPremultiply) {
            XGraphics* aa = new XGraphics();
            aa->SetCurveStep(2.0f);
            aa->SetBuffer(frame);
            aa->SetAntialiasing(true);
            aa->SetViewMode(VIEW_CENTERED);
            aa->BeginDraw();
            s->aaGraphics = aa;
        }
    }

    fGraphics.SetSmoothing(s->antialias);
    fGraphics.SetAntialiasing(s->antialias);
    fGraphics.SetCurveStep(s->draftMode ? 5.0f : 2.0f);
    if (s->swfMovie) {
        fGraphics.SetSwfMovie(s->swfMovie);
        fGraphics.SetSwfItemCount(0);
    }

    fLayerIndex = 0;
    fItemIndex = 0;
    fLayerOffscreen = false;
    fLayerPlain = false;

    if (fStereoPhase == 2)
        fStereoPhase = 0;
    if (fStereoPhase == 0 || fStereoPhase == 1)
        ApplyStereoCamera();

    if (s->format == kLayeredImageFormat) {
        BeginLayeredFile();
        if (fWriteError != 0)
            return false;
    }

    fGraphics.BeginDraw();
    return true;
}

void RenderJob::ApplyStereoCamera()
{
    TavuDoc* doc = fSettings->document;
    const float separation = doc->StereoSeparation();
    if (fStereoPhase == 0) {
        fSavedCamera = doc->fCameraTrack.value;
        fCameraHadKey = doc->fCameraTrack.HasKey(doc->CurrentFrame());
        // (1, 0, 0) turned about z by minus the roll, then about y by the
        // pan/tilt y component; the builder applied last acts first.
        KW_Matrix turn;
        turn.Rotate(Y_AXIS, doc->fCameraPanTilt.value.y);
        turn.Rotate(Z_AXIS, -doc->fCameraRoll.value);
        KW_Vector3 eye(1.0f, 0.0f, 0.0f);
        turn.Transform(eye);
        const float length = eye.Mag();
        if (length > 0.0f)
            eye /= length;
        fEyeDirection = eye;
        doc->fCameraTrack.value = fSavedCamera - fEyeDirection * (separation / 2.0f);
    } else {
        doc->fCameraTrack.value = fSavedCamera + fEyeDirection * (separation / 2.0f);
    }
    doc->fCameraTrack.StoreValue();
}

void RenderJob::BeginLayeredFile()
{
    RenderSettings* s = fSettings;
    TavuDoc* doc = s->document;
    delete s->psdWriter;
    s->psdWriter = nullptr;
    if (s->outputPath.IsEmpty())
        return;
    const KW_Path name = NumberedFileName(s->outputPath, OutputNumber());
    PsdWriter* writer = new PsdWriter();
    const int opened = writer->Open(name.Text());
    if (opened != 0) {
        const int reason = errno;
        delete writer;
        NoteWrite(opened < 0 ? opened : -6, name, reason);
        return;
    }
    s->psdWriter = writer;
    writer->WriteHeader(doc->Width(), doc->Height());
    for (int i = 0; i < doc->CountLayers(); i++) {
        TavuLayer* layer = doc->LayerByDepth(i);
        if (!IsRendered(layer) || layer->CountRenderItems() < 1)
            continue;
        const int opacity = std::max(0, std::min(255, KW_RoundHalfAway(layer->fAlpha.value * 255.0f)));
        writer->AddLayer(layer->Name(), LayeredBlendKey(layer->BlendingMode()), opacity);
    }
}

bool RenderJob::RenderNextItem()
{
    RenderSettings* s = fSettings;
    TavuDoc* doc = s->document;
    KW_BitmapInfo* frame = s->frameImage->BitmapInfo();

    if (!SkipToRenderedLayer())
        return false;
    TavuLayer* layer = doc->LayerByDepth(fLayerIndex);

    if (s->swfMovie) {
        int mode = DM_SWF;
        layer->Draw(doc, &fGraphics, &mode, doc->CurrentLayer(), s);
        if (!s->draftMode) {
            fLayerIndex++;
            fItemIndex = 0;
            return true;
        }
    }
    if (s->draftMode) {
        const int saved = gPrefs.QualityFlags;
        gPrefs.QualityFlags = kDraftQualityFlags;
        int mode = DM_OUTPUT;
        layer->Draw(doc, &fGraphics, &mode, doc->CurrentLayer(), s);
        gPrefs.QualityFlags = saved;
        fLayerIndex++;
        fItemIndex = 0;
        return true;
    }

    // Past the last item: on to the next layer that has items.
    while (fItemIndex >= layer->CountRenderItems()) {
        fLayerIndex++;
        fItemIndex = 0;
        if (!SkipToRenderedLayer())
            return false;
        layer = doc->LayerByDepth(fLayerIndex);
    }

    KW_BitmapInfo* work = fWorkImage.BitmapInfo();
    if (fItemIndex == 0) {
        fLayerPlain = false;
        fLayerOffscreen = layer->RenderBegin(doc, &fGraphics, frame, work, &fLayerImage, s);
        if (!fLayerOffscreen && s->psdWriter) {
            // Every record of the layered file needs this layer's pixels.
            if (fLayerImage.Allocate(fGraphics.Width(), fGraphics.Height(), 32) == 0) {
                ClearBitmap(fLayerImage.BitmapInfo());
                fLayerOffscreen = true;
                fLayerPlain = true;
            } else {
                s->psdWriter->WriteLayerPixels(nullptr);
            }
        }
    }

    if (fLayerOffscreen) {
        XGraphics* aa = s->aaGraphics;
        s->aaGraphics = nullptr;
        layer->RenderItem(doc, &fGraphics, fLayerImage.BitmapInfo(), work, fItemIndex, s);
        s->aaGraphics = aa;
    } else {
        layer->RenderItem(doc, &fGraphics, frame, work, fItemIndex, s);
    }
    fItemIndex++;
    if (fItemIndex < layer->CountRenderItems() || !fLayerOffscreen)
        return true;

    // The layer's items are done: effects, layered output, compositing.
    if (fLayerPlain)
        BitmapUnpremultiply(fLayerImage.BitmapInfo());
    else
        layer->RenderEnd(doc, &fGraphics, frame, &fLayerImage, work, s);
    const int margin = s->margin;
    if (s->psdWriter) {
        KW_BitmapInfo middle;
        KW_Rect r;
        r.Set(margin, margin, margin + frame->width - 1, margin + frame->height - 1);
        if (fLayerImage.GetSubBitmap(middle, r) == 0)
            s->psdWriter->WriteLayerPixels(&middle);
        else
            s->psdWriter->WriteLayerPixels(nullptr);
    }
    BlendBitmapByMode(layer->BlendingMode(), fLayerImage.BitmapInfo(), frame, -margin, -margin);
    ClearBitmap(fLayerImage.BitmapInfo());
    fLayerPlain = false;
    return true;
}

void RenderJob::FinishStereoPair()
{
    TavuDoc* doc = fSettings->document;
    KW_BitmapInfo* frame = fSettings->frameImage->BitmapInfo();
    const KW_BitmapInfo* eye = fEyeImage.BitmapInfo();
    for (int y = 0; y < frame->height && y < eye->height; y++) {
        uint8_t* p = frame->bits + (intptr_t)y * frame->bytesPerRow;
        const uint8_t* left = eye->bits + (intptr_t)y * eye->bytesPerRow;
        for (int x = 0; x < frame->width && x < eye->width; x++) {
            p[x * 4] = left[x * 4];
            p[x * 4 + 3] = 255;
        }
    }
    fStereoPhase = 2;
    const int current = doc->CurrentFrame();
    if (fCameraHadKey || current == 0) {
        doc->fCameraTrack.value = fSavedCamera;
        doc->fCameraTrack.StoreValue();
    } else {
        doc->fCameraTrack.DeleteKey(current);
        doc->fCameraTrack.SetCurFrame(current);
    }
}

void RenderJob::MakeNtscSafe()
{
    KW_BitmapInfo* frame = fSettings->frameImage->BitmapInfo();
    uint8_t table[256];
    for (int c = 0; c < 256; c++)
        table[c] = (uint8_t)KW_RoundHalfAway((float)c / 255.0f * 219.0f + 16.0f);
    for (int y = 0; y < frame->height; y++) {
        uint8_t* p = frame->bits + (intptr_t)y * frame->bytesPerRow;
        for (int x = 0; x < frame->width; x++, p += 4) {
            p[0] = table[p[0]];
            p[1] = table[p[1]];
            p[2] = table[p[2]];
        }
    }
}

void RenderJob::AddNoiseGrain()
{
    const int grain = fSettings->document->NoiseGrain();
    if (grain > 0)
        BitmapAddNoise(fSettings->frameImage->BitmapInfo(), grain, true);
}

bool RenderJob::FinishFrame()
{
    RenderSettings* s = fSettings;
    TavuDoc* doc = s->document;
    KW_BitmapInfo* frame = s->frameImage->BitmapInfo();
    fGraphics.EndDraw();

    if (fStereoPhase == 0) {
        if (fEyeImage.Allocate(frame->width, frame->height, 32) == 0)
            BitmapBlit(frame, fEyeImage.BitmapInfo(), 0, 0);
        fStereoPhase = 1;
        fNewFrame = true;
        return true;
    }
    if (fStereoPhase == 1)
        FinishStereoPair();

    if (s->noPremultiply)
        BitmapUnpremultiply(frame);
    AddNoiseGrain();
    if (s->ntscSafe)
        MakeNtscSafe();

    if (s->swfMovie) {
        s->swfMovie->NextFrame();
        KW_TypedList<SWF_DisplayItem>* items = fGraphics.SwfItems();
        for (int i = 0; i < items->CountItems(); i++)
            s->swfMovie->Remove(items->GetItem(i));
        items->RemoveAllItems();
        fGraphics.SetSwfItemCount(0);
        if (fFrame == s->endFrame && doc->HasExtraSwfFrame())
            s->swfMovie->NextFrame();
    } else if (s->format == kLayeredImageFormat) {
        if (s->psdWriter) {
            const int result = s->psdWriter->Finish();
            const int reason = errno;
            delete s->psdWriter;
            s->psdWriter = nullptr;
            if (NoteWrite(result, NumberedFileName(s->outputPath, OutputNumber()), reason))
                return EndJob();
        }
    } else if (s->format >= 0 && s->format < CountImageWriters() && !s->outputPath.IsEmpty()) {
        if (!QueueImageFile(NumberedFileName(s->outputPath, OutputNumber())))
            return EndJob();
    }

    if (s->endFrame <= s->startFrame || fFrame >= s->endFrame)
        return EndJob();
    const int step = s->halfFrameRate ? 2 : 1;
    if ((int64_t)s->endFrame - fFrame < step)
        return EndJob();
    fFrame += step;
    fNewFrame = true;
    return true;
}
