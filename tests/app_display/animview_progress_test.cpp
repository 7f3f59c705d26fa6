// The export window's frame view (centring, dragging within the image) and
// the progress panel (placement, updates, going away when done).
#include "app/dialogs/animview.h"
#include "app/dialogs/genericprogress.h"

#include <memory>

#include "foundation/kw_bitmap.h"
#include "lib_tavu/tavudoc.h"
#include "tests/app_display/export_test_support.h"
#include "ui/kw_layer.h"
#include "ui/kw_progressbar.h"
#include "ui/kw_wnd.h"

using namespace export_test;

namespace {

// An image whose pixel (x, y) is (x mod 256, y mod 256, 7), opaque.
void FillPattern(KW_BaseImage* image, int width, int height)
{
    ASSERT_EQ(0, image->Allocate(width, height, 32));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint8_t* p = image->PixelAddress(x, y);
            p[0] = (uint8_t)(x % 256);
            p[1] = (uint8_t)(y % 256);
            p[2] = 7;
            p[3] = 255;
        }
    }
}

using AnimViewTest = ExportTest;

TEST_F(AnimViewTest, LargeImageStartsCentredAndDragsWithinItself)
{
    KW_BaseImage image;
    FillPattern(&image, 1024, 768);
    AnimView view(KW_Rect(0, 0, 399, 299), &image);
    EXPECT_EQ(KW_Point(-311, -233), view.Offset());
    EXPECT_EQ(KW_Point(-311, -233), view.ImagePosition());

    struct Drag {
        KW_Point by;
        KW_Point offset;
    };
    const Drag drags[] = {
        {KW_Point(-1000, -1000), KW_Point(-623, -467)}, // the right and bottom edges on the view's
        {KW_Point(100, 50), KW_Point(-523, -417)},
        {KW_Point(2000, 2000), KW_Point(0, 0)}, // the left and top edges on the view's
    };
    for (const Drag& d : drags) {
        view.MouseDown(KW_Point(200, 150), MOUSE_LEFT, 0, nullptr);
        EXPECT_TRUE(view.IsDragging());
        view.MouseMoved(KW_Point(200 + d.by.x, 150 + d.by.y), 0, nullptr);
        view.MouseUp(KW_Point(200 + d.by.x, 150 + d.by.y), MOUSE_LEFT, 0, nullptr);
        EXPECT_FALSE(view.IsDragging());
        EXPECT_EQ(d.offset, view.ImagePosition());
    }

    // Moves without a button do nothing.
    view.MouseMoved(KW_Point(0, 0), 0, nullptr);
    EXPECT_EQ(KW_Point(0, 0), view.Offset());
}

TEST_F(AnimViewTest, SmallImageIsCentredAndDoesNotMove)
{
    KW_BaseImage image;
    FillPattern(&image, 100, 50);
    AnimView view(KW_Rect(0, 0, 399, 299), &image);
    EXPECT_EQ(KW_Point(0, 0), view.Offset());
    EXPECT_EQ(KW_Point(149, 124), view.ImagePosition());
    view.MouseDown(KW_Point(10, 10), MOUSE_LEFT, 0, nullptr);
    view.MouseMoved(KW_Point(60, 90), 0, nullptr);
    EXPECT_EQ(KW_Point(149, 124), view.ImagePosition());
}

TEST_F(AnimViewTest, ResizedViewReclampsAndRecentres)
{
    KW_BaseImage image;
    FillPattern(&image, 1024, 768);
    AnimView view(KW_Rect(0, 0, 399, 299), &image);
    view.ResizeTo(1100, 300); // wider than the image now: centred across
    EXPECT_EQ(KW_Point(549 - 512, -233), view.ImagePosition());
    view.ResizeTo(1000, 760); // only a little narrower: the offset is clamped
    EXPECT_EQ(KW_Point(-23, -7), view.ImagePosition());
}

TEST_F(AnimViewTest, DrawsTheImageAtItsOffset)
{
    KW_BaseImage image;
    FillPattern(&image, 1024, 768);
    KW_Layer pane(FOLLOW_LEFT | FOLLOW_TOP);
    pane.ResizeTo(400, 320);
    auto* view = new AnimView(KW_Rect(0, 20, 399, 319), &image);
    pane.AddView(view);
    view->Refresh();
    // View pixel (0, 0) is image pixel (311, 233); pane row 20 is view row 0.
    const uint8_t* p = pane.Image()->PixelAddress(0, 20);
    EXPECT_EQ(311 % 256, p[0]);
    EXPECT_EQ(233, p[1]);
    EXPECT_EQ(7, p[2]);
    const uint8_t* q = pane.Image()->PixelAddress(399, 319);
    EXPECT_EQ((311 + 399) % 256, q[0]);
    EXPECT_EQ((233 + 299) % 256, q[1]);
}

class ProgressPanelTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        if (IsSkipped())
            return;
        window = new KW_Wnd("Progress", KW_Rect(0, 0, 799, 599), false, WINDOW_PLAIN, nullptr);
        window->Show();
        ASSERT_TRUE(kwtest::WaitMapped(window, 800, 600));
    }
    void TearDown() override
    {
        if (window != nullptr && KW_Wnd::IsLive(window))
            window->Close();
        Pump(20);
    }
    KW_Wnd* window = nullptr;
};

TEST_F(ProgressPanelTest, CentredAndGoneWhenDone)
{
    auto* panel = new GenericProgress("Import Vector File", window);
    EXPECT_EQ(panel, gGenericProgress);
    EXPECT_EQ(KW_Point(200, 264), panel->LeftTop());
    EXPECT_EQ(KW_Point(400, 72), panel->Size());
    EXPECT_EQ(KW_Point(368, panel->Bar()->Size().y), panel->Bar()->Size());
    EXPECT_EQ(KW_Point(16, 32), panel->Bar()->LeftTop());

    window->AddLayer(panel);
    GenericProgressCallback(false, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, panel->Bar()->Value());
    ASSERT_EQ(1, window->CountLayers());
    Pump(50);

    // As the vector import calls it.
    EpsProgressFunc importProgress = GenericProgressCallback;
    importProgress(1, 1.0f);
    EXPECT_EQ(0, window->CountLayers());
    EXPECT_EQ(nullptr, gGenericProgress);
    // Later reports, and reports with no panel at all, do nothing.
    GenericProgressCallback(false, 0.5f);
    GenericProgressCallback(true, 1.0f);
    Pump(50);
}

TEST_F(ProgressPanelTest, PanelOutsideAWindowIgnoresReports)
{
    std::unique_ptr<GenericProgress> panel(new GenericProgress("Insert Text", window));
    GenericProgressCallback(true, 1.0f); // not added: nothing happens
    EXPECT_EQ(panel.get(), gGenericProgress);
    panel.reset();
    EXPECT_EQ(nullptr, gGenericProgress);
}

} // namespace
