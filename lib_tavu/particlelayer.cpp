/*
 * Keeps the particle layer's settings and its pool of records, reads and writes the layer block,
 * and puts one activation channel group in front of the base groups. SetNumParticles grows the
 * pool with new, dead records; while a placement holds the pool, the counts asked for are stored
 * in fWaitingCount and fWaitingPreview instead. FinalizeSettings rebuilds the swarm by setting
 * frame 0 and then the layer's frame again; SetRandomSeed and a successful Read both end with it.
 * Read matches keywords against tables of bool, float and bounded int fields. It refuses a file
 * whose nested swarms cost more than kMaxStartSteps, as NestedStepsThrough counts it with one
 * SwarmPath per path down the tree.
 */
#include "lib_tavu/particlelayer.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "foundation/kw_iostream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/channelgroupicons.h"
#include "lib_tavu/block_lines.h"

namespace {

using namespace block_lines;

// Read errors name this source together with one of the check numbers below.
const char* const kCodeFile = "lib_tavu/particlelayer";

// Check numbers of the particle layer reader, named in its read errors.
const int kCheckEnd = 87;
const int kCheckExpanded = 99;
const int kCheckNumParticles = 101;
const int kCheckPreview = 102;
const int kCheckLifetime = 103;
const int kCheckSeed = 104;
const int kCheckOrient = 105;
const int kCheckFreeFloating = 106;
const int kCheckEvenlySpaced = 107;
const int kCheckRandomStart = 108;
const int kCheckSourceShape = 109;
const int kCheckStartDir = 110;
const int kCheckStartSpread = 111;
const int kCheckVelocity = 112;
const int kCheckVelocitySpread = 113;
const int kCheckDamping = 114;
const int kCheckAccelAngle = 115;
const int kCheckAccelRate = 116;
const int kCheckStartFull = 117;
const int kCheckActivation = 119;
// Passed to ReadChild, so errors inside a child block carry this check.
const int kCheckLayerType = 123;

// The "Particles On/Off" channel group, in front of the base groups.
const int kActivationGroupId = 10050;
const char* const kActivationGroupName = "Particles On/Off";
// Group indexes at or above this count go to the base class, shifted down by it: group 1 becomes
// base group 0.
const int kParticleGroups = 1;

// The particle layers on a path down the tree: the product of their counts
// (at most limit + 1), the longest lifetime (at least 1) and how many there
// are.
struct SwarmPath {
    // Starts at 1, the empty product, so a path with no particle layer costs its lifetime of 1.
    long long counts = 1;
    long long lifetime = 1;
    int swarms = 0;

    void Add(int count, int life, long long limit)
    {
        // A negative count counts as zero. Capping at limit + 1 before the next multiplication
        // keeps the product far below the range of long long: at most 100000001 × 100000. For
        // example, counts 100 then 100 give 10000.
        counts = std::min(limit + 1, counts * std::max(count, 0));
        lifetime = std::max<long long>(lifetime, life);
        swarms++;
    }
    // What a frame of them costs, at most limit + 1; with capLone, a single
    // swarm costs its start, which the simulation keeps within limit.
    long long Steps(long long limit, bool capLone) const
    {
        // For example, counts 10000 with a longest lifetime of 24 give 240000 steps; 200000000
        // would be capped at limit + 1.
        const long long steps = std::min(limit + 1, counts * lifetime);
        // Only a path with exactly one swarm is lowered, to limit itself, so it never passes a
        // check of the form "> limit".
        return swarms > 1 || !capLone ? steps : std::min(steps, limit);
    }
};

} // namespace

ParticleRecord::ParticleRecord() = default;

ParticleLayer::ParticleLayer()
    : fParticles(kDefaultCount),
      fSeed(static_cast<int>(std::clock() % INT_MAX)),
      fSourceShape(0.1f, 0.1f, 0.0f),
      fStartDirection(1.5707964f),
      fStartSpread(0.17453294f),
      fAccelAngle(4.712389f)
{
    // Emission is on from frame 0. The SetCurFrame call then simulates the first state with the
    // defaults.
    fActivation.SetValue(0, true);
    SetCurFrame(fCurFrame);
}

ParticleLayer::~ParticleLayer() {}

int ParticleLayer::LayerType() const
{
    return LT_PARTICLE;
}

// ---------------------------------------------------------------------------
// Settings

void ParticleLayer::SetNumParticles(int count, int preview)
{
    // Out-of-range counts are clamped here, not refused as the reader refuses them.
    count = std::clamp(count, 0, kMaxParticles);
    // Once a count waits, every later call waits as well, so the last call made during the
    // placement is the one applied. A count that fits the present pool is applied at once, because
    // its records stay where they are.
    if (fPool.InUse() && (fWaitingCount >= 0 || static_cast<size_t>(count) > fParticles.size())) {
        // A placement up the stack holds a record of the pool.
        fWaitingCount = count;
        fWaitingPreview = preview;
        return;
    }
    fCount = count;
    fPreviewCount = std::clamp(preview, 0, count);
    // The pool only grows: a smaller count keeps the larger pool, so fParticles.size() stays at or
    // above fCount.
    if (static_cast<size_t>(count) > fParticles.size()) {
        // New, dead records; the old ones and their states go.
        fPool.Advance();
        // Swapping in a fresh vector drops the old records together with their state streams and
        // child pointers.
        std::vector<ParticleRecord> pool(static_cast<size_t>(count));
        fParticles.swap(pool);
    }
}

void ParticleLayer::SetLifetime(int frames)
{
    // Only the upper bound applies, which matches the reader's range for particle_lifetime
    // (INT_MIN to kMaxLifetime).
    fLifetime = std::min(frames, kMaxLifetime);
}

int64_t ParticleLayer::NewPoolBytes(int count) const
{
    // Uses the same clamp and growth test as SetNumParticles. With a pool of 100 records, count
    // 150 costs 150 records and count 80 costs nothing.
    count = std::clamp(count, 0, kMaxParticles);
    if (static_cast<size_t>(count) <= fParticles.size())
        return 0;
    return static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(ParticleRecord));
}

int64_t ParticleLayer::PoolBytes() const
{
    return static_cast<int64_t>(fParticles.size()) * static_cast<int64_t>(sizeof(ParticleRecord));
}

long long ParticleLayer::NestedStepsThrough(const TavuLayer* layer, const GroupLayer* parent,
                                            std::optional<int> count, std::optional<int> lifetime,
                                            bool capLoneSwarm)
{
    const long long limit = kMaxStartSteps;
    // As the setters store them.
    if (count)
        count = std::clamp(*count, 0, kMaxParticles);
    if (lifetime)
        lifetime = std::min(*lifetime, kMaxLifetime);
    // Layers that are not particle layers leave the path unchanged. For the layer being changed, a
    // given count or lifetime replaces the stored one.
    auto add = [&](SwarmPath& path, const TavuLayer* l) {
        if (l->LayerType() != LT_PARTICLE)
            return;
        const auto* particles = static_cast<const ParticleLayer*>(l);
        const bool changed = l == layer;
        path.Add(changed && count ? *count : particles->fCount,
                 changed && lifetime ? *lifetime : particles->fLifetime, limit);
    };

    SwarmPath above;
    // Collects the particle layers above. The order does not matter, because the product and the
    // maximum give the same result in any order.
    for (const GroupLayer* up = parent; up != nullptr; up = up->Parent())
        add(above, up);
    // A null layer stands for a new layer with no children, so its only path is the layers above
    // plus itself.
    if (layer == nullptr) {
        above.Add(count.value_or(kDefaultCount), lifetime.value_or(kDefaultLifetime), limit);
        return above.Steps(limit, capLoneSwarm);
    }
    // Depth-first with the path of each layer: no recursion per level (a
    // tool script may nest without the reader's limit).
    long long worst = 0;
    // Each entry carries its own copy of the path, so siblings never multiply into each other's
    // counts.
    std::vector<std::pair<const TavuLayer*, SwarmPath>> pending(1, {layer, above});
    // Once worst passes limit it already equals the cap of limit + 1, so no further path can
    // change the answer.
    while (!pending.empty() && worst <= limit) {
        auto [l, path] = pending.back();
        pending.pop_back();
        add(path, l);
        // Every prefix of a path is counted, not only the paths that end at a leaf.
        worst = std::max(worst, path.Steps(limit, capLoneSwarm));
        if (!l->IsGroupType())
            continue;
        const auto* group = static_cast<const GroupLayer*>(l);
        for (int i = 0; i < group->CountLayers(); i++)
            pending.emplace_back(group->Layer(i), path);
    }
    return worst;
}

void ParticleLayer::GetNumParticles(int* count, int* preview) const
{
    if (count)
        *count = fCount;
    if (preview)
        *preview = fPreviewCount;
}

void ParticleLayer::FinalizeSettings()
{
    // The frame is saved first, because SetCurFrame(0) replaces fCurFrame.
    const int frame = fCurFrame;
    // The pool always holds the count (a larger count waiting for the end
    // of a placement stays waiting).
    fPreviewCount = std::clamp(fPreviewCount, 0, fCount);
    // The swarm is rebuilt from frame 0. A second call is made only when the layer stood at
    // another frame.
    SetCurFrame(0);
    if (frame != 0)
        SetCurFrame(frame);
}

void ParticleLayer::SetRandomSeed(int seed)
{
    fSeed = seed;
    FinalizeSettings();
}

void ParticleLayer::SetDirection(float angle, float spread)
{
    fStartDirection = angle;
    fStartSpread = spread;
}

void ParticleLayer::GetDirection(float* angle, float* spread) const
{
    if (angle)
        *angle = fStartDirection;
    if (spread)
        *spread = fStartSpread;
}

void ParticleLayer::SetVelocity(float velocity, float spread)
{
    fVelocity = velocity;
    fVelocitySpread = spread;
}

void ParticleLayer::GetVelocity(float* velocity, float* spread) const
{
    if (velocity)
        *velocity = fVelocity;
    if (spread)
        *spread = fVelocitySpread;
}

void ParticleLayer::SetAcceleration(float angle, float rate)
{
    fAccelAngle = angle;
    fAccelRate = rate;
}

void ParticleLayer::GetAcceleration(float* angle, float* rate) const
{
    if (angle)
        *angle = fAccelAngle;
    if (rate)
        *rate = fAccelRate;
}

bool ParticleLayer::HasChild(const ParticleRecord& p) const
{
    // A record can still point to a layer that is no longer among the children, so the pointer is
    // checked against the current list.
    return p.child != nullptr && fChildren.IndexOf(p.child) >= 0;
}

int ParticleLayer::CountRenderItems()
{
    return 1;
}

int ParticleLayer::AnimDuration()
{
    // Only the layer's own channels and the activation track count; the children's keys do not.
    return std::max(TavuLayer::AnimDuration(), fActivation.Duration());
}

// ---------------------------------------------------------------------------
// The layer block

void ParticleLayer::Write(KW_IoStream* s)
{
    // The reader matches each key by name, so the order here is not needed to read the block back.
    WriteLine(s, "{");
    s->Indent();
    WriteGenericValues(s);
    s->WriteNewline();

    WriteLine(s, "### particle layer values");
    WriteBoolLine(s, "expanded", fExpanded);
    WriteIntLine(s, "num_particles", fCount);
    WriteIntLine(s, "preview_particles", fPreviewCount);
    WriteIntLine(s, "particle_lifetime", fLifetime);
    WriteIntLine(s, "seed", fSeed);
    WriteBoolLine(s, "orient_particles", fOrient);
    WriteBoolLine(s, "free_floating", fFreeFloating);
    WriteBoolLine(s, "evenly_spaced", fEvenlySpaced);
    WriteBoolLine(s, "random_start_time", fRandomStartTime);
    BeginLine(s, "source_shape");
    s->Write(fSourceShape);
    s->WriteNewline();
    WriteFloatLine(s, "start_dir", fStartDirection);
    WriteFloatLine(s, "start_spread", fStartSpread);
    WriteFloatLine(s, "velocity", fVelocity);
    WriteFloatLine(s, "velocity_spread", fVelocitySpread);
    WriteFloatLine(s, "damping", fDamping);
    WriteFloatLine(s, "accel_angle", fAccelAngle);
    WriteFloatLine(s, "accel_rate", fAccelRate);
    WriteBoolLine(s, "start_full", fFullSpeedStart);
    WriteLine(s, "particle_activation");
    fActivation.Write(s, true);
    s->WriteNewline();

    // Children come last, each as a block that Read passes to ReadChild under the "layer_type"
    // keyword.
    WriteChildren(s);
    s->Unindent();
    WriteLine(s, "}");
}

bool ParticleLayer::Read(KW_IoStream* s)
{
    // Clears fReading on every return, failures included.
    struct ReadingScope {
        explicit ReadingScope(bool& flag) : f(flag) { f = true; }
        ~ReadingScope() { f = false; }
        bool& f;
    };

    struct BoolKey {
        const char* keyword;
        bool* value;
        int check;
    };
    const BoolKey bools[] = {
        {"expanded", &fExpanded, kCheckExpanded},
        {"orient_particles", &fOrient, kCheckOrient},
        {"free_floating", &fFreeFloating, kCheckFreeFloating},
        {"evenly_spaced", &fEvenlySpaced, kCheckEvenlySpaced},
        {"random_start_time", &fRandomStartTime, kCheckRandomStart},
        {"start_full", &fFullSpeedStart, kCheckStartFull},
    };
    struct FloatKey {
        const char* keyword;
        float* value;
        int check;
    };
    const FloatKey floats[] = {
        {"start_dir", &fStartDirection, kCheckStartDir},
        {"start_spread", &fStartSpread, kCheckStartSpread},
        {"velocity", &fVelocity, kCheckVelocity},
        {"velocity_spread", &fVelocitySpread, kCheckVelocitySpread},
        {"damping", &fDamping, kCheckDamping},
        {"accel_angle", &fAccelAngle, kCheckAccelAngle},
        {"accel_rate", &fAccelRate, kCheckAccelRate},
    };
    // Counts from the file: a count or lifetime beyond these limits would
    // let a crafted file take the memory or the time of the process.
    struct IntKey {
        const char* keyword;
        int* value;
        int check;
        int low;
        int high;
    };
    // The preview count may exceed the count as read; FinalizeSettings lowers it afterwards.
    const IntKey ints[] = {
        {"num_particles", &fCount, kCheckNumParticles, 0, kMaxParticles},
        {"preview_particles", &fPreviewCount, kCheckPreview, 0, kMaxParticles},
        {"particle_lifetime", &fLifetime, kCheckLifetime, INT_MIN, kMaxLifetime},
        {"seed", &fSeed, kCheckSeed, INT_MIN, INT_MAX},
    };

    ReadingScope reading(fReading);
    ClearPoses();
    DeleteChildren();
    ReadingChildren readingChildren(this);
    // The children were just deleted, so the records must not keep pointers to them.
    for (ParticleRecord& p : fParticles)
        p.child = nullptr;

    KW_String token;
    for (;;) {
        const BlockToken next = NextBlockKeyword(s, token, kCodeFile, kCheckEnd);
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd)
            break;

        bool known = false;
        for (const BoolKey& k : bools) {
            if (token == k.keyword) {
                known = true;
                if (!s->ReadBool(*k.value)) {
                    s->SetReadError(kCodeFile, k.check);
                    return false;
                }
            }
        }
        for (const FloatKey& k : floats) {
            if (token == k.keyword) {
                known = true;
                if (!s->ReadFloat(*k.value)) {
                    s->SetReadError(kCodeFile, k.check);
                    return false;
                }
            }
        }
        for (const IntKey& k : ints) {
            if (token == k.keyword) {
                known = true;
                int32_t v = 0;
                // A value outside the range fails the read with that key's check; for example,
                // num_particles 100001 fails with kCheckNumParticles.
                if (!s->ReadInt(v) || v < k.low || v > k.high) {
                    s->SetReadError(kCodeFile, k.check);
                    return false;
                }
                *k.value = v;
                // The pool always holds the count.
                if (k.value == &fCount)
                    SetNumParticles(fCount, fPreviewCount);
            }
        }
        // A table key was handled, so the remaining keywords are skipped for this token.
        if (known)
            continue;

        if (token == "source_shape") {
            if (!s->ReadVector3(fSourceShape)) {
                s->SetReadError(kCodeFile, kCheckSourceShape);
                return false;
            }
        } else if (token == "particle_activation") {
            if (!fActivation.Read(s, false)) {
                s->SetReadError(kCodeFile, kCheckActivation);
                return false;
            }
        } else if (token == "layer_type") {
            if (!ReadChild(s, kCodeFile, kCheckLayerType))
                return false;
        } else if (!ReadGenericValue(s, token)) {
            s->SetUnknownKeyword(token.Text());
            return false;
        }
    }

    // The full-speed start runs count x lifetime particle steps at frame 0;
    // swarms nested in the particles' children multiply that work.
    if (NestedStepsThrough(this, nullptr, std::nullopt, std::nullopt, false) > kMaxStartSteps) {
        // Without the lone-swarm cap, a single swarm of 100000 particles with a lifetime of 1001
        // (100100000 steps) is refused.
        s->SetReadError(kCodeFile, kCheckLifetime);
        return false;
    }
    // Cleared before FinalizeSettings, so that its simulation runs as it would outside a read.
    fReading = false;
    FinalizeSettings();
    return true;
}

// ---------------------------------------------------------------------------
// Channel groups

int ParticleLayer::CountChannelGroups()
{
    return TavuLayer::CountChannelGroups() + kParticleGroups;
}

void ParticleLayer::DescribeChannelGroup(int group, ChannelGroupInfo* out)
{
    if (!out)
        return;
    // Groups past the own group go to the base class, renumbered from 0.
    if (group >= kParticleGroups) {
        TavuLayer::DescribeChannelGroup(group - kParticleGroups, out);
        return;
    }
    out->Reset();
    // A negative group leaves the description as Reset made it.
    if (group < 0)
        return;
    out->id = kActivationGroupId;
    // The name comes from the services' string table, with the English name as the fallback.
    out->name.Set(KW_GetServices().GetString(kActivationGroupId, kActivationGroupName));
    out->icon = ChannelGroupIcon(kActivationGroupId);
    out->channelCount = 1;
    out->gapAfter = true;
    out->showsOnSpans = true;
    out->greenSpans = true;
}

AnimChannel* ParticleLayer::Channel(int group, int sub, TavuDoc* doc)
{
    if (group >= kParticleGroups)
        return TavuLayer::Channel(group - kParticleGroups, sub, doc);
    // The activation group has exactly one channel, at sub 0.
    if (group < 0 || sub != 0)
        return nullptr;
    return &fActivation;
}
