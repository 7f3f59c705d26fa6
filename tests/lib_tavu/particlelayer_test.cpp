// Particle layers: the simulation (frames reached directly, step by step
// and backward), seeds, emission, counts, the layer block with its checks
// of counts from files, and rendering.
#include <gtest/gtest.h>

#include <climits>

#include <sys/wait.h>
#include <unistd.h>

#include "lib_tavu/bonelayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/swfsetup.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_bone.h"
#include "swf/swf_api.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/swf/swf_test_reader.h"

using layer_test::LayerTest;
using layer_test::ReadFromMemory;
using layer_test::WriteToMemory;

namespace {

// What the simulation decides for one particle.
struct State {
    // Only what the simulation decides is copied from each ParticleRecord. startPos,
    // startVelocity, preview and state are left out, so comparing two snapshots ignores them.
    KW_Vector3 pos;
    KW_Vector2 velocity;
    int age;
    int childTime;
    bool alive;
    // The child pointer belongs to the owning layer's children, so snapshots from different layers
    // only compare once the index lambda in the first test has replaced it with the child's
    // LayerID.
    TavuLayer* child;
};

// Snapshots every record in pool order, dead ones included, so that two swarms compare index by
// index.
std::vector<State> Swarm(const ParticleLayer& p)
{
    std::vector<State> out;
    for (int i = 0; i < p.CountParticles(); i++) {
        const ParticleRecord& r = p.Particle(i);
        out.push_back({r.pos, r.velocity, r.age, r.childTime, r.alive, r.child});
    }
    return out;
}

// Equal decisions; positions and velocities within tol.
void ExpectSameSwarm(const std::vector<State>& a, const std::vector<State>& b, float tol)
{
    // The sizes must match before the loop reads b with a's indices. ASSERT here only returns from
    // this helper, so the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        // Tags each failure with the particle index; otherwise a bad record would show the same
        // message for every index.
        SCOPED_TRACE("particle " + std::to_string(i));
        EXPECT_EQ(a[i].alive, b[i].alive);
        EXPECT_EQ(a[i].age, b[i].age);
        EXPECT_EQ(a[i].childTime, b[i].childTime);
        EXPECT_EQ(a[i].child, b[i].child);
        // With tol 0 EXPECT_NEAR demands equal floats. The stepping-back check passes 1e-4
        // instead.
        EXPECT_NEAR(a[i].pos.x, b[i].pos.x, tol);
        EXPECT_NEAR(a[i].pos.y, b[i].pos.y, tol);
        EXPECT_NEAR(a[i].pos.z, b[i].pos.z, tol);
        EXPECT_NEAR(a[i].velocity.x, b[i].velocity.x, tol);
        EXPECT_NEAR(a[i].velocity.y, b[i].velocity.y, tol);
    }
}

// A particle layer with three children and a fixed seed.
std::unique_ptr<ParticleLayer> NewParticles(int seed = 1234, int children = 3)
{
    // Default group layers serve as children for the particles to pick among. FinalizeSettings is
    // not called here, so the callers call it after changing settings.
    std::unique_ptr<ParticleLayer> p(new ParticleLayer);
    for (int i = 0; i < children; i++)
        p->AddLayer(TavuLayer::CreateLayer(LT_GROUP));
    // 40 particles with 10 of them in the preview set, a lifetime of 6 frames, no damping and free
    // floating off. The seed fixes every random choice the tests compare.
    p->SetNumParticles(40, 10);
    p->SetLifetime(6);
    p->SetDamping(0.0f);
    p->SetFreeFloating(false);
    p->SetRandomSeed(seed);
    return p;
}

// Counts the live records among every record in the pool, which is the figure most emission tests
// check.
int CountAlive(const ParticleLayer& p)
{
    int n = 0;
    for (int i = 0; i < p.CountParticles(); i++)
        n += p.Particle(i).alive ? 1 : 0;
    return n;
}

class ParticleLayerTest : public LayerTest {};

// In each case a layer sent straight to frame 10 must hold exactly the swarm of a layer stepped
// one frame at a time from 0 to 10. randomStart is false in all four cases.
TEST_F(ParticleLayerTest, DirectJumpSteppingAndSteppingBackAgree)
{
    struct Case {
        const char* name;
        bool freeFloating;
        bool moving;
        bool evenly;
        bool randomStart;
    } cases[] = {
        {"still layer", false, false, false, false},
        {"free floating on a still layer", true, false, false, false},
        {"moving layer, not free floating", false, true, false, false},
        {"evenly spaced", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a fresh layer on each call, so the compared layers share their settings but no
        // simulation state. FinalizeSettings runs after every setter.
        auto make = [&]() {
            auto p = NewParticles();
            p->SetFreeFloating(c.freeFloating);
            p->SetEvenlySpaced(c.evenly);
            p->SetRandomStartTime(c.randomStart);
            if (c.moving)
                p->fTranslation.SetValue(30, KW_Vector3(1, 0.5f, 0));
            p->FinalizeSettings();
            return p;
        };
        // The direct layer reaches frame 10 in one call, while the stepped layer visits frames 0
        // through 10 in turn.
        auto direct = make();
        direct->SetCurFrame(10);
        auto stepped = make();
        for (int f = 0; f <= 10; f++)
            stepped->SetCurFrame(f);
        // Children differ between layers: compare their positions.
        auto index = [](ParticleLayer& p, std::vector<State> s) {
            for (State& x : s)
                x.child = reinterpret_cast<TavuLayer*>(static_cast<intptr_t>(p.LayerID(x.child)));
            return s;
        };
        // Each swarm's child pointers become LayerIDs in its own layer before comparing. Tolerance
        // 0 means jumping and stepping must agree exactly.
        ExpectSameSwarm(index(*direct, Swarm(*direct)), index(*stepped, Swarm(*stepped)), 0.0f);
        // Guards against an empty pass, where both swarms would match only because every particle
        // is dead.
        EXPECT_GT(CountAlive(*direct), 0);

        // Going back from frame 20 to frame 10 is checked only when free floating is off, and then
        // within 1e-4 rather than exactly.
        if (!c.freeFloating) {
            auto back = make();
            back->SetCurFrame(20);
            back->SetCurFrame(10);
            ExpectSameSwarm(index(*direct, Swarm(*direct)), index(*back, Swarm(*back)), 1e-4f);
        }
    }
}

// Particle i is seeded with i x seed x i at frame 0 and with
// frame x seed x i at each emission.
TEST_F(ParticleLayerTest, Seeds)
{
    auto a = NewParticles(7);
    auto b = NewParticles(99);
    // Under the i x seed x i rule particle 0 gets 0 x 7 x 0 = 0 x 99 x 0 = 0, so its start matches
    // for both seeds. Particle 1 gets 7 against 99, so it differs.
    EXPECT_FLOAT_EQ(a->Particle(0).startPos.x, b->Particle(0).startPos.x);
    EXPECT_FLOAT_EQ(a->Particle(0).startPos.y, b->Particle(0).startPos.y);
    EXPECT_NE(a->Particle(1).startPos.x, b->Particle(1).startPos.x);

    // Seed 0: every emission starts alike.
    auto zero = NewParticles(0);
    // With seed 0 every product, i x 0 x i at frame 0 and frame x 0 x i at each emission, is 0. So
    // at frame 13 every record must equal record 0 in start position, start velocity and child.
    zero->SetCurFrame(13);
    int emitted = 0;
    for (int i = 0; i < zero->CountParticles(); i++) {
        const ParticleRecord& r = zero->Particle(i);
        const ParticleRecord& first = zero->Particle(0);
        EXPECT_FLOAT_EQ(first.startPos.x, r.startPos.x);
        EXPECT_FLOAT_EQ(first.startVelocity.y, r.startVelocity.y);
        EXPECT_EQ(first.child, r.child);
        emitted++;
    }
    // emitted counts every record in the pool, so this checks that the pool holds the 40 set by
    // NewParticles.
    EXPECT_EQ(40, emitted);

    // The same seed gives the same swarm in two layers.
    auto c = NewParticles(7);
    // Layers a and c share seed 7. At frame 17 each particle must name the child at the same
    // index, and particle 5 must sit at the same x.
    a->SetCurFrame(17);
    c->SetCurFrame(17);
    for (int i = 0; i < a->CountParticles(); i++)
        EXPECT_EQ(a->LayerID(a->Particle(i).child), c->LayerID(c->Particle(i).child));
    EXPECT_FLOAT_EQ(a->Particle(5).pos.x, c->Particle(5).pos.x);
}

TEST_F(ParticleLayerTest, EmissionLifeAndActivation)
{
    // Full-speed start: a swarm already at frame 0; without it none alive.
    auto full = NewParticles();
    // NewParticles never calls FinalizeSettings, yet with full-speed start on, all 40 particles
    // are alive at frame 0.
    EXPECT_EQ(40, CountAlive(*full));
    auto calm = NewParticles();
    // Turning full-speed start off only takes effect once FinalizeSettings runs. After that no
    // particle lives at frame 0.
    calm->SetFullSpeedStart(false);
    calm->FinalizeSettings();
    EXPECT_EQ(0, CountAlive(*calm));

    // Off until frame 10: nobody lives before it.
    auto late = NewParticles();
    // Keys on the running track: off at frame 0, on from frame 10. They are applied by
    // FinalizeSettings before any frame is stepped.
    late->RunningTrack()->SetValue(0, false);
    late->RunningTrack()->SetValue(10, true);
    late->FinalizeSettings();
    for (int f = 0; f < 10; f++) {
        late->SetCurFrame(f);
        EXPECT_EQ(0, CountAlive(*late)) << f;
    }
    late->SetCurFrame(10);
    EXPECT_GT(CountAlive(*late), 0);

    // Switched off at 20: the living finish their lifetime of 6 frames.
    auto stop = NewParticles();
    // Off from frame 20 with a lifetime of 6. All 40 are alive at frame 19, none remain at frame
    // 26 (20 + 6), and none come back by frame 40.
    stop->RunningTrack()->SetValue(20, false);
    stop->SetCurFrame(19);
    EXPECT_EQ(40, CountAlive(*stop));
    stop->SetCurFrame(26);
    EXPECT_EQ(0, CountAlive(*stop));
    stop->SetCurFrame(40);
    EXPECT_EQ(0, CountAlive(*stop));

    // Lifetime 0: emitted once, flying on for ever from the same start.
    auto ever = NewParticles();
    // Lifetime 0 means a particle never dies. Particle 3 is still alive at frame 200 with the
    // start it had at frame 5, has moved since then, and its age exceeds 150.
    ever->SetLifetime(0);
    ever->FinalizeSettings();
    ever->SetCurFrame(5);
    const KW_Vector3 start = ever->Particle(3).startPos;
    const float y5 = ever->Particle(3).pos.y;
    ever->SetCurFrame(200);
    EXPECT_TRUE(ever->Particle(3).alive);
    EXPECT_FLOAT_EQ(start.x, ever->Particle(3).startPos.x);
    EXPECT_NE(y5, ever->Particle(3).pos.y);
    EXPECT_GT(ever->Particle(3).age, 150);
}

TEST_F(ParticleLayerTest, DepthOrderFollowsSourceDepth)
{
    auto flat = NewParticles();
    auto before = Swarm(*flat);
    flat->SetCurFrame(1);
    flat->SetCurFrame(0);
    ExpectSameSwarm(before, Swarm(*flat), 0.0f);

    auto deep = NewParticles();
    // Source depth 1 spreads the particles in z, so the order of the records becomes observable.
    deep->SetSourceDimensions(KW_Vector3(0.1f, 0.1f, 1.0f));
    deep->FinalizeSettings();
    deep->SetCurFrame(3);
    auto expectFarthestFirst = [](const ParticleLayer& p) {
        // Squared distance from a fixed eye point. A record counts as wrong when it is farther
        // than the one before it by more than 1e-5, so the pool must run from farthest to nearest.
        const KW_Vector3 eye(0, 0, 1.7321f);
        float last = 1e30f;
        int wrong = 0;
        for (int i = 0; i < p.CountParticles(); i++) {
            const KW_Vector3 d = p.Particle(i).pos - eye;
            const float dist = d.x * d.x + d.y * d.y + d.z * d.z;
            wrong += dist > last + 1e-5f ? 1 : 0;
            last = dist;
        }
        EXPECT_EQ(0, wrong);
    };
    expectFarthestFirst(*deep);

    // A fresh swarm of many particles is sorted without quadratic work.
    deep->SetNumParticles(30000, 10);
    // 30,000 particles with a lifetime of 2. The order is checked right after FinalizeSettings and
    // again after one more frame.
    deep->SetLifetime(2);
    deep->FinalizeSettings();
    expectFarthestFirst(*deep);
    deep->SetCurFrame(4);
    expectFarthestFirst(*deep);
}

TEST_F(ParticleLayerTest, CountsAndPool)
{
    auto p = NewParticles();
    // A preview count of 80 above the particle count of 50 reads back as 50, so the preview set is
    // clamped to the particle count.
    p->SetNumParticles(50, 80);
    int count = 0, preview = 0;
    p->GetNumParticles(&count, &preview);
    EXPECT_EQ(50, count);
    EXPECT_EQ(50, preview);

    // Records made new by growing are dead until the next reset.
    p->SetNumParticles(150, 10);
    // Growing from 40 to 150 gives a pool of 150 records, all dead. Advancing one frame and
    // finalizing then brings all 150 to life, exactly 10 of them in the preview set.
    EXPECT_EQ(150, p->CountParticles());
    for (int i = 0; i < 150; i++)
        EXPECT_FALSE(p->Particle(i).alive);
    p->SetCurFrame(p->CurrentFrame() + 1);
    p->FinalizeSettings();
    EXPECT_EQ(150, CountAlive(*p));

    int previews = 0;
    for (int i = 0; i < p->CountParticles(); i++)
        previews += p->Particle(i).preview ? 1 : 0;
    EXPECT_EQ(10, previews);

    // Hostile counts from scripts are bounded.
    p->SetNumParticles(-5, -1);
    // Negative counts read back as 0 for both values. A count of 1 << 30 reads back as
    // kMaxParticles, and nullptr is accepted for the preview output.
    p->GetNumParticles(&count, &preview);
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, preview);
    p->SetNumParticles(1 << 30, 5);
    p->GetNumParticles(&count, nullptr);
    EXPECT_EQ(ParticleLayer::kMaxParticles, count);
    // The lifetime keeps the reader's limit too (past it the ages overflowed).
    for (int lifetime : {INT_MAX, ParticleLayer::kMaxLifetime + 1}) {
        // Both INT_MAX and kMaxLifetime + 1 are clamped down to kMaxLifetime. An ordinary 7 is
        // kept as given.
        p->SetLifetime(lifetime);
        EXPECT_EQ(ParticleLayer::kMaxLifetime, p->Lifetime());
    }
    p->SetLifetime(7);
    EXPECT_EQ(7, p->Lifetime());
}

TEST_F(ParticleLayerTest, ChannelGroupsAndDuration)
{
    auto p = NewParticles();
    ChannelGroupInfo info;
    p->DescribeChannelGroup(0, &info);
    // Group 0 is the on/off track with id 10050. The particle layer adds exactly one channel group
    // to those of a plain TavuLayer.
    EXPECT_EQ(10050, info.id);
    EXPECT_STREQ("Particles On/Off", info.name.Text());
    EXPECT_TRUE(info.showsOnSpans);
    EXPECT_TRUE(info.greenSpans);
    EXPECT_TRUE(info.gapAfter);
    EXPECT_EQ(p->RunningTrack(), p->Channel(0, 0, nullptr));
    TavuLayer base;
    EXPECT_EQ(base.CountChannelGroups() + 1, p->CountChannelGroups());

    // The duration follows the running track's key at frame 50, not the child's translation key at
    // frame 90.
    p->RunningTrack()->SetValue(50, false);
    static_cast<GroupLayer*>(p->Layer(0))->fTranslation.SetValue(90, KW_Vector3(1, 0, 0));
    EXPECT_EQ(50, p->AnimDuration());
}

TEST_F(ParticleLayerTest, BlockRoundTrip)
{
    auto p = NewParticles(4321);
    p->SetName("sparks");
    p->SetSourceDimensions(KW_Vector3(0.5f, 0.25f, 0.125f));
    p->SetDirection(1.0f, 0.5f);
    p->SetVelocity(3.0f, 0.25f);
    p->SetAcceleration(2.0f, 1.5f);
    p->SetRandomStartTime(true);
    p->RunningTrack()->SetValue(30, false);
    p->FinalizeSettings();
    const std::string text = WriteToMemory(*p);
    // The four count lines are written one after another in this order, tabs and newlines
    // included. No group_mask line is written, even though the layer holds group children.
    EXPECT_NE(std::string::npos, text.find("\tnum_particles 40\n\tpreview_particles 10\n"
                                           "\tparticle_lifetime 6\n\tseed 4321\n"));
    EXPECT_EQ(std::string::npos, text.find("\n\tgroup_mask"));

    ParticleLayer back;
    std::string error;
    ASSERT_TRUE(ReadFromMemory(back, text, &error)) << error;
    // Writing the read-back layer must give identical text, so every value written is also read.
    EXPECT_EQ(text, WriteToMemory(back));
    // The three children come back, and both layers, simulated to frame 12, agree in live count
    // and in particle 7's x.
    EXPECT_EQ(3, back.CountLayers());
    back.SetCurFrame(12);
    p->SetCurFrame(12);
    EXPECT_EQ(CountAlive(*p), CountAlive(back));
    EXPECT_FLOAT_EQ(p->Particle(7).pos.x, back.Particle(7).pos.x);
}

// Numbers from a file that would take the memory or the time of the
// process are refused where they are read.
TEST_F(ParticleLayerTest, ReadErrorsAndHostileCounts)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\n\tgroup_mask 1\n}\n", "Unknown keyword: group_mask at line 2"},
        {"{\n\tnum_particles 2000000000\n}\n",
         "Read error at line 2. In code file lib_tavu/particlelayer, line 101."},
        {"{\n\tnum_particles -3\n}\n",
         "Read error at line 2. In code file lib_tavu/particlelayer, line 101."},
        {"{\n\tpreview_particles 2000000000\n}\n",
         "Read error at line 2. In code file lib_tavu/particlelayer, line 102."},
        {"{\n\tparticle_lifetime 2147483647\n}\n",
         "Read error at line 2. In code file lib_tavu/particlelayer, line 103."},
        {"{\n\tnum_particles 100000\n\tparticle_lifetime 100000\n}\n",
         "Read error at line 4. In code file lib_tavu/particlelayer, line 103."},
        {"{\n\tseed x\n}\n", "Read error at line 2. In code file lib_tavu/particlelayer, line 104."},
        {"{\n\tsource_shape 1 2\n}\n",
         "Read error at line 3. In code file lib_tavu/particlelayer, line 109."},
        {"{\n\taccel_rate fast\n}\n", "Read error at line 2. In code file lib_tavu/particlelayer, line 116."},
        {"{\n\tlayer_type\n", "Read error at line 3. In code file lib_tavu/particlelayer, line 123."},
    };
    for (const auto& c : cases) {
        ParticleLayer p;
        std::string error;
        EXPECT_FALSE(ReadFromMemory(p, c.text, &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
        // The simulation runs again after a failed read.
        p.SetCurFrame(3);
        // Even after a failed read, the layer still moves to frame 3.
        EXPECT_EQ(3, p.CurrentFrame());
    }

    // A block without the group values reads.
    ParticleLayer p;
    std::string error;
    // A block with only a count and a seed reads, and gives a pool of exactly 3 records.
    EXPECT_TRUE(ReadFromMemory(p, "{\n\tnum_particles 3\n\tseed 2\n}\n", &error)) << error;
    EXPECT_EQ(3, p.CountParticles());
}

// Swarms nested in the particles' children multiply the work of a frame:
// the counts down the tree times the longest lifetime on the way are
// bounded as the work of one layer is. Default settings (100 particles, 24
// frames) read three deep, not four, through groups too; a layer with few
// particles costs little at any depth.
TEST_F(ParticleLayerTest, NestedSwarmsAreBoundedThroughTheTree)
{
    // Child blocks, each with its layer_type line.
    auto particles = [](const char* settings, const std::string& inner) {
        // particles and group differ only in the layer_type number written before the opening
        // brace. The settings go first, then the nested child blocks.
        return std::string("\tlayer_type 6\n{\n") + settings + inner + "}\n";
    };
    auto group = [](const std::string& inner) { return "\tlayer_type 3\n{\n" + inner + "}\n"; };
    // Each pass wraps the text built so far, so nest(s, 3) gives three blocks, each holding the
    // next, with the innermost empty.
    auto nest = [&](const char* settings, int depth) {
        std::string text;
        for (int i = 0; i < depth; i++)
            text = particles(settings, text);
        return text;
    };
    const char* const kDefaults = "";
    const struct {
        const char* what;
        std::string text;
        bool reads;
    } cases[] = {
        {"three deep", nest(kDefaults, 3), true},
        {"four deep", nest(kDefaults, 4), false},
        {"five deep", nest(kDefaults, 5), false},
        {"four deep, 10 particles each", nest("\tnum_particles 10\n", 4), true},
        {"four deep, none in the innermost",
         particles(kDefaults,
                   particles(kDefaults, particles(kDefaults, particles("\tnum_particles 0\n", "")))),
         true},
        {"two deep, a long life inside", particles(kDefaults, particles("\tparticle_lifetime 100000\n", "")),
         false},
        {"four deep through a group", particles(kDefaults, particles(kDefaults, group(nest(kDefaults, 2)))),
         false},
    };
    for (const auto& c : cases) {
        // The outermost block is read without its layer_type line.
        const std::string block = c.text.substr(c.text.find('\n') + 1);
        // Dropping everything up to the first newline removes the outer layer_type line, so the
        // block starts at its opening brace.
        ParticleLayer p;
        std::string error;
        EXPECT_EQ(c.reads, ReadFromMemory(p, block, &error)) << c.what << ": " << error;
        if (!c.reads) {
            EXPECT_NE(std::string::npos, error.find("In code file lib_tavu/particlelayer, line 103."))
                << error;
        }
    }
}

// ---------------------------------------------------------------------------
// Rendering

using render_test::AddSquareLayer;
using render_test::NewDoc;
using render_test::Render;
using render_test::Rgba;

class ParticleRenderTest : public render_test::RenderTest {};

// A 120 x 90 document with a particle layer of small red squares.
struct ParticleScene {
    // The destructor deletes only doc. The particle layer and its spark are reached through the
    // document.
    explicit ParticleScene(int seed = 77)
    {
        doc = NewDoc(120, 90).release();
        particles = new ParticleLayer;
        doc->AddLayer(particles);
        // One red square child of size 0.05, then 30 particles with 5 in the preview set.
        AddSquareLayer(doc, particles, 0, 0, 0.05f, Rgba(220, 30, 30, 255), "spark");
        particles->SetNumParticles(30, 5);
        particles->SetRandomSeed(seed);
    }
    ~ParticleScene() { delete doc; }
    // Sets the document to one frame and renders just that frame. reduced selects the preview set
    // and draft selects draft mode. Returns the raw pixel bytes.
    std::vector<uint8_t> Frame(int frame, bool reduced = false, bool draft = false)
    {
        doc->SetCurrentFrame(frame);
        Render r(doc);
        r.settings.startFrame = frame;
        r.settings.endFrame = frame;
        r.settings.reducedParticles = reduced;
        r.settings.draftMode = draft;
        r.Run();
        return r.Bytes();
    }
    TavuDoc* doc;
    ParticleLayer* particles;
};

// Pixels where a red spark shows.
int Coloured(const std::vector<uint8_t>& bytes)
{
    // Steps through 4-byte pixels and counts those whose first byte exceeds 150 and whose second
    // is under 100, as the spark colour's 220 and 30 are.
    int n = 0;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        n += bytes[i] > 150 && bytes[i + 1] < 100 ? 1 : 0;
    return n;
}

TEST_F(ParticleRenderTest, SameSeedSamePixels)
{
    // Two scenes with seed 77 give the same bytes, a second render of frame 8 in the same scene
    // matches, and seed 78 must differ.
    ParticleScene a, b;
    const std::vector<uint8_t> first = a.Frame(8);
    EXPECT_GT(Coloured(first), 0);
    EXPECT_EQ(first, b.Frame(8));
    EXPECT_EQ(first, a.Frame(8));
    ParticleScene other(78);
    EXPECT_NE(first, other.Frame(8));
}

// A second process: the generator's state there starts fresh.
TEST_F(ParticleRenderTest, SamePixelsInAnotherProcess)
{
    ParticleScene here;
    const std::vector<uint8_t> mine = here.Frame(12);
    // The child process renders the same scene and writes its bytes into the pipe. It loops
    // because write may send fewer bytes than asked, and its exit code tells whether every byte
    // went out.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        ParticleScene there;
        const std::vector<uint8_t> theirs = there.Frame(12);
        size_t done = 0;
        while (done < theirs.size()) {
            ssize_t n = write(fds[1], theirs.data() + done, theirs.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // _exit skips the atexit handlers and the gtest teardown that the forked copy inherited.
        _exit(done == theirs.size() ? 0 : 1);
    }
    // The parent closes its write end, so read returns 0 once the child has exited, which ends the
    // loop.
    close(fds[1]);
    std::vector<uint8_t> theirs;
    uint8_t buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        theirs.insert(theirs.end(), buffer, buffer + n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(mine, theirs);
}

TEST_F(ParticleRenderTest, ReducedParticlesShowThePreviewSet)
{
    ParticleScene s;
    // Frame 6 with reduced particles shows some red but less than the full render. With a preview
    // count of 0, the reduced render is empty while the full one is unchanged.
    const int all = Coloured(s.Frame(6));
    const int reduced = Coloured(s.Frame(6, true));
    EXPECT_GT(reduced, 0);
    EXPECT_LT(reduced, all);
    s.particles->SetNumParticles(30, 0);
    s.particles->FinalizeSettings();
    EXPECT_EQ(0, Coloured(s.Frame(6, true)));
    EXPECT_EQ(all, Coloured(s.Frame(6)));
}

TEST_F(ParticleRenderTest, HiddenOrRemovedChildrenAreNotRendered)
{
    ParticleScene s;
    // A hidden spark leaves nothing red. The spark is then removed and deleted by the test, and
    // neither the full nor the draft render may show it.
    TavuLayer* spark = s.particles->Layer(0);
    spark->SetVisible(false);
    EXPECT_EQ(0, Coloured(s.Frame(4)));
    spark->SetVisible(true);
    s.particles->RemoveLayer(spark);
    delete spark;
    EXPECT_EQ(0, Coloured(s.Frame(5)));
    EXPECT_EQ(0, Coloured(s.Frame(5, false, true)));
}

// The editing-view drawing (here the render job's draft frames) shows the
// live preview particles, each child set to its particle's time; a removed
// child is never reached through the particles that still name it.
TEST_F(ParticleRenderTest, DraftFramesDrawThePreviewParticles)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(40, 30);
    TavuDoc* doc = docOwner.get();
    ParticleLayer* p = new ParticleLayer;
    doc->AddLayer(p);
    // RecordingLayer children record each draw's mode and the frames they are set to, which the
    // checks below read.
    auto* kept = new render_test::RecordingLayer;
    auto* gone = new render_test::RecordingLayer;
    p->AddLayer(kept);
    p->AddLayer(gone);
    p->SetNumParticles(30, 12);
    p->SetRandomSeed(11);
    doc->SetCurrentFrame(7);

    // From the state at frame 7, counts the live preview particles naming this child and collects
    // their childTime values.
    auto expected = [&](TavuLayer* child, std::vector<int>* times) {
        int n = 0;
        for (int i = 0; i < p->CountParticles(); i++) {
            const ParticleRecord& r = p->Particle(i);
            if (r.alive && r.preview && r.child == child) {
                n++;
                times->push_back(r.childTime);
            }
        }
        return n;
    };
    std::vector<int> keptTimes, goneTimes;
    const int keptCount = expected(kept, &keptTimes);
    ASSERT_GT(keptCount + expected(gone, &goneTimes), 0);
    // Clears the frames recorded before the render, so only times set during the render are
    // checked.
    kept->frames.clear();
    {
        Render r(doc);
        r.settings.startFrame = r.settings.endFrame = 7;
        r.settings.draftMode = true;
        r.Run();
    }
    // Each child must be drawn once per live preview particle that names it.
    EXPECT_EQ(static_cast<size_t>(keptCount), kept->drawModes.size());
    EXPECT_EQ(static_cast<size_t>(goneTimes.size()), gone->drawModes.size());
    // Each particle sets its child to its own time before the child draws.
    for (int t : keptTimes)
        EXPECT_NE(kept->frames.end(), std::find(kept->frames.begin(), kept->frames.end(), t)) << t;

    // Once gone is removed and deleted, particles that still name it must not reach it, while kept
    // is drawn the same number of times as before.
    p->RemoveLayer(gone);
    delete gone;
    kept->drawModes.clear();
    Render r(doc);
    r.settings.startFrame = r.settings.endFrame = 7;
    r.settings.draftMode = true;
    r.Run();
    EXPECT_EQ(static_cast<size_t>(keptCount), kept->drawModes.size());
}

// A bone child with dynamics keeps one dynamics state per particle: each
// particle's bone swings from its own history.
TEST_F(ParticleRenderTest, BoneChildKeepsItsDynamicsPerParticle)
{
    // One bone with dynamics and a torque force of 1. All 12 particles are in the preview set.
    std::unique_ptr<TavuDoc> docOwner = NewDoc(60, 40);
    TavuDoc* doc = docOwner.get();
    ParticleLayer* p = new ParticleLayer;
    doc->AddLayer(p);
    BoneLayer* arm = new BoneLayer;
    p->AddLayer(arm);
    T_Bone* bone = arm->Skeleton()->AddBone(0);
    bone->fLength = 0.3f;
    bone->fBoneDynamics.SetValue(0, true);
    bone->fTorqueForce = 1.0f;
    p->SetNumParticles(12, 12);
    p->SetFreeFloating(false);
    p->SetRandomSeed(8);
    // Frames 1 to 4 are rendered one at a time, so each particle's dynamics state builds up its
    // own history.
    for (int f = 1; f <= 4; f++) {
        doc->SetCurrentFrame(f);
        Render r(doc);
        r.settings.startFrame = r.settings.endFrame = f;
        r.Run();
    }
    std::vector<std::string> states;
    for (int i = 0; i < p->CountParticles(); i++) {
        const ParticleRecord& rec = p->Particle(i);
        if (!rec.alive)
            continue;
        ASSERT_NE(nullptr, rec.state) << i;
        // Each live particle's state bytes are copied into a string. After sorting, unique leaves
        // the distinct states, and more than one must remain.
        states.emplace_back(rec.state->Data(), static_cast<size_t>(rec.state->Size()));
    }
    ASSERT_GT(states.size(), 1u);
    std::sort(states.begin(), states.end());
    EXPECT_GT(std::unique(states.begin(), states.end()) - states.begin(), 1);
}

TEST_F(ParticleRenderTest, SwitchLayerRendersTheKeyedChild)
{
    std::unique_ptr<TavuDoc> docOwner = NewDoc(120, 90);
    TavuDoc* doc = docOwner.get();
    SwitchLayer* mouth = new SwitchLayer;
    doc->AddLayer(mouth);
    AddSquareLayer(doc, mouth, 0, 0, 0.5f, Rgba(250, 0, 0, 255), "red");
    AddSquareLayer(doc, mouth, 0, 0, 0.5f, Rgba(0, 0, 250, 255), "blue");
    // The keys pick a child by name: red at frame 0, blue at 3, red again at 6. The centre pixel
    // must match exactly, with tolerance 0.
    mouth->SwitchValues()->SetValue(0, "red");
    mouth->SwitchValues()->SetValue(3, "blue");
    mouth->SwitchValues()->SetValue(6, "red");
    for (int f : {0, 3, 6}) {
        doc->SetCurrentFrame(f);
        Render r(doc);
        r.settings.startFrame = r.settings.endFrame = f;
        r.Run();
        EXPECT_PIXEL_NEAR(r.Pixel(60, 45), f == 3 ? Rgba(0, 0, 250, 255) : Rgba(250, 0, 0, 255), 0) << f;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// SWF output

namespace {

// Frames 1 and 2: a particle layer of flat squares and a switch layer that
// shows "red" at frame 1 and "blue" at frame 2.
std::unique_ptr<TavuDoc> NewSwfScene(ParticleLayer** particles)
{
    // The caller owns the returned document, and *particles points at the layer inside it. The
    // switch keys use frames 1 and 2, the document's range.
    std::unique_ptr<TavuDoc> docOwner = NewDoc(320, 240);
    TavuDoc* doc = docOwner.get();
    doc->SetStartFrame(1);
    doc->SetEndFrame(2);
    ParticleLayer* p = new ParticleLayer;
    doc->AddLayer(p);
    AddSquareLayer(doc, p, 0, 0, 0.05f, Rgba(220, 30, 30, 255), "spark");
    p->SetNumParticles(30, 4);
    p->SetRandomSeed(5);
    SwitchLayer* mouth = new SwitchLayer;
    doc->AddLayer(mouth);
    AddSquareLayer(doc, mouth, 0, 0, 0.5f, Rgba(250, 0, 0, 255), "red");
    AddSquareLayer(doc, mouth, 0, 0, 0.4f, Rgba(0, 0, 250, 255), "blue");
    mouth->SwitchValues()->SetValue(1, "red");
    mouth->SwitchValues()->SetValue(2, "blue");
    *particles = p;
    // The particle layer's pointer has already been handed out through particles, so ownership
    // moves to the caller here.
    return docOwner;
}

TEST_F(ParticleRenderTest, SwitchAndParticleLayersGoIntoSwfMovies)
{
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced particles" : "all particles");
        // The particles that show, from a twin of the scene.
        ParticleLayer* twin = nullptr;
        // A twin built from the same seed predicts which particles appear in the movie.
        std::unique_ptr<TavuDoc> expectedDoc(NewSwfScene(&twin));
        // For the full render the twin's preview set is raised to all 30, because shown counts
        // only live preview particles. For the reduced render it keeps 4.
        if (!reduced)
            twin->SetNumParticles(30, 30);
        // The twin starts at frame 0, then frames 1 and 2 are each counted, and shown is the sum
        // over both.
        twin->SetCurFrame(0);
        size_t shown = 0;
        for (int f : {1, 2}) {
            twin->SetCurFrame(f);
            for (int i = 0; i < twin->CountParticles(); i++)
                shown += twin->Particle(i).alive && twin->Particle(i).preview ? 1 : 0;
        }
        ASSERT_GT(shown, 0u);

        layer_test::TempFolder tmp;
        ASSERT_TRUE(tmp.Ok());
        const std::string out = tmp.File("scene.swf");
        ParticleLayer* p = nullptr;
        std::unique_ptr<TavuDoc> doc(NewSwfScene(&p));
        KW_BaseImage frame;
        frame.Allocate(320, 240, 32);
        RenderSettings settings;
        settings.document = doc.get();
        settings.frameImage = &frame;
        settings.startFrame = 1;
        settings.endFrame = 2;
        settings.reducedParticles = reduced;
        settings.outputPath.Set(out.c_str());
        // The sound stream from setup is handed to SaveSwfMovie after the job has finished.
        SWF_SoundStream* sound = SetUpSwfMovie(&settings);
        {
            RenderJob job;
            job.SetSettings(&settings);
            int steps = 0;
            // RenderStep runs until it returns false, capped at 1000 steps so that a job that
            // never finishes cannot hang the test.
            while (job.RenderStep() && steps < 1000)
                steps++;
        }
        ASSERT_GT(SaveSwfMovie(&settings, sound), 0);

        swftest::File f;
        ASSERT_TRUE(swftest::ReadFile(swftest::ReadBytes(out), f));
        EXPECT_EQ(2u, f.frames);
        // One clip for the spark and one for each shown switch child; one
        // placement per shown particle and one per frame for the switch.
        EXPECT_EQ(3u, swftest::TagsWithCode(f.tags, 39).size());
        // Placements expected: the particles shown, summed over both frames, plus one switch
        // placement in each of the 2 frames.
        EXPECT_EQ(shown + 2, swftest::TagsWithCode(f.tags, 26).size());
    }
}

} // namespace
