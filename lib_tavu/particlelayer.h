// ParticleLayer: a group layer whose children are the shapes of a particle
// swarm (layer type 6).
//
// The layer owns a fixed pool of particle records. The simulation emits
// them from an elliptical emitter with a start velocity, moves them with
// damping and a constant acceleration, ends them after a lifetime and emits
// them again while the "Particles On/Off" channel is on. Every random value
// comes from the C library's rand, re-seeded from the layer's seed, the frame
// and the particle's index at each emission, so a frame gives the same swarm
// whether it is reached step by step, by a jump or backward; documents
// store only the settings. Each live particle shows one of the children
// (chosen when it is emitted) at its position, optionally turned along its
// motion, at a time of its own in the child's animation. A child is shared
// by all particles: it is re-set to each particle's time and placement
// before it draws.
//
// Sources: particlelayer.cpp (settings, the pool, the layer block, channel
// groups), particlelayer_sim.cpp (the simulation: SetCurFrame),
// particlelayer_render.cpp (editing-view drawing, SWF output and the render
// item).
#ifndef TAVU_LIB_TAVU_PARTICLELAYER_H
#define TAVU_LIB_TAVU_PARTICLELAYER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_partsgeneration.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/grouplayer.h"

// One particle of the pool.
struct ParticleRecord {
    ParticleRecord();

    KW_Vector3 startPos;      // where it was emitted, in the layer's coordinates
    KW_Vector3 pos;           // where it is now (z stays)
    KW_Vector2 startVelocity; // units per second
    KW_Vector2 velocity;
    int emissionStep = 1; // first emitted at a multiple of this
    int age = 0;          // frames since the last emission
    int childTime = 0;    // the child's frame that the particle shows
    bool alive = false;
    bool preview = false;       // belongs to the preview set
    KW_Matrix emissionMatrix;   // the layer's full transform at the emission
    TavuLayer* child = nullptr; // one of the layer's children; not owned
    // Bone dynamics state of a bone or switch child between frames; made
    // when such a child first shows through the particle.
    std::unique_ptr<KW_MemStream> state;
};

class ParticleLayer : public GroupLayer {
public:
    // Counts from a file above these are refused as unreadable; they bound
    // the pool's memory and the work per frame.
    static constexpr int kMaxParticles = 100000;
    static constexpr int kMaxLifetime = 100000;
    // A file whose particle count times lifetime exceeds this is refused:
    // the full-speed start runs that many particle steps at frame 0. So is
    // one whose swarms nest deeper than this allows: a frame costs the
    // product of the counts down the tree times the longest lifetime.
    static constexpr long long kMaxStartSteps = 100000000LL;
    // What a new layer starts with.
    static constexpr int kDefaultCount = 100;
    static constexpr int kDefaultLifetime = 24;

    // The defaults, a pool of 100 records, emission on at frame 0, and the
    // first state simulated.
    ParticleLayer();
    ~ParticleLayer() override;

    int LayerType() const override;
    // The layer block: the generic values, the settings, the activation
    // channel and one block per child. The simulation waits while it is
    // read and runs once at the end.
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    // The simulation (particlelayer_sim.cpp), then the group's frame setting.
    void SetCurFrame(int frame) override;
    // Editing view (particlelayer_render.cpp): the preview particles.
    void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
              RenderSettings* settings) override;
    // One item: the whole swarm.
    int CountRenderItems() override;
    void RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* work, int item,
                    RenderSettings* settings) override;
    // The own channels' duration or the activation's last key; the
    // children's keys do not count.
    int AnimDuration() override;
    // "Particles On/Off" first, then the base groups.
    int CountChannelGroups() override;
    void DescribeChannelGroup(int group, ChannelGroupInfo* out) override;
    AnimChannel* Channel(int group, int sub, TavuDoc* doc) override;

    // Stores the counts (the preview never above the count); a count above
    // the pool replaces the pool by new, dead records. No simulation. While
    // the layer places its children (a child's layer script calls this
    // during Draw or RenderItem) the pool stays in place: a count that needs
    // a larger pool, and every call after it, waits until the placement
    // ends and is applied then.
    void SetNumParticles(int count, int preview);
    void GetNumParticles(int* count, int* preview) const;
    // Lowers the preview count, grows the pool when needed, re-simulates
    // from frame 0 up to the layer's frame.
    void FinalizeSettings();
    // Stores the seed and re-simulates as FinalizeSettings.
    void SetRandomSeed(int seed);
    int RandomSeed() const { return fSeed; }

    // Plain settings: callers follow a change with FinalizeSettings.
    // Both setters keep the limits the reader applies to each number
    // (kMaxParticles, kMaxLifetime); the full-speed start keeps
    // kMaxStartSteps.
    void SetLifetime(int frames);
    int Lifetime() const { return fLifetime; }
    void SetOrientation(bool on) { fOrient = on; }
    bool Orientation() const { return fOrient; }
    void SetFreeFloating(bool on) { fFreeFloating = on; }
    bool FreeFloating() const { return fFreeFloating; }
    void SetEvenlySpaced(bool on) { fEvenlySpaced = on; }
    bool EvenlySpaced() const { return fEvenlySpaced; }
    void SetRandomStartTime(bool on) { fRandomStartTime = on; }
    bool RandomStartTime() const { return fRandomStartTime; }
    void SetSourceDimensions(const KW_Vector3& size) { fSourceShape = size; }
    KW_Vector3 SourceDimensions() const { return fSourceShape; }
    void SetDirection(float angle, float spread);
    void GetDirection(float* angle, float* spread) const;
    void SetVelocity(float velocity, float spread);
    void GetVelocity(float* velocity, float* spread) const;
    void SetDamping(float damping) { fDamping = damping; }
    float Damping() const { return fDamping; }
    void SetAcceleration(float angle, float rate);
    void GetAcceleration(float* angle, float* rate) const;
    void SetFullSpeedStart(bool on) { fFullSpeedStart = on; }
    bool FullSpeedStart() const { return fFullSpeedStart; }
    AnimBool* RunningTrack() { return &fActivation; }

    // The bytes of the new pool that SetNumParticles(count, ...) would
    // allocate: none when the pool holds that many records already.
    int64_t NewPoolBytes(int count) const;
    // The bytes of the pool as it stands.
    int64_t PoolBytes() const;

    // The particle steps a frame of nested swarms costs down the paths
    // through layer (and its descendants) were it placed in parent (null:
    // the top level), counted from the top-most particle layer above it:
    // the particle counts on a path times the longest lifetime on it, at
    // most kMaxStartSteps + 1 - what the reader bounds by kMaxStartSteps.
    // With capLoneSwarm, a path with a single particle layer costs that
    // layer's start, which the simulation keeps within kMaxStartSteps (the
    // script forms of the changes that nest swarms); without, its count
    // times its lifetime (the reader, from the layer read down). Where layer
    // is a particle layer, a count or lifetime given stands for its own (as
    // the setters would store it); a null layer is a new particle layer
    // with no children (the defaults where not given). parent is neither
    // layer nor inside it.
    static long long NestedStepsThrough(const TavuLayer* layer, const GroupLayer* parent,
                                        std::optional<int> count = std::nullopt,
                                        std::optional<int> lifetime = std::nullopt, bool capLoneSwarm = true);

    // The pool, for tests and tools: the first count records are simulated.
    int CountParticles() const { return fCount; }
    const ParticleRecord& Particle(int i) const { return fParticles[static_cast<size_t>(i)]; }

private:
    // ---- simulation (particlelayer_sim.cpp) -----------------------------
    struct Frame;
    void Spawn(ParticleRecord& p);
    void Emit(ParticleRecord& p, int i, int f, const Frame& fr);
    // The motion step: position by the velocity, damping, acceleration.
    void Move(ParticleRecord& p, const KW_Vector2& accel) const;
    void StepForward(ParticleRecord& p, int i, int f, const Frame& fr);
    void StepBackward(ParticleRecord& p, int i, int f, const Frame& fr);
    void Reset(const Frame& fr);
    void SortByDistance();
    TavuLayer* DrawChild();
    int NextChildTime(int otherwise);
    bool On(int frame) { return fActivation.GetValue(frame); }
    // The layer's full transform at the frame, without a document.
    KW_Matrix FullTransformAt(int frame);
    // Whether the record's child is still one of the layer's children.
    bool HasChild(const ParticleRecord& p) const;

    // ---- drawing and rendering (particlelayer_render.cpp) -----------------
    // Held by the loops that place children: they keep a reference to a
    // record while the child's frame setting runs layer scripts, which may
    // reach this layer again. The last one to end applies the counts that
    // waited meanwhile.
    class Placement {
    public:
        explicit Placement(ParticleLayer& layer);
        ~Placement();
        Placement(const Placement&) = delete;
        Placement& operator=(const Placement&) = delete;

    private:
        ParticleLayer& fLayer;
        std::optional<KW_PartsGeneration::Use> fUse;
    };
    // Sets the child to the particle's time and placement (state threshold
    // given) and answers the graphics matrix that places it.
    KW_Matrix PlaceChild(ParticleRecord& p, int threshold);
    void CopyFrameRate();

    int fCount = kDefaultCount;
    int fPreviewCount = 20;
    std::vector<ParticleRecord> fParticles; // the pool; its size is the capacity
    KW_PartsGeneration fPool;               // in use while children are placed
    int fWaitingCount = -1;                 // counts asked for during a placement
    int fWaitingPreview = 0;
    float fFrameRate = 24.0f;
    bool fReading = false;
    int fLifetime = kDefaultLifetime;
    int fSeed = 0;
    bool fOrient = true;
    bool fFreeFloating = true;
    bool fEvenlySpaced = false;
    bool fRandomStartTime = false;
    KW_Vector3 fSourceShape;
    float fStartDirection;
    float fStartSpread;
    float fVelocity = 2.0f;
    float fVelocitySpread = 0.5f;
    float fDamping = 0.0f;
    float fAccelAngle;
    float fAccelRate = 4.0f;
    bool fFullSpeedStart = true;
    AnimBool fActivation;
};

#endif
