// Drawing contexts, platform images on screen (checked by reading the
// screen back), cursors, the screen helpers and folder listing.
#include <sys/stat.h>

#include <initializer_list>
#include <set>
#include <utility>

#include "tests/ui/kw_ui_test_support.h"
#include "ui/kw_dc.h"
#include "ui/kw_dirlister.h"
#include "ui/kw_platformimage.h"
#include "tests/test_support/temp_folder.h"

using namespace kwtest;

namespace {

void FillImage(KW_BaseImage* image, uint8_t r, uint8_t g, uint8_t b)
{
    // Fills with a fully opaque colour, so screen reads match the RGB exactly.
    image->Fill(MakeColor(r, g, b, 255));
}

void FillPane(KW_Layer* pane, uint8_t r, uint8_t g, uint8_t b)
{
    FillImage(pane->Image(), r, g, b);
}

// A shown window with a grey bottom pane covering it.
struct ScreenWindow {
    // The window; the destructor closes it if it is still live.
    KW_Wnd* wnd;
    // The pane covering the whole window, filled grey.
    KW_Layer* bottom;
    // Screen position of the window's top-left; it stays (0, 0) when mapping failed.
    KW_Point origin;
    // Whether the window mapped at the requested size. Tests stop when it did not.
    bool ready;

    ScreenWindow(int x, int y, int width, int height)
    {
        wnd = new KW_Wnd("screen", KW_Rect(0, 0, width - 1, height - 1), false, WINDOW_PLAIN, nullptr);
        bottom = new KW_Layer(0);
        wnd->AddLayer(bottom);
        bottom->ResizeTo(width, height);
        FillPane(bottom, 128, 128, 128);
        wnd->MoveTo(x, y);
        wnd->Show();
        ready = WaitMapped(wnd, width, height);
        // Raised so no other window covers the area whose pixels are read back.
        gdk_window_raise(GTK_WIDGET(wnd->GtkWindow())->window);
        Pump(30);
        origin = ready ? ScreenOrigin(wnd) : KW_Point();
    }
    ~ScreenWindow()
    {
        // Guarded, so a window already closed elsewhere is not closed again.
        if (KW_Wnd::IsLive(wnd))
            wnd->Close();
        Pump(10);
    }
    // Reads a window-relative pixel from the screen.
    Rgb At(int x, int y) const { return ScreenPixel(origin.x + x, origin.y + y); }
};

// Panes reach the screen in the loop's own turns: runs the loop until each
// pixel shows its colour, or for a few seconds; the checks follow.
void AwaitPixels(const ScreenWindow& sw, std::initializer_list<std::pair<KW_Point, Rgb>> pixels)
{
    PumpUntil([&] {
        // Stops at the first pixel that differs; PumpUntil keeps running the loop until every
        // pixel matches or time runs out.
        for (const auto& [at, colour] : pixels) {
            if (!(sw.At(at.x, at.y) == colour))
                return false;
        }
        return true;
    });
}

const Rgb kGrey = {128, 128, 128};
const Rgb kRed = {255, 0, 0};
const Rgb kGreen = {0, 255, 0};
const Rgb kBlue = {0, 0, 255};

TEST(PaneOnScreen, PanesShowTheirImagesAndUpperPanesStayOnTop)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    ScreenWindow sw(100, 600, 160, 120);
    ASSERT_TRUE(sw.ready);
    EXPECT_EQ(sw.At(5, 5), kGrey);

    // A pane drawn with the graphics object appears where it lies.
    KW_Layer* lower = new KW_Layer(0);
    sw.wnd->AddLayer(lower);
    lower->MoveTo(20, 20);
    lower->ResizeTo(60, 40);
    KW_Graphics* g = lower->GetGraphics();
    ASSERT_NE(g, nullptr);
    g->SetColor(0, 255, 0, 255);
    // Pane-local rectangles are inclusive, so 0 to 59 by 0 to 39 covers the whole 60 x 40 pane.
    KW_Rect all(0, 0, 59, 39);
    g->FillRect(all);
    g->SetColor(255, 0, 0, 255);
    KW_Rect spot(10, 10, 19, 19);
    g->FillRect(spot);
    lower->Refresh();
    AwaitPixels(sw, {{{25, 25}, kGreen}, {{35, 35}, kRed}, {{19, 19}, kGrey}, {{79, 59}, kGreen}});
    EXPECT_EQ(sw.At(25, 25), kGreen);
    EXPECT_EQ(sw.At(35, 35), kRed);   // pane (15, 15)
    EXPECT_EQ(sw.At(19, 19), kGrey);  // just outside
    EXPECT_EQ(sw.At(79, 59), kGreen); // its last pixel

    // An upper pane is not overwritten when the lower one refreshes.
    KW_Layer* upper = new KW_Layer(0);
    sw.wnd->AddLayer(upper);
    upper->MoveTo(50, 30);
    upper->ResizeTo(20, 20);
    FillPane(upper, 0, 0, 255);
    upper->Refresh();
    // The lower pane is refilled red and refreshed after the upper one, yet the blue pane above
    // keeps its pixels.
    FillPane(lower, 255, 0, 0);
    lower->Refresh();
    AwaitPixels(sw, {{{55, 35}, kBlue}, {{45, 35}, kRed}});
    EXPECT_EQ(sw.At(55, 35), kBlue);
    EXPECT_EQ(sw.At(45, 35), kRed);

    // A context of the lower pane clipped over the upper pane draws nothing
    // there either.
    KW_DC* dc = lower->NewDC();
    ASSERT_NE(dc, nullptr);
    // Context coordinates are the window's: this clip is exactly the lower pane's frame.
    dc->ClipTo(KW_Rect(20, 20, 79, 59));
    KW_PlatformImage yellow;
    ASSERT_EQ(yellow.Allocate(60, 40, 32), 0);
    FillImage(&yellow, 255, 255, 0);
    dc->DrawImage(&yellow, 20, 20);
    lower->DeleteDC(dc);
    // The yellow goes only to the screen, not into the pane's image. The part under the upper pane
    // stays blue.
    AwaitPixels(sw, {{{55, 35}, kBlue}, {{45, 35}, Rgb{255, 255, 0}}});
    EXPECT_EQ(sw.At(55, 35), kBlue);
    EXPECT_EQ(sw.At(45, 35), (Rgb{255, 255, 0}));

    // Moving a pane redraws what it uncovers.
    upper->MoveTo(100, 70);
    AwaitPixels(sw, {{{55, 35}, kRed}, {{105, 75}, kBlue}});
    EXPECT_EQ(sw.At(55, 35), kRed);
    EXPECT_EQ(sw.At(105, 75), kBlue);

    // Removing it shows the panes below again.
    sw.wnd->RemoveLayer(upper);
    delete upper;
    AwaitPixels(sw, {{{105, 75}, kGrey}});
    EXPECT_EQ(sw.At(105, 75), kGrey);
}

TEST(PaneOnScreen, ContextClippedToTenByTenCopiesExactlyThatPart)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    ScreenWindow sw(100, 600, 160, 120);
    ASSERT_TRUE(sw.ready);

    KW_PlatformImage image;
    ASSERT_EQ(image.Allocate(50, 50, 32), 0);
    FillImage(&image, 0, 0, 255);
    // A window-wide context; once the window is shown it has a GC.
    KW_DC* dc = sw.wnd->NewDC(nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(dc->GC(), nullptr);
    // The image covers 10 to 59 by 20 to 69, which contains the whole clip, so exactly the 10 x 10
    // clip turns blue.
    dc->ClipTo(KW_Rect(30, 40, 39, 49));
    dc->DrawImage(&image, 10, 20);
    sw.wnd->DeleteDC(dc);
    AwaitPixels(sw, {{{30, 40}, kBlue}, {{39, 49}, kBlue}, {{29, 40}, kGrey}, {{40, 49}, kGrey}});
    int blue = 0;
    // Scans a 20 x 20 square around the clip. Everything outside the clip must stay grey.
    for (int y = 35; y < 55; y++) {
        for (int x = 25; x < 45; x++) {
            const bool inside = x >= 30 && x <= 39 && y >= 40 && y <= 49;
            const Rgb c = sw.At(x, y);
            EXPECT_EQ(c, inside ? kBlue : kGrey) << x << "," << y;
            blue += c == kBlue;
        }
    }
    EXPECT_EQ(blue, 100);

    // A clip box reaching past the image's top-left copies only the image.
    dc = sw.wnd->NewDC(nullptr);
    // The clip reaches beyond the window. The 4 x 4 image still covers only 60 to 63 each way.
    dc->ClipTo(KW_Rect(0, 0, 200, 200));
    KW_PlatformImage small;
    ASSERT_EQ(small.Allocate(4, 4, 32), 0);
    FillImage(&small, 255, 0, 0);
    dc->DrawImage(&small, 60, 60);
    sw.wnd->DeleteDC(dc);
    AwaitPixels(sw, {{{60, 60}, kRed}, {{63, 63}, kRed}, {{64, 63}, kGrey}, {{59, 60}, kGrey}});
    EXPECT_EQ(sw.At(60, 60), kRed);
    EXPECT_EQ(sw.At(63, 63), kRed);
    EXPECT_EQ(sw.At(64, 63), kGrey);
    EXPECT_EQ(sw.At(59, 60), kGrey);

    // An 8-bit image goes through the default colour map; other depths are
    // not drawn.
    KW_PlatformImage indexed;
    ASSERT_EQ(indexed.Allocate(8, 8, 8), 0);
    indexed.Fill(MakeColor(255, 255, 255, 255));
    KW_PlatformImage deep16;
    ASSERT_EQ(deep16.Allocate(8, 8, 16), 0);
    deep16.Fill(MakeColor(255, 0, 0, 255));
    dc = sw.wnd->NewDC(nullptr);
    // The white 8-bit image appears, while the red 16-bit one leaves the grey untouched.
    dc->DrawImage(&indexed, 100, 10);
    dc->DrawImage(&deep16, 120, 10);
    sw.wnd->DeleteDC(dc);
    AwaitPixels(sw, {{{103, 13}, Rgb{255, 255, 255}}, {{123, 13}, kGrey}});
    EXPECT_EQ(sw.At(103, 13), (Rgb{255, 255, 255}));
    EXPECT_EQ(sw.At(123, 13), kGrey);
}

TEST(DrawingContext, ClipRegionsAndContextsWithoutTarget)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = new KW_Wnd("dc", KW_Rect(0, 0, 99, 79), false, WINDOW_PLAIN, nullptr);
    KW_Layer* bottom = new KW_Layer(0);
    KW_Layer* top = new KW_Layer(0);
    w->AddLayer(bottom);
    w->AddLayer(top);
    bottom->ResizeTo(100, 80);
    top->MoveTo(40, 30);
    top->ResizeTo(20, 10);

    // Not realised yet: a context without GC that draws nothing.
    KW_DC* dc = w->NewDC(bottom);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->GC(), nullptr);
    EXPECT_EQ(dc->Window(), w);
    ASSERT_NE(dc->ClipRegion(), nullptr);
    GdkRectangle box;
    gdk_region_get_clipbox(dc->ClipRegion(), &box); // the whole window first
    EXPECT_EQ(box.width, 100);
    EXPECT_EQ(box.height, 80);
    // Reset makes the clip the bottom pane's frame less the top pane's 40 to 59 by 30 to 39, so
    // (45, 35) falls outside.
    dc->ResetClip(); // the pane's frame less the pane above
    EXPECT_TRUE(gdk_region_point_in(dc->ClipRegion(), 10, 10));
    EXPECT_FALSE(gdk_region_point_in(dc->ClipRegion(), 45, 35));
    // Adding a rectangle brings part of the top pane's area back into the clip.
    dc->AddClip(KW_Rect(40, 30, 44, 34));
    EXPECT_TRUE(gdk_region_point_in(dc->ClipRegion(), 42, 32));
    dc->ExcludeClip(KW_Rect(0, 0, 9, 9));
    EXPECT_FALSE(gdk_region_point_in(dc->ClipRegion(), 5, 5));
    KW_PlatformImage image;
    image.Allocate(10, 10, 32);
    dc->DrawImage(&image, 0, 0); // no GC: nothing, no crash
    w->DeleteDC(dc);

    // The top pane's context has nothing above it.
    dc = top->NewDC();
    dc->ResetClip();
    EXPECT_TRUE(gdk_region_point_in(dc->ClipRegion(), 45, 35));
    top->DeleteDC(dc);

    // A default context has no clip region, and adding or excluding leaves it without one.
    KW_DC loose;
    EXPECT_EQ(loose.ClipRegion(), nullptr);
    loose.AddClip(KW_Rect(0, 0, 5, 5)); // no region: nothing
    loose.ExcludeClip(KW_Rect(0, 0, 5, 5));
    EXPECT_EQ(loose.ClipRegion(), nullptr);
    w->Close();
}

TEST(Cursor, FromPicturesAndBuiltIn)
{
    KW_REQUIRE_DISPLAY();
    KW_BaseImage clear;
    ASSERT_EQ(clear.Allocate(16, 16, 32), 0);
    clear.Fill(MakeColor(0, 0, 0, 0));
    // A fully transparent 16 x 16 picture still gives a cursor.
    KW_Cursor invisible(clear.BitmapInfo(), 0, 0);
    EXPECT_NE(invisible.GdkCursor(), nullptr);

    KW_BaseImage small;
    ASSERT_EQ(small.Allocate(15, 15, 32), 0);
    small.Fill(MakeColor(0, 0, 0, 255));
    // A 15 x 15 picture gives no cursor; so do a 24-bit picture and a null one.
    KW_Cursor none(small.BitmapInfo(), 7, 7);
    EXPECT_EQ(none.GdkCursor(), nullptr);

    KW_BaseImage wrongDepth;
    ASSERT_EQ(wrongDepth.Allocate(16, 16, 24), 0);
    KW_Cursor alsoNone(wrongDepth.BitmapInfo(), 7, 7);
    EXPECT_EQ(alsoNone.GdkCursor(), nullptr);
    KW_Cursor fromNull(nullptr, 0, 0);
    EXPECT_EQ(fromNull.GdkCursor(), nullptr);

    ASSERT_NE(KW_WatchCursor(), nullptr);
    ASSERT_NE(KW_IBeamCursor(), nullptr);
    EXPECT_NE(KW_WatchCursor()->GdkCursor(), nullptr);
    // The I-beam is built from a picture, not from a built-in cursor type.
    EXPECT_EQ(gdk_cursor_get_cursor_type(KW_IBeamCursor()->GdkCursor()), GDK_CURSOR_IS_PIXMAP);

    // Windows show cursors unless they are disabled, and remember them.
    KW_Wnd* w = new KW_Wnd("cursor", KW_Rect(0, 0, 49, 49), false, WINDOW_PLAIN, nullptr);
    w->Show();
    ASSERT_TRUE(WaitMapped(w, 50, 50));
    w->SetCursor(KW_IBeamCursor());
    EXPECT_EQ(w->CurrentCursor(), KW_IBeamCursor());
    EXPECT_EQ(gdk_window_get_cursor(GTK_WIDGET(w->GtkWindow())->window), KW_IBeamCursor()->GdkCursor());
    // While cursors are disabled, the window records the new cursor but keeps showing the old one.
    KW_SetCursorsDisabled(true);
    w->SetCursor(KW_WatchCursor());
    EXPECT_EQ(w->CurrentCursor(), KW_WatchCursor());
    EXPECT_EQ(gdk_window_get_cursor(GTK_WIDGET(w->GtkWindow())->window), KW_IBeamCursor()->GdkCursor());
    KW_SetCursorsDisabled(false);
    // A null cursor clears the window's cursor.
    w->SetCursor(nullptr);
    EXPECT_EQ(gdk_window_get_cursor(GTK_WIDGET(w->GtkWindow())->window), nullptr);
    w->Close();
}

TEST(Cursor, MasksOfAPicture)
{
    // Row 0: opaque black from x 5 to 10; row 1: white at 4 and 11 with a
    // half-transparent black pixel at 7; row 2: a red pixel at 15.
    KW_BaseImage picture;
    ASSERT_EQ(picture.Allocate(17, 16, 32), 0); // wider than 16: the rest is ignored
    picture.Fill(MakeColor(0, 0, 0, 0));
    auto set = [&](int x, int y, rgb_color c) {
        *reinterpret_cast<rgb_color*>(picture.PixelAddress(x, y)) = c;
    };
    for (int x = 5; x <= 10; x++)
        set(x, 0, MakeColor(0, 0, 0, 255));
    set(4, 1, MakeColor(255, 255, 255, 255));
    set(11, 1, MakeColor(255, 255, 255, 255));
    set(7, 1, MakeColor(0, 0, 0, 1));
    set(15, 2, MakeColor(255, 0, 0, 255));
    set(16, 3, MakeColor(0, 0, 0, 255));
    unsigned char shape[32], colour[32];
    ASSERT_TRUE(KW_CursorMasks(picture.BitmapInfo(), shape, colour));
    const unsigned char expectShape[32] = {0xE0, 0x07, 0x90, 0x08, 0x00, 0x80};
    // Bytes not listed are zero, since aggregate initialisation zero-fills the rest of each
    // 32-byte array.
    const unsigned char expectColour[32] = {0xE0, 0x07, 0x80, 0x00};
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(shape[i], expectShape[i]) << "shape byte " << i;
        EXPECT_EQ(colour[i], expectColour[i]) << "colour byte " << i;
    }
    KW_BaseImage small;
    ASSERT_EQ(small.Allocate(16, 15, 32), 0);
    // A picture only 15 rows high gives no masks.
    EXPECT_FALSE(KW_CursorMasks(small.BitmapInfo(), shape, colour));
}

TEST(ScreenHelpers, DepthAndUsableRect)
{
    KW_REQUIRE_DISPLAY();
    EXPECT_EQ(ScreenDepth(), 32);
    EXPECT_EQ(ScreenBytesPerPixel(), 4);
    const KW_Rect r = UsableScreenRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, gdk_screen_width());
    // The usable rectangle spans the full screen width but leaves out 64 rows at the bottom.
    EXPECT_EQ(r.bottom, gdk_screen_height() - 64);

    // Centring uses that rectangle.
    KW_Wnd* w = new KW_Wnd("centre", KW_Rect(0, 0, 99, 59), false, WINDOW_PLAIN, nullptr);
    w->CenterOnScreen();
    w->Show();
    ASSERT_TRUE(WaitMapped(w, 100, 60));
    gint x, y;
    gtk_window_get_position(w->GtkWindow(), &x, &y);
    // Centring offsets half the window, 50 x 30, from the middle of the usable rectangle.
    EXPECT_EQ(x, r.right / 2 - 50);
    EXPECT_EQ(y, r.bottom / 2 - 30);
    w->Close();
}

TEST(DirLister, NamesOfAFolder)
{
    // A missing folder and a null path both end the listing at once.
    KW_DirLister missing("/nonexistent/folder/of/tavu");
    EXPECT_EQ(missing.NextName(), nullptr);
    KW_DirLister nothing(nullptr);
    EXPECT_EQ(nothing.NextName(), nullptr);

    test_support::TempFolder folder("kw_dirlister");
    ASSERT_TRUE(folder.Ok());
    const std::string dir = folder.Path();
    // Two files, one with a space in its name, and a subfolder.
    for (const char* name : {"a.png", "b b.txt", "sub"}) {
        const std::string path = dir + "/" + name;
        if (std::string(name) == "sub")
            mkdir(path.c_str(), 0755);
        else
            fclose(fopen(path.c_str(), "w"));
    }
    std::set<std::string> names;
    {
        KW_DirLister lister(dir.c_str());
        EXPECT_STREQ(lister.Folder().Text(), dir.c_str());
        while (const char* n = lister.NextName())
            names.insert(n);
        EXPECT_EQ(lister.NextName(), nullptr);
    }
    // The set holds exactly these three names: folders are listed too, and the dot entries are
    // not.
    EXPECT_EQ(names, (std::set<std::string>{"a.png", "b b.txt", "sub"}));
}

} // namespace
