// The render preview window and its view: sizes and places, the frame of
// the document's current frame rendered and shown on screen, the end of the
// modal run, a close during the render, Save As, and the drag's clamps.
#include "app/dialogs/renderwnd.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "app/dialogs/renderview.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "tests/app_display/export_test_support.h"
#include "tests/test_support/files.h"
#include "ui/kw_dialog.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_popupmenu.h"

using namespace export_test;

namespace {

const KW_Rect kScreen(0, 0, 1279, 959); // 1280 x 960

// The window with the save-file dialog and the failure alert answered by
// the test; counts the "done" messages that reach it.
class TestRenderWnd : public RenderWnd {
public:
    using RenderWnd::RenderWnd;
    std::string proposed;
    int proposedMessage = 0;
    std::string failedPath;
    int failedReason = 0;
    static int sDoneMessages;

    void HandleMessage(KW_Message* message) override
    {
        if (message->fWhat == MSG_RENDER_DONE)
            sDoneMessages++;
        RenderWnd::HandleMessage(message);
    }

protected:
    void ChooseSaveFile(const char* name, int message) override
    {
        proposed = name;
        proposedMessage = message;
    }
    void ReportSaveFailure(const char* path, int reason) override
    {
        failedPath = path;
        failedReason = reason;
    }
};
int TestRenderWnd::sDoneMessages = 0;

class RenderWndTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The windows show in the middle of the screen, which one test reads.
        display = std::make_unique<kwtest::DisplayLock>();
        TestRenderWnd::sDoneMessages = 0;
    }
    void TearDown() override
    {
        if (window != nullptr && KW_Wnd::IsLive(window))
            window->Close();
        Pump(20);
    }

    std::unique_ptr<kwtest::DisplayLock> display;
    TestRenderWnd* window = nullptr;
};

TEST(RenderWndSizes, WindowAndViewFollowTheDocument)
{
    struct Case {
        int docW, docH;
        KW_Point window;
        KW_Rect view;
    };
    const Case cases[] = {
        {320, 240, KW_Point(336, 288), KW_Rect(8, 8, 327, 247)},
        {100, 50, KW_Point(200, 128), KW_Rect(50, 23, 149, 72)},
        // Larger than the screen: the inset screen; the view fills the room.
        {4000, 3000, KW_Point(1248, 896), KW_Rect(8, 8, 1239, 855)},
        // One side large, one small.
        {100, 3000, KW_Point(200, 896), KW_Rect(50, 8, 149, 855)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.docW) + "x" + std::to_string(c.docH));
        const KW_Point size = RenderWnd::WindowSize(c.docW, c.docH, kScreen);
        EXPECT_EQ(c.window, size);
        const KW_Rect view = RenderLayer::ViewRect(KW_Rect(0, 0, size.x - 1, size.y - 1), c.docW, c.docH);
        EXPECT_EQ(c.view.left, view.left);
        EXPECT_EQ(c.view.top, view.top);
        EXPECT_EQ(c.view.right, view.right);
        EXPECT_EQ(c.view.bottom, view.bottom);
    }
}

TEST(RenderViewDrag, OffsetStaysWhereTheImageCoversTheView)
{
    struct Case {
        int offset, view, image, want;
    };
    const Case cases[] = {
        {0, 400, 1024, 0},  {-624, 400, 1024, -624}, {-625, 400, 1024, -624},
        {5, 400, 1024, 0},  {-300, 400, 1024, -300}, {-10, 400, 400, 0},
        {-10, 400, 100, 0}, {-1, 400, 401, -1},      {-2, 400, 401, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " in " + std::to_string(c.view) + " of " +
                     std::to_string(c.image));
        EXPECT_EQ(c.want, RenderViewClampOffset(c.offset, c.view, c.image));
    }
}

// The frame of the document's current frame, as the render job renders it.
void ReferenceFrame(TavuDoc* doc, bool render, KW_BaseImage& frame)
{
    frame.Allocate(doc->Width(), doc->Height(), 32);
    frame.Fill(doc->BackColor());
    KW_BaseImage work;
    RenderSettings s;
    s.document = doc;
    s.frameImage = &frame;
    s.supersampleImage = render ? &work : nullptr;
    s.shapeEffects = render;
    s.layerEffects = render;
    s.startFrame = s.endFrame = doc->CurrentFrame();
    RenderJob job;
    job.SetSettings(&s);
    while (job.RenderStep()) {}
    delete s.depthRaster;
}

bool SamePixels(KW_BaseImage& a, KW_BaseImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); y++) {
        const uint8_t* ra = (const uint8_t*)a.BitmapInfo()->bits + y * a.BitmapInfo()->bytesPerRow;
        const uint8_t* rb = (const uint8_t*)b.BitmapInfo()->bits + y * b.BitmapInfo()->bytesPerRow;
        if (std::memcmp(ra, rb, (size_t)a.Width() * 4) != 0)
            return false;
    }
    return true;
}

TEST_F(RenderWndTest, RendersTheCurrentFrameAndEndsTheModalRun)
{
    auto doc = MovingSquareDoc(320, 240, 24);
    doc->SetCurrentFrame(12);
    for (const bool render : {true, false}) {
        SCOPED_TRACE(render ? "Render" : "Preview");
        window = new TestRenderWnd(doc.get(), render, nullptr);
        EXPECT_FALSE(window->Pane()->SaveAsPopup()->IsEnabled());
        EXPECT_EQ(KW_Point(8, 8), window->Pane()->View()->LeftTop());
        EXPECT_EQ(KW_Point(320, 240), window->Pane()->View()->Size());

        const int result = window->DoModal(); // the worker renders the live document meanwhile
        EXPECT_EQ(MSG_OK, result);
        ASSERT_TRUE(KW_Wnd::IsLive(window));
        EXPECT_TRUE(window->IsDone());
        EXPECT_EQ(1, TestRenderWnd::sDoneMessages);
        EXPECT_STREQ(render ? "Render...done!" : "Preview...done!",
                     gtk_window_get_title(window->GtkWindow()));
        EXPECT_TRUE(window->Pane()->SaveAsPopup()->IsEnabled());
        EXPECT_EQ(12, doc->CurrentFrame());

        KW_BaseImage want;
        ReferenceFrame(doc.get(), render, want);
        ASSERT_TRUE(SamePixels(want, *window->Pane()->View()->FrameImage()));
        // The screen shows it: the square's centre and a corner of the background.
        ASSERT_TRUE(kwtest::WaitMapped(window, 336, 288));
        kwtest::Pump(100);
        const KW_Point origin = kwtest::ScreenOrigin(window);
        for (const KW_Point p : {KW_Point(0, 0), KW_Point(160, 120), KW_Point(319, 239)}) {
            const uint8_t* px =
                (const uint8_t*)want.BitmapInfo()->bits + p.y * want.BitmapInfo()->bytesPerRow + p.x * 4;
            const kwtest::Rgb screen = kwtest::ScreenPixel(origin.x + 8 + p.x, origin.y + 8 + p.y);
            EXPECT_NEAR(px[0], screen.r, 2) << p.x << "," << p.y;
            EXPECT_NEAR(px[1], screen.g, 2) << p.x << "," << p.y;
            EXPECT_NEAR(px[2], screen.b, 2) << p.x << "," << p.y;
        }
        window->Close();
        TestRenderWnd::sDoneMessages = 0;
    }
}

TEST_F(RenderWndTest, ClosingDuringTheRenderStopsItWithoutDone)
{
    // Enough large layers that one frame takes a while.
    auto doc = render_test::NewDoc(1024, 768);
    for (int i = 0; i < 800; i++)
        render_test::AddSquareLayer(doc.get(), nullptr, (i % 20) * 0.04f - 0.4f, (i / 20) * 0.02f - 0.4f,
                                    0.6f, render_test::Rgba(i % 255, 100, 50, 128));
    window = new TestRenderWnd(doc.get(), true, nullptr);
    TestRenderWnd* w = window;
    bool closedWhileRendering = false;
    bool closed = false;
    // Each step under the window lock, so the worker cannot report meanwhile;
    // the close comes once the worker runs.
    const kwtest::ModalScript::Step closeOnceRendering = [&](KW_Wnd* modal) {
        if (closed || !w->Pane()->View()->IsRendering())
            return;
        closed = true;
        closedWhileRendering = !w->Pane()->View()->IsDone();
        EXPECT_FALSE(modal->OkToClose());
    };
    kwtest::ModalScript script(std::vector<kwtest::ModalScript::Step>(50, closeOnceRendering));
    window->DoModal();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closedWhileRendering);
    EXPECT_FALSE(KW_Wnd::IsLive(w)); // the end of the modal run destroyed it
    Pump(200);
    EXPECT_EQ(0, TestRenderWnd::sDoneMessages);
}

// A view whose render was stopped before the window was first exposed (a
// close that came first) starts no worker when the expose follows.
TEST_F(RenderWndTest, AStoppedViewStartsNoRenderOnExpose)
{
    auto doc = MovingSquareDoc(100, 50, 10);
    window = new TestRenderWnd(doc.get(), true, nullptr);
    TestRenderWnd* w = window;
    EXPECT_FALSE(w->Pane()->View()->IsRendering()); // not before it shows
    w->Pane()->View()->StopRender();
    bool rendering = true;
    kwtest::ModalScript script({[](KW_Wnd*) {}, [](KW_Wnd*) {}, [](KW_Wnd*) {},
                                [&](KW_Wnd* modal) {
                                    rendering =
                                        w->Pane()->View()->IsRendering() || w->Pane()->View()->IsDone();
                                    EXPECT_FALSE(modal->OkToClose());
                                }});
    window->DoModal();
    EXPECT_FALSE(rendering);
    EXPECT_FALSE(KW_Wnd::IsLive(w));
    Pump(100);
    EXPECT_EQ(0, TestRenderWnd::sDoneMessages);
}

TEST_F(RenderWndTest, EscapeClosesOnlyOnceDoneAndSaveAsWritesTheFrame)
{
    TempFolder folder;
    auto doc = MovingSquareDoc(100, 50, 10);
    window = new TestRenderWnd(doc.get(), false, nullptr);
    EXPECT_EQ(MSG_OK, window->DoModal());
    ASSERT_TRUE(window->IsDone());

    KW_Message choose(MSG_RENDER_SAVE_AS_FIRST + PngWriterIndex);
    window->HandleMessage(&choose);
    EXPECT_EQ("Untitled.png", window->proposed);
    EXPECT_EQ(MSG_RENDER_SAVE_AS_FIRST + PngWriterIndex, window->proposedMessage);
    KW_Message answer(MSG_RENDER_SAVE_AS_FIRST + PngWriterIndex);
    answer.AddString("path", folder.Path("frame.png").c_str());
    window->HandleMessage(&answer);
    KW_BaseImage saved;
    ASSERT_EQ(0, LoadImage(folder.Path("frame.png").c_str(), &saved, 0));
    EXPECT_EQ(100, saved.Width());
    EXPECT_EQ(50, saved.Height());
    EXPECT_TRUE(window->failedPath.empty());

    KW_Message unwritable(MSG_RENDER_SAVE_AS_FIRST + PngWriterIndex);
    unwritable.AddString("path", folder.Path("missing/frame.png").c_str());
    window->HandleMessage(&unwritable);
    EXPECT_EQ(folder.Path("missing/frame.png"), window->failedPath);
    EXPECT_EQ(ENOENT, window->failedReason);

    // Over the image saved before, on a disk that fills up midway: the old
    // image stays whole, the failure says why, and nothing is left beside.
    const std::string before = test_support::ReadWholeFile(folder.Path("frame.png"));
    for (const int writer : {JpegWriterIndex, BmpWriterIndex, TargaWriterIndex, PngWriterIndex}) {
        SCOPED_TRACE(writer);
        window->failedPath.clear();
        KW_Message over(MSG_RENDER_SAVE_AS_FIRST + writer);
        over.AddString("path", folder.Path("frame.png").c_str());
        {
            test_support::FullDiskAfter full(64);
            ASSERT_TRUE(full.Active());
            window->HandleMessage(&over);
        }
        EXPECT_EQ(folder.Path("frame.png"), window->failedPath);
        EXPECT_EQ(EFBIG, window->failedReason);
        EXPECT_EQ(before, test_support::ReadWholeFile(folder.Path("frame.png")));
        EXPECT_EQ(std::vector<std::string>{"frame.png"}, folder.Files());
    }

    window->Lock(-1);
    window->KeyDown(KEY_ESCAPE, 0);
    window->Unlock();
    EXPECT_FALSE(KW_Wnd::IsLive(window));
}

} // namespace
