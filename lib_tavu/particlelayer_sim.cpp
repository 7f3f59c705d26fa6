// The particle simulation: ParticleLayer::SetCurFrame brings every record of
// the pool to the frame.
//
// Every random value comes from the C library's rand, seeded with srand
// from the seed, the frame and the particle's index at each emission (and
// with index x seed x index at the reset of frame 0). The generator is
// process-wide state: the simulation must not run on two threads at once
// (documents are used by one thread at a time anyway), and its results do
// not depend on what else drew from the generator before, apart from the
// first random start time of particles that live for ever.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <utility>
#include <vector>

#include "lib_tavu/particlelayer.h"
#include "lib_tavu/tavudoc.h"

namespace {

const float kTwoPi = 6.2831855f;
const float kInvRandRange = 1.0f / 2147483648.0f; // rand's range is 0 .. 2^31 - 1
const int kChildTimeRange = 4096;
const float kDampingEpsilon = 0.000001f;
const float kDepthEpsilon = 0.000001f;
const KW_Vector3 kDefaultViewer(0.0f, 0.0f, 1.7321f);
const int64_t kSortSwapsPerParticle = 64;

// The 32-bit product of the three, as the generator's seed.
void Seed(int a, int b, int c)
{
    srand(static_cast<uint32_t>(a) * static_cast<uint32_t>(b) * static_cast<uint32_t>(c));
}

// The next value in [0, 1).
float U()
{
    return static_cast<float>(rand()) * kInvRandRange;
}

// The next value in [-1, 1).
float S()
{
    return 2.0f * U() - 1.0f;
}

KW_Vector2 Mapped(const KW_Matrix& m, float x, float y)
{
    KW_Vector2 v(x, y);
    m.Transform(v);
    return v;
}

bool MultipleOf(int f, int step)
{
    return step > 0 && f % step == 0;
}

} // namespace

// The matrices and constants of one call.
struct ParticleLayer::Frame {
    int target;       // the frame asked for
    KW_Matrix m0;     // M(target)
    KW_Matrix m1;     // M(target - 1), or M(target) at frame 0
    KW_Matrix inv;    // the inverse of M(target)
    KW_Vector2 accel; // the acceleration per frame
    float fps;
};

KW_Matrix ParticleLayer::FullTransformAt(int frame)
{
    KW_Matrix m;
    GetFullTransform(frame, m, nullptr);
    return m;
}

TavuLayer* ParticleLayer::DrawChild()
{
    const int n = fChildren.CountItems();
    if (n == 0)
        return nullptr;
    return fChildren.GetItem(rand() % n);
}

int ParticleLayer::NextChildTime(int otherwise)
{
    return fRandomStartTime ? rand() % kChildTimeRange : otherwise;
}

void ParticleLayer::Spawn(ParticleRecord& p)
{
    const float radius = U() * 0.5f;
    const float angle = U() * kTwoPi;
    const float z = S();
    p.startPos = KW_Vector3(std::cos(angle) * radius * fSourceShape.x,
                            std::sin(angle) * radius * fSourceShape.y, z * fSourceShape.z * 0.5f);
    p.pos = p.startPos;
    const float direction = fStartDirection + S() * fStartSpread;
    const float speed = fVelocity + S() * fVelocitySpread;
    p.startVelocity = KW_Vector2(std::cos(direction) * speed, std::sin(direction) * speed);
    p.velocity = p.startVelocity;
}

void ParticleLayer::Emit(ParticleRecord& p, int i, int f, const Frame& fr)
{
    Seed(f, fSeed, i);
    p.age = 1;
    p.childTime = NextChildTime(1);
    Spawn(p);
    // The matrices of the frame asked for were computed once; others are
    // asked for only when a particle is emitted.
    const bool atTarget = f == fr.target;
    const KW_Matrix mf = atTarget ? fr.m0 : FullTransformAt(f);
    if (fFreeFloating) {
        const KW_Matrix mb = atTarget ? fr.m1 : FullTransformAt(f - 1);
        const KW_Vector2 a = Mapped(mf, p.startPos.x, p.startPos.y);
        const KW_Vector2 b = Mapped(mb, p.startPos.x, p.startPos.y);
        const float k = fr.fps * 0.5f;
        const KW_Vector2 w((a.x - b.x) * k, (a.y - b.y) * k);
        const KW_Vector2 v = Mapped(fr.inv, w.x, w.y);
        const KW_Vector2 o = Mapped(fr.inv, 0.0f, 0.0f);
        p.velocity.x += v.x - o.x;
        p.velocity.y += v.y - o.y;
    }
    p.emissionMatrix = mf;
    p.child = DrawChild();
}

void ParticleLayer::Move(ParticleRecord& p, const KW_Vector2& accel) const
{
    p.pos.x += p.velocity.x / fFrameRate;
    p.pos.y += p.velocity.y / fFrameRate;
    if (fDamping > kDampingEpsilon) {
        const float keep = fDamping / fFrameRate;
        p.velocity.x -= p.velocity.x * keep;
        p.velocity.y -= p.velocity.y * keep;
    }
    p.velocity.x += accel.x;
    p.velocity.y += accel.y;
}

void ParticleLayer::StepForward(ParticleRecord& p, int i, int f, const Frame& fr)
{
    if (!p.alive && MultipleOf(f, p.emissionStep) && On(f)) {
        p.alive = true;
        p.age = fLifetime + 1;
        p.childTime = NextChildTime(p.age);
    }
    if (p.alive) {
        p.age++;
        p.childTime++;
        if (fLifetime > 0 && p.age > fLifetime) {
            if (!On(f))
                p.alive = false;
            else
                Emit(p, i, f, fr);
        }
    }
    if (p.alive) {
        Move(p, fr.accel);
    }
}

void ParticleLayer::StepBackward(ParticleRecord& p, int i, int f, const Frame& fr)
{
    if (!p.alive && MultipleOf(f, p.emissionStep) && On(f)) {
        p.alive = true;
        p.age = -1;
        p.childTime = NextChildTime(-1);
    }
    if (p.alive) {
        p.age--;
        p.childTime--;
        if (p.age < 1 && fLifetime > 0) {
            // Rebuilt from its emission, without damping or inherited speed.
            const int b = static_cast<int>(static_cast<int64_t>(f) - fLifetime + 1);
            if (!On(b)) {
                p.alive = false;
            } else {
                Seed(b, fSeed, i);
                p.age = fLifetime;
                p.childTime = NextChildTime(fLifetime);
                Spawn(p);
                p.emissionMatrix = FullTransformAt(b);
                const int64_t steps = static_cast<int64_t>(f) + 2 - b;
                for (int64_t k = 0; k < steps; k++) {
                    p.pos.x += p.velocity.x / fFrameRate;
                    p.pos.y += p.velocity.y / fFrameRate;
                    p.velocity.x += fr.accel.x;
                    p.velocity.y += fr.accel.y;
                }
                p.child = DrawChild();
            }
        }
    }
    if (p.alive) {
        p.velocity.x -= fr.accel.x;
        p.velocity.y -= fr.accel.y;
        p.pos.x -= p.velocity.x / fFrameRate;
        p.pos.y -= p.velocity.y / fFrameRate;
    }
}

void ParticleLayer::Reset(const Frame& fr)
{
    const bool hasChildren = fChildren.CountItems() > 0;
    for (int i = 0; i < fCount; i++) {
        ParticleRecord& p = fParticles[static_cast<size_t>(i)];
        Seed(i, fSeed, i);
        Spawn(p);
        if (fLifetime < 1)
            p.emissionStep = 1;
        else if (!fEvenlySpaced)
            p.emissionStep = rand() % fLifetime + 1;
        else if (fLifetime < fCount)
            p.emissionStep = i % fLifetime + 1;
        else
            p.emissionStep = static_cast<int>(static_cast<int64_t>(i) * fLifetime / fCount) + 1;
        p.age = 0;
        p.childTime = NextChildTime(0);
        p.alive = false;
        p.preview = i < fPreviewCount;
        p.emissionMatrix = fr.m0;
        p.child = hasChildren ? DrawChild() : nullptr;
        if (p.state)
            p.state->Close();
    }

    // Spread the preview set over the pool.
    if (fEvenlySpaced && fPreviewCount > 0 && fPreviewCount < fCount) {
        for (int i = 0; i < fPreviewCount; i++) {
            const double at = static_cast<double>(i) * fCount / fPreviewCount;
            int k = static_cast<int>(std::llround(at) % fCount);
            if (k < 0)
                k = 0;
            bool& a = fParticles[static_cast<size_t>(i)].preview;
            bool& b = fParticles[static_cast<size_t>(k)].preview;
            const bool t = a;
            a = b;
            b = t;
        }
    }

    // The full-speed start: one lifetime run before frame 0.
    if (!fFullSpeedStart || !On(0))
        return;
    // At most kMaxStartSteps particle steps, the bound the reader keeps
    // (settings changed since may ask for more).
    const long long mostFrames = kMaxStartSteps / std::max(fCount, 1);
    const int frames = static_cast<int>(std::min<long long>(fLifetime > 1 ? fLifetime : 1, mostFrames));
    for (int f = 1; f <= frames; f++) {
        for (int i = 0; i < fCount; i++) {
            ParticleRecord& p = fParticles[static_cast<size_t>(i)];
            if (!p.alive && MultipleOf(f, p.emissionStep))
                p.alive = true;
            if (!p.alive)
                continue;
            p.age++;
            p.childTime++;
            if (fLifetime > 0 && p.age > fLifetime) {
                p.age = 1;
                p.childTime = NextChildTime(1);
                p.pos = p.startPos;
                p.velocity = p.startVelocity;
            }
            Move(p, fr.accel);
        }
    }
}

void ParticleLayer::SortByDistance()
{
    if (!(std::fabs(fSourceShape.z) > kDepthEpsilon) || fCount < 2)
        return;
    const KW_Vector3 eye = fDocument ? fDocument->fCameraTrack.value : kDefaultViewer;
    const size_t n = static_cast<size_t>(fCount);
    std::vector<float> d(n);
    std::vector<int> order(n);
    for (size_t j = 0; j < n; j++) {
        const KW_Vector3 v = fParticles[j].pos - eye;
        d[j] = v.x * v.x + v.y * v.y + v.z * v.z;
        order[j] = static_cast<int>(j);
    }

    // Farthest first; an insertion sort refines the previous frame's order
    // and keeps distances within the tolerance as they were. An order it
    // would take too long to refine (a fresh swarm of many particles) is
    // sorted outright, equal distances keeping their order.
    const int64_t budget = kSortSwapsPerParticle * static_cast<int64_t>(n);
    int64_t swaps = 0;
    for (size_t i = 1; i < n && swaps <= budget; i++) {
        for (size_t j = i; j > 0 && d[j] > d[j - 1] + kDepthEpsilon; j--) {
            std::swap(d[j], d[j - 1]);
            std::swap(order[j], order[j - 1]);
            swaps++;
        }
    }
    if (swaps > budget) {
        std::vector<std::pair<float, int>> keyed(n);
        for (size_t j = 0; j < n; j++)
            keyed[j] = {d[j], order[j]};
        std::stable_sort(
            keyed.begin(), keyed.end(),
            [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first > b.first; });
        for (size_t j = 0; j < n; j++)
            order[j] = keyed[j].second;
    }
    if (swaps == 0)
        return;
    // The records move within the pool, which stays where it is: a
    // placement up the stack may hold one of them.
    std::vector<ParticleRecord> sorted;
    sorted.reserve(n);
    for (size_t j = 0; j < n; j++)
        sorted.push_back(std::move(fParticles[static_cast<size_t>(order[j])]));
    for (size_t j = 0; j < n; j++)
        fParticles[j] = std::move(sorted[j]);
}

void ParticleLayer::SetCurFrame(int frame)
{
    if (fReading)
        return;
    if (fDocument && fDocument->Fps() > 0.0f)
        fFrameRate = fDocument->Fps();

    Frame fr;
    fr.target = frame;
    fr.m0 = FullTransformAt(frame);
    fr.m1 = frame >= 1 ? FullTransformAt(frame - 1) : fr.m0;
    fr.inv = fr.m0;
    fr.inv.Invert();
    fr.fps = fFrameRate;
    const float perFrame = fAccelRate / fFrameRate;
    fr.accel = KW_Vector2(std::cos(fAccelAngle) * perFrame, std::sin(fAccelAngle) * perFrame);
    fActivation.SetCurFrame(frame);

    const int64_t last = fCurFrame;
    if (frame == 0) {
        Reset(fr);
    } else if (frame == last + 1) {
        for (int i = 0; i < fCount; i++)
            StepForward(fParticles[static_cast<size_t>(i)], i, frame, fr);
    } else if (frame == last) {
        // Nothing moves.
    } else if (frame == 1) {
        SetCurFrame(0);
        SetCurFrame(1);
        return;
    } else if (frame > last) {
        for (int i = 0; i < fCount; i++) {
            for (int64_t f = last + 1; f <= frame; f++)
                StepForward(fParticles[static_cast<size_t>(i)], i, static_cast<int>(f), fr);
        }
    } else {
        for (int i = 0; i < fCount; i++) {
            for (int64_t f = last - 1; f >= frame; f--)
                StepBackward(fParticles[static_cast<size_t>(i)], i, static_cast<int>(f), fr);
        }
    }

    SortByDistance();
    GroupLayer::SetCurFrame(frame);
}
