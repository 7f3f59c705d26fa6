// Random line widths for the selected points of a vector layer: the draw
// arithmetic at its edges, the spread of 1..4 pixels over many points from
// the process-wide generator, equal bounds, keys without a width of their
// own, unselected points and the undo step.
#include <cstdlib>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogs/randomthickness.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/tavudoc.h"

namespace {

const int kDocHeight = 240;
const int kRandTop = 2147483647; // the largest draw rand() may give

class RandomWidths : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.SetShape(320, kDocHeight);
        layer = new MeshLayer();
        doc.AddLayer(layer);
        doc.SetCurrentLayer(layer);
    }
    // count points on one curve, all selected.
    void AddPoints(int count)
    {
        T_Mesh* mesh = layer->Mesh();
        mesh->AddLonePoint(KW_Vector2(0.0f, 0.0f), 0);
        for (int i = 1; i < count; i++)
            mesh->AppendPoint(KW_Vector2(0.01f * i, 0.0f), 0);
        for (int i = 0; i < mesh->GetNumPoints(); i++)
            mesh->GetPoint(i)->fSelected = true;
    }
    T_Point* Point(int i) { return layer->Mesh()->GetPoint(i); }
    float Pixels(int i) { return Point(i)->fWidth.GetValue(doc.CurrentFrame()) * kDocHeight; }

    TavuDoc doc;
    MeshLayer* layer = nullptr;
};

TEST(RandomLineWidthDraw, RoundsAndStaysWithinTheBounds)
{
    struct Case {
        float minimum, maximum;
        int r;
        float pixels;
    } cases[] = {
        {1.0f, 4.0f, 0, 1.0f},        // the lowest draw gives the minimum
        {1.0f, 4.0f, kRandTop, 4.0f}, // just below 4 rounds to 4
        {1.0f, 4.0f, 1 << 30, 3.0f},  // the middle, 2.5, rounds away from zero
        {1.5f, 2.5f, 0, 2.0f},        // 1.5 rounds to 2
        {1.5f, 2.5f, kRandTop, 2.0f}, // just below 2.5
        {0.2f, 0.4f, 0, 0.2f},        // rounds to 0, clamped back up to the minimum
        {3.6f, 3.8f, kRandTop, 3.8f}, // rounds to 4, clamped down to the maximum
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RandomLineWidth(c.minimum, c.maximum, c.r), c.pixels)
            << c.minimum << ".." << c.maximum << " r=" << c.r;
}

TEST_F(RandomWidths, OneToFourSpreadsOverWholePixels)
{
    const int kPoints = 4000;
    AddPoints(kPoints);
    ASSERT_EQ(layer->Mesh()->GetNumPoints(), kPoints);
    std::srand(7);
    ASSERT_TRUE(RandomizeLineWidths(&doc, 1.0f, 4.0f));
    std::map<int, int> counts;
    for (int i = 0; i < kPoints; i++) {
        const float px = Pixels(i);
        const int whole = static_cast<int>(px + 0.5f);
        ASSERT_NEAR(px, whole, 1e-3) << "point " << i;
        counts[whole]++;
    }
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts.begin()->first, 1);
    EXPECT_EQ(counts.rbegin()->first, 4);
    // 1 and 4 come half as often as 2 and 3 (1/6, 1/3, 1/3, 1/6).
    for (int px : {1, 4})
        EXPECT_NEAR(counts[px], kPoints / 6, kPoints / 30) << px;
    for (int px : {2, 3})
        EXPECT_NEAR(counts[px], kPoints / 3, kPoints / 30) << px;
    EXPECT_TRUE(doc.CanUndo());
    EXPECT_TRUE(doc.IsDirty());
}

TEST_F(RandomWidths, HalfPixelRangeGivesTwoEverywhere)
{
    AddPoints(50);
    ASSERT_TRUE(RandomizeLineWidths(&doc, 1.5f, 2.5f));
    for (int i = 0; i < 50; i++)
        EXPECT_NEAR(Pixels(i), 2.0f, 1e-4) << i;
}

TEST_F(RandomWidths, EqualBoundsChangeNothing)
{
    AddPoints(3);
    EXPECT_FALSE(RandomizeLineWidths(&doc, 2.0f, 2.0f));
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FLOAT_EQ(Point(0)->fWidth.GetValue(0), -1.0f);
}

TEST_F(RandomWidths, NoVectorLayerChangesNothing)
{
    TavuDoc empty;
    EXPECT_FALSE(RandomizeLineWidths(&empty, 1.0f, 4.0f));
    EXPECT_FALSE(RandomizeLineWidths(nullptr, 1.0f, 4.0f));
    TavuLayer* plain = new TavuLayer();
    doc.AddLayer(plain);
    doc.SetCurrentLayer(plain);
    EXPECT_FALSE(RandomizeLineWidths(&doc, 1.0f, 4.0f));
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(RandomWidths, NegativeKeysGoAndTheNewWidthHoldsEverywhere)
{
    AddPoints(2);
    Point(1)->fSelected = false;
    ASSERT_EQ(Point(0)->fWidth.CountKeys(), 1);
    doc.SetCurrentFrame(10);
    ASSERT_TRUE(RandomizeLineWidths(&doc, 1.5f, 2.5f));
    AnimVal& w = Point(0)->fWidth;
    ASSERT_EQ(w.CountKeys(), 1);
    EXPECT_EQ(w.GetKeyWhen(0), 10);
    for (int frame : {0, 5, 10, 30})
        EXPECT_NEAR(w.GetValue(frame) * kDocHeight, 2.0f, 1e-4) << frame;
    // The unselected point keeps the style's width.
    EXPECT_EQ(Point(1)->fWidth.CountKeys(), 1);
    EXPECT_FLOAT_EQ(Point(1)->fWidth.GetValue(10), -1.0f);
}

TEST_F(RandomWidths, NoSelectedPointStillMakesTheUndoStep)
{
    AddPoints(2);
    Point(0)->fSelected = false;
    Point(1)->fSelected = false;
    EXPECT_TRUE(RandomizeLineWidths(&doc, 1.0f, 4.0f));
    EXPECT_TRUE(doc.CanUndo());
    EXPECT_TRUE(doc.IsDirty());
    for (int i = 0; i < 2; i++)
        EXPECT_FLOAT_EQ(Point(i)->fWidth.GetValue(0), -1.0f);
}

} // namespace
