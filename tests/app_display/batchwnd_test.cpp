// The batch export window: the list (drops, removal, settings per entry,
// files that are not documents), and the batch rendered to the right files,
// paused, and stopped mid-way without half-written files.
#include "app/dialogs/batchwnd.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/cmdline_render.h"
#include "graphics/kw_font.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/swfsetup.h"
#include "tests/app_display/export_test_support.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"
#include "ui/kw_textlist.h"

using namespace export_test;

namespace {

// Positions passed to SwitchBox to reach the half-size, variable-widths and antialias check boxes;
// the tests that enable or disable switches depend on these matching the window's own order.
const int kHalfSizeSwitch = 4;
const int kVariableWidthsSwitch = 3;
const int kAntialiasSwitch = 0;

using TestBatchWnd = AnsweringWindow<BatchWnd>;

// Each test gets a fresh batch window, made in SetUp and closed in TearDown, with the display lock
// held from SetUp until the fixture is destroyed.
class BatchWndTest : public ExportTest {
protected:
    // When the base SetUp skips the test, no window is made; window stays null, which is why
    // TearDown checks for null.
    void SetUp() override
    {
        ExportTest::SetUp();
        if (IsSkipped())
            return;
        // The window shows in the middle of the screen: not while another
        // test process clicks there or reads the screen.
        display = std::make_unique<kwtest::DisplayLock>();
        window = new TestBatchWnd(KW_Rect(0, 0, 399, 399), nullptr);
    }

    // A test may already have closed the window, so IsLive keeps it from being closed twice; the
    // short pump lets events queued by the close run before the next test.
    void TearDown() override
    {
        if (window != nullptr && KW_Wnd::IsLive(window))
            window->Close();
        Pump(20);
    }

    // A document file of the size and frames 1..end in the folder.
    static std::string WriteDoc(const TempFolder& folder, const std::string& name, int end, int size = 48)
    {
        // The height is three quarters of the size, so the default 48 gives 48 by 36 and 160 gives
        // 160 by 120.
        auto doc = MovingSquareDoc(size, size * 3 / 4, end);
        const std::string path = folder.Path(name);
        doc->SetPath(path.c_str());
        // EXPECT rather than ASSERT: googletest's ASSERT macros return from the function and so
        // only work in ones returning void, and this one returns the path.
        EXPECT_EQ(0, doc->Save(nullptr));
        return path;
    }

    // Goes straight to the window's drop handler, as for a file dragged onto it at (10, 10); only
    // which paths are accepted matters to the tests.
    void Drop(const std::string& path) { window->FileDropped(path.c_str(), KW_Point(10, 10), 0); }

    // The window handles the message at once, so its state can be checked on the next line without
    // pumping events.
    void Post(int what)
    {
        KW_Message message(what);
        window->HandleMessage(&message);
    }

    // Chooses the format item at the position, as the pop-up does.
    void ChooseFormat(int item)
    {
        // Only the chosen item is left checked before the message arrives, the same menu state the
        // pop-up leaves when the user picks an item.
        KW_Menu* menu = window->FormatPopup()->Menu();
        menu->UncheckAll();
        menu->SetChecked(MSG_BATCH_FORMAT_FIRST + item, true);
        Post(MSG_BATCH_FORMAT_FIRST + item);
    }

    // The list's visible lines, top to bottom.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < window->List()->CountItems(); i++)
            lines.push_back(window->List()->GetItem(i));
        return lines;
    }

    bool WaitIdle(int timeoutMs = 20000)
    {
        // Both conditions must hold: the state back to idle and the render finished; waits up to
        // 20 seconds by default.
        return PumpUntil([&] { return window->State() == BatchWnd::kIdle && window->IsDone(); }, timeoutMs);
    }

    std::unique_ptr<kwtest::DisplayLock> display;
    TestBatchWnd* window = nullptr;
};

// Three drops that are not documents come first: a text file, a path with no file behind it and an
// empty name in the folder; none adds an entry.
TEST_F(BatchWndTest, DropsAddLinesAndFilesThatAreNotDocumentsAreIgnored)
{
    TempFolder folder;
    const std::string walk = WriteDoc(folder, "walk.tavu", 12);
    const std::string run = WriteDoc(folder, "run.tavu", 30);
    const std::string jump = WriteDoc(folder, "jump.tavu", 5);
    {
        FILE* f = std::fopen(folder.Path("notes.txt").c_str(), "w");
        std::fputs("not a document\n", f);
        std::fclose(f);
    }
    EXPECT_FALSE(window->StartButton()->IsEnabled());
    EXPECT_FALSE(window->StartField()->IsEnabled()); // nothing selected: the defaults

    for (const std::string& ignored :
         {folder.Path("notes.txt"), folder.Path("missing.tavu"), folder.Path("")})
        Drop(ignored);
    EXPECT_EQ(0, window->CountEntries());
    EXPECT_FALSE(window->StartButton()->IsEnabled());

    Drop(walk);
    Drop(run);
    Drop(jump);
    EXPECT_EQ(std::vector<std::string>({"walk.tavu", "run.tavu", "jump.tavu"}), Lines());
    // The first accepted drop becomes the selection, so the fields show walk's frames 1..12.
    EXPECT_EQ(0, window->List()->SelItem());
    EXPECT_TRUE(window->StartButton()->IsEnabled());
    EXPECT_TRUE(window->StartField()->IsEnabled());
    EXPECT_EQ(1, window->StartField()->IntValue());
    EXPECT_EQ(12, window->EndField()->IntValue());
    EXPECT_EQ(walk, window->Entry(0)->path.Text());

    // Each entry keeps its own settings.
    window->List()->SetSelItem(1);
    // Posting after a selection change loads that entry's settings into the fields; posting after
    // an edit copies the fields back into the selected entry only, which is why entry 0 keeps
    // halfSize false.
    Post(MSG_BATCH_SELECTION);
    EXPECT_EQ(30, window->EndField()->IntValue());
    window->EndField()->SetValue(20);
    window->SwitchBox(kHalfSizeSwitch)->SetValue(true);
    Post(MSG_BATCH_VALUES_CHANGED);
    EXPECT_EQ(20, window->Entry(1)->settings.endFrame);
    EXPECT_TRUE(window->Entry(1)->settings.halfSize);
    EXPECT_FALSE(window->Entry(0)->settings.halfSize);
    window->List()->SetSelItem(0);
    Post(MSG_BATCH_SELECTION);
    EXPECT_EQ(12, window->EndField()->IntValue());
    EXPECT_FALSE(window->SwitchBox(kHalfSizeSwitch)->Value());
}

// The static text with the text below the view, null when none.
KW_StaticText* FindStaticText(KW_View* view, const char* text)
{
    // Depth first: the view itself, then each child in order, so the first match in that order is
    // returned.
    if (auto* label = dynamic_cast<KW_StaticText*>(view)) {
        if (std::string(label->Text()) == text)
            return label;
    }
    for (int i = 0; i < view->CountChildren(); i++) {
        if (KW_StaticText* found = FindStaticText(view->ChildAt(i), text))
            return found;
    }
    return nullptr;
}

// The heading in the bold font gets the room its bold text needs, and the
// screen shows it whole: the text's last column of ink lies inside the
// heading, with the blank margin after it.
TEST_F(BatchWndTest, TheHeadingHasTheRoomOfItsBoldText)
{
    // The heading text is matched exactly, so any change to its wording must be made here too.
    const char* text = "Drag Tavu files into this window to add to batch export list.";
    KW_Layer* pane = window->LayerAt(0);
    ASSERT_NE(nullptr, pane);
    KW_StaticText* heading = nullptr;
    for (int i = 0; i < pane->CountViews() && heading == nullptr; i++)
        heading = FindStaticText(pane->ViewAt(i), text);
    ASSERT_NE(nullptr, heading);
    KW_Font* bold = KW_BoldFont();
    ASSERT_NE(nullptr, bold);
    // The frame must be exactly the bold width plus 4; bold being wider than regular shows a frame
    // sized for the regular font would cut the text.
    const int needed = bold->StringWidth(text) + 4;
    EXPECT_EQ(needed, heading->Frame().Width());
    EXPECT_GT(bold->StringWidth(text), KW_RegularFont()->StringWidth(text));
    EXPECT_LE(heading->FrameInLayer().right, pane->Frame().right);

    // On the screen: ink in the text's last columns, none in the margin
    // after the text.
    ASSERT_TRUE(kwtest::WaitMapped(window, window->Bounds().Width(), window->Bounds().Height()));
    gdk_window_raise(GTK_WIDGET(window->GtkWindow())->window);
    Pump(300);
    const KW_Point origin = kwtest::ScreenOrigin(window);
    const KW_Rect r = heading->FrameInLayer();
    // True when any pixel in columns left..right, over the heading's rows, is dark: its three
    // channels sum to under 288.
    auto inkIn = [&](int left, int right) {
        for (int x = left; x <= right; x++) {
            for (int y = r.top; y <= r.bottom; y++) {
                const kwtest::Rgb c = kwtest::ScreenPixel(origin.x + x, origin.y + y);
                if (c.r + c.g + c.b < 3 * 96)
                    return true;
            }
        }
        return false;
    };
    // With the frame 4 wider than the text, r.right is textRight + 3, so ink must lie in the last
    // 13 columns of the text and none in the two columns after textRight + 1.
    const int textRight = r.left + bold->StringWidth(text);
    EXPECT_TRUE(inkIn(textRight - 12, textRight)) << "the end of the heading is not drawn";
    EXPECT_FALSE(inkIn(textRight + 2, r.right));
}

TEST_F(BatchWndTest, FieldValuesOutsideTheLimitsAreCorrected)
{
    TempFolder folder;
    Drop(WriteDoc(folder, "walk.tavu", 12));
    struct Case {
        const char* start;
        const char* end;
        int wantStart, wantEnd;
    };
    // Start is clamped first, then end is raised to start: "2000000" becomes 1000000, and end 10,
    // now below it, becomes 1000000 too.
    const Case cases[] = {
        {"5", "3", 5, 5},                    // an end below the start becomes the start
        {"2000000", "10", 1000000, 1000000}, // past the limit
        {"7", "9999999", 7, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end);
        window->StartField()->SetValue(c.start);
        window->EndField()->SetValue(c.end);
        Post(MSG_BATCH_VALUES_CHANGED);
        EXPECT_EQ(c.wantStart, window->Entry(0)->settings.startFrame);
        EXPECT_EQ(c.wantEnd, window->Entry(0)->settings.endFrame);
        EXPECT_EQ(c.wantStart, window->StartField()->IntValue());
        EXPECT_EQ(c.wantEnd, window->EndField()->IntValue());
    }
}

// With no entries, switch changes go into the default settings, and each later drop copies them
// into its new entry.
TEST_F(BatchWndTest, SwitchesChangedWithAnEmptyListBecomeTheDefaults)
{
    TempFolder folder;
    window->SwitchBox(kHalfSizeSwitch)->SetValue(true);
    window->SwitchBox(kAntialiasSwitch)->SetValue(false);
    Post(MSG_BATCH_VALUES_CHANGED);
    EXPECT_TRUE(window->DefaultSettings().halfSize);
    Drop(WriteDoc(folder, "walk.tavu", 12));
    EXPECT_TRUE(window->Entry(0)->settings.halfSize);
    EXPECT_FALSE(window->Entry(0)->settings.antialias);
    EXPECT_TRUE(window->SwitchBox(kHalfSizeSwitch)->Value());

    // SWF enables its own switch and disables those of the image formats.
    ChooseFormat(ExportFormatItemCount() - 1);
    EXPECT_TRUE(IsSwfFormat(window->DefaultSettings().format));
    EXPECT_EQ(ExportFormatItemCount() - 1, gLastExportFormatItem);
    EXPECT_TRUE(window->SwitchBox(kVariableWidthsSwitch)->IsEnabled());
    EXPECT_FALSE(window->SwitchBox(kAntialiasSwitch)->IsEnabled());
    EXPECT_TRUE(window->SwitchBox(kHalfSizeSwitch)->IsEnabled());
    ChooseFormat(PngWriterIndex);
    EXPECT_FALSE(window->SwitchBox(kVariableWidthsSwitch)->IsEnabled());
    EXPECT_TRUE(window->SwitchBox(kAntialiasSwitch)->IsEnabled());
}

TEST_F(BatchWndTest, DeleteRemovesTheSelectedEntry)
{
    TempFolder folder;
    Drop(WriteDoc(folder, "a.tavu", 3));
    Drop(WriteDoc(folder, "b.tavu", 3));
    Drop(WriteDoc(folder, "c.tavu", 3));
    window->List()->SetSelItem(1);
    Post(MSG_BATCH_SELECTION);
    window->KeyDown(KEY_DELETE, 0);
    EXPECT_EQ(std::vector<std::string>({"a.tavu", "c.tavu"}), Lines());
    EXPECT_EQ(folder.Path("c.tavu"), window->Entry(1)->path.Text());
    window->KeyDown(KEY_BACKSPACE, 0); // the last line, now selected
    window->KeyDown(KEY_BACKSPACE, 0);
    EXPECT_EQ(0, window->CountEntries());
    EXPECT_FALSE(window->StartButton()->IsEnabled());
    window->KeyDown(KEY_DELETE, 0); // nothing selected: nothing happens
    EXPECT_EQ(0, window->CountEntries());
}

// Two documents of a folder rendered to PNG beside them; a third whose file
// vanished before its turn is skipped.
TEST_F(BatchWndTest, BatchRendersEachDocumentBesideItsFile)
{
    // gone.tavu is accepted while its file exists and removed before the start, so the batch has
    // to skip it when its turn comes.
    TempFolder folder;
    ASSERT_EQ(0, mkdir(folder.Path("films").c_str(), 0755));
    Drop(WriteDoc(folder, "films/walk.tavu", 3));
    const std::string gone = WriteDoc(folder, "films/gone.tavu", 3);
    Drop(gone);
    Drop(WriteDoc(folder, "films/run.tavu", 8));
    window->List()->SetSelItem(2);
    Post(MSG_BATCH_SELECTION);
    // Only run.tavu starts at 7, so it yields frames 7 and 8 while walk.tavu keeps 1..3.
    window->StartField()->SetValue(7);
    Post(MSG_BATCH_VALUES_CHANGED);
    ASSERT_EQ(0, std::remove(gone.c_str()));
    ChooseFormat(PngWriterIndex);
    ASSERT_EQ(3, window->CountEntries());

    // The state changes as soon as the message is handled: Start turns into Pause and the format
    // can no longer be changed.
    Post(MSG_BATCH_START);
    EXPECT_EQ(BatchWnd::kRunning, window->State());
    EXPECT_STREQ("Pause", window->StartButton()->Label());
    EXPECT_FALSE(window->FormatPopup()->IsEnabled());
    ASSERT_TRUE(WaitIdle());

    // Finished entries leave the list, so an empty list and a disabled Start mark the end of the
    // batch.
    EXPECT_EQ(0, window->CountEntries());
    EXPECT_STREQ("Start", window->StartButton()->Label());
    EXPECT_FALSE(window->StartButton()->IsEnabled());
    EXPECT_TRUE(window->FormatPopup()->IsEnabled());
    // Frames are written beside each document with four-digit frame numbers; no file of gone.tavu
    // appears.
    EXPECT_EQ(std::vector<std::string>({"run.tavu", "run0007.png", "run0008.png", "walk.tavu", "walk0001.png",
                                        "walk0002.png", "walk0003.png"}),
              FolderEntries(folder.Path("films")));
    KW_BaseImage image;
    EXPECT_EQ(0, LoadImage(folder.Path("films/walk0002.png").c_str(), &image, 0));
    EXPECT_EQ(48, image.Width());
}

TEST_F(BatchWndTest, PauseHoldsTheBatchAndClosingStopsItWithWholeFiles)
{
    TempFolder folder;
    Drop(WriteDoc(folder, "long.tavu", 100000, 160));
    Drop(WriteDoc(folder, "next.tavu", 3));
    ChooseFormat(PngWriterIndex);
    // Same as expecting true: while idle, OkToClose answers without asking, as the zero count
    // confirms.
    EXPECT_FALSE(window->OkToClose() == false); // idle: no question
    EXPECT_EQ(0, window->asked);

    Post(MSG_BATCH_START);
    // Five entries means the two documents plus at least three frames written.
    ASSERT_TRUE(PumpUntil([&] { return FolderEntries(folder.Path()).size() >= 5; }));
    // The running entry shows its percentage and cannot be edited or removed.
    ASSERT_TRUE(
        PumpUntil([&] { return std::string(window->List()->GetItem(0)).find(" - ") != std::string::npos; }));
    // The running line reads "long.tavu - " followed by a percentage ending in '%'.
    EXPECT_EQ(0u, std::string(window->List()->GetItem(0)).find("long.tavu - "));
    EXPECT_EQ('%', std::string(window->List()->GetItem(0)).back());
    window->List()->SetSelItem(0);
    Post(MSG_BATCH_SELECTION);
    EXPECT_FALSE(window->StartField()->IsEnabled());
    EXPECT_FALSE(window->SwitchBox(kAntialiasSwitch)->IsEnabled());
    // Delete is ignored for the running entry: both entries remain, and the other one can still be
    // edited.
    window->KeyDown(KEY_DELETE, 0);
    EXPECT_EQ(2, window->CountEntries());
    window->List()->SetSelItem(1);
    Post(MSG_BATCH_SELECTION);
    EXPECT_TRUE(window->StartField()->IsEnabled());

    // The same message toggles the button: running becomes paused, paused becomes running again.
    Post(MSG_BATCH_START); // Pause
    EXPECT_EQ(BatchWnd::kPaused, window->State());
    EXPECT_STREQ("Continue", window->StartButton()->Label());
    Pump(300);
    // Two equal counts 300 ms apart show that no file was written while paused.
    const size_t paused = FolderEntries(folder.Path()).size();
    Pump(300);
    EXPECT_EQ(paused, FolderEntries(folder.Path()).size());
    Post(MSG_BATCH_START); // Continue
    EXPECT_EQ(BatchWnd::kRunning, window->State());
    // Requires at least two new files after Continue, so rendering has resumed beyond a single
    // frame.
    ASSERT_TRUE(PumpUntil([&] { return FolderEntries(folder.Path()).size() > paused + 1; }));

    window->answer = false;
    EXPECT_FALSE(window->OkToClose());
    EXPECT_EQ(1, window->asked);
    EXPECT_TRUE(window->IsRendering()); // "No" leaves it running
    // Close stops the batch; what remains must be whole frames of long.tavu numbered from 1.
    window->Close();                    // as after "Yes"
    EXPECT_FALSE(KW_Wnd::IsLive(window));

    const std::vector<std::string> files = FolderEntries(folder.Path());
    ASSERT_GE(files.size(), 4u);
    size_t frame = 0;
    for (const std::string& f : files) {
        if (f == "long.tavu" || f == "next.tavu")
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "long%04d.png", (int)++frame);
        EXPECT_EQ(name, f); // in order, no gap, no temporary file, nothing of next.tavu
        KW_BaseImage image;
        EXPECT_EQ(0, LoadImage(folder.Path(f).c_str(), &image, 0)) << f;
    }
}

// An entry that could not be written is not passed over in silence: the
// first failure is reported once the batch has ended, and the batch goes on.
TEST_F(BatchWndTest, AFailedWriteIsReportedWhenTheBatchEnds)
{
    TempFolder folder;
    // A folder now holds walk's first frame name, so writing that frame fails while the rest of
    // the batch can go on.
    ASSERT_EQ(0, mkdir(folder.Path("walk0001.png").c_str(), 0755)); // the first frame cannot take its name
    Drop(WriteDoc(folder, "walk.tavu", 3));
    Drop(WriteDoc(folder, "run.tavu", 2));
    ChooseFormat(PngWriterIndex);
    int reports = 0;
    std::string line1, line2;
    KW_Wnd* reportedTo = nullptr;
    window->SetFailureReport([&](KW_Wnd* owner, const char* l1, const char* l2) {
        reports++;
        reportedTo = owner;
        line1 = l1;
        line2 = l2;
    });
    Post(MSG_BATCH_START);
    ASSERT_TRUE(WaitIdle());
    // The report is waited for after the batch is idle; the 50 ms after it give time for any
    // second report, which would break the count of one.
    ASSERT_TRUE(PumpUntil([&] { return reports > 0; }));
    Pump(50);
    EXPECT_EQ(1, reports);
    EXPECT_EQ(window, reportedTo);
    EXPECT_EQ("A frame could not be written.", line1);
    // The second line starts with the path that could not be written.
    EXPECT_EQ(0u, line2.find(folder.Path("walk0001.png"))) << line2;
    EXPECT_EQ(0, window->CountEntries());
    const std::vector<std::string> files = FolderEntries(folder.Path());
    // run.tavu was still rendered after walk.tavu failed.
    EXPECT_NE(files.end(), std::find(files.begin(), files.end(), "run0002.png"));
}

TEST_F(BatchWndTest, OutputPathIsBesideTheDocumentWithTheFormatsExtension)
{
    struct Case {
        const char* path;
        const char* name;
        int32_t format;
        const char* want;
    };
    const Case cases[] = {
        {"/films/walk.tavu", "walk.tavu", PngWriterIndex, "/films/walk.png"},
        {"/films/walk.tavu", "walk.tavu", PsdFormatIndex, "/films/walk.psd"},
        {"/films/walk.tavu", "walk.tavu", SwfFormatIndex(), "/films/walk.swf"},
        {"/films/a.b.tavu", "a.b.tavu", JpegWriterIndex, "/films/a.b.jpg"},
        {"/films/noext", "noext", BmpWriterIndex, "/films/noext.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Only the part after the last dot is replaced by the format's extension ("a.b.tavu" gives
        // "a.b.jpg"); a name without a dot has the extension appended.
        EXPECT_STREQ(c.want, BatchWnd::OutputPathFor(KW_Path(c.path), c.name, c.format).Text());
    }
}

} // namespace
