// Shared helpers of the timeline tests: a document with one current layer,
// a pane without window that records the messages reaching it, and a view on
// that pane.
#ifndef TAVU_TESTS_APP_TIMELINE_TEST_SUPPORT_H
#define TAVU_TESTS_APP_TIMELINE_TEST_SUPPORT_H

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/panels/timelinestate.h"
#include "app/panels/timelineview.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_layer.h"

namespace timeline_test {

// Layer kinds: 3 is a group (the 18 base channel groups only), 1 a vector
// layer (10 groups of its own first).
const int kGroupLayer = 3;
const int kVectorLayer = 1;

// A pane that keeps the codes of the messages that reach it.
class RecordingPane : public KW_Layer {
public:
    RecordingPane() : KW_Layer(0) {}
    void HandleMessage(KW_Message* message) override { codes.push_back(message->fWhat); }
    std::vector<int> codes;
};

class TimelineTest : public AnimTest {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 400;

    void SetUp() override
    {
        AnimTest::SetUp();
        kwtest::EnsureInterfaceFonts();
        services.interpKind = INTERP_SMOOTH;
        gPrefs.SMPTE = false;
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        pane.ResizeTo(kWidth, kHeight);
        view = new TimelineView(KW_Rect(0, 0, kWidth - 1, kHeight - 1));
        pane.AddView(view);
    }
    void TearDown() override
    {
        pane.RemoveView(view);
        delete view;
        view = nullptr;
        doc.reset();
        AnimTest::TearDown();
    }

    // Adds a layer of the kind, makes it current and hands the view the
    // document.
    TavuLayer* UseLayer(int kind = kGroupLayer)
    {
        layer = TavuLayer::CreateLayer(kind);
        doc->AddLayer(layer);
        doc->SetCurrentLayer(layer);
        return layer;
    }
    void Attach()
    {
        view->SetDocument(doc.get());
        pane.codes.clear();
    }
    // The row of a channel id, -1 when the layer has none.
    int RowOf(int id) const
    {
        for (int i = 0; i < view->RowCount(); i++) {
            if (view->Row(i).id == id)
                return i;
        }
        return -1;
    }
    // The frames of the channel's keys.
    static std::vector<int> Keys(const AnimChannel& channel)
    {
        std::vector<int> out;
        for (int k = 0; k < channel.CountKeys(); k++)
            out.push_back(channel.GetKeyWhen(k));
        return out;
    }
    // The frames at which a row's cells hold a key.
    std::vector<int> KeyCells(int row) const
    {
        std::vector<int> out;
        for (int f = 0; f < view->CacheLength(); f++) {
            if (view->CellFlags(row, f) & CELL_KEY)
                out.push_back(f);
        }
        return out;
    }
    void Select(int row, const std::vector<int>& frames)
    {
        for (int f : frames)
            view->SetCellSelected(row, f, true);
    }
    // The pane pixel at view coordinates.
    rgb_color Pixel(int x, int y)
    {
        const uint8_t* p = pane.Image()->PixelAddress(x, y);
        return rgb_color{p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<TavuDoc> doc;
    RecordingPane pane;
    TimelineView* view = nullptr;
    TavuLayer* layer = nullptr;
};

inline bool SameRgb(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// How many pixels of a 32-bit picture shown on the screen with its top-left
// at root coordinates (x, y) do not show it over the background: a fully
// opaque pixel must show the picture's colour, a fully clear one the
// background when one is given (the edges between are not judged). -1 when
// the screen cannot be read there.
inline int PictureMismatches(const KW_BitmapInfo* picture, int x, int y, const rgb_color* background)
{
    gdk_flush();
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0,
                                                   0, picture->width, picture->height);
    if (shot == nullptr)
        return -1;
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int step = gdk_pixbuf_get_n_channels(shot);
    int mismatches = 0;
    for (int py = 0; py < picture->height; py++) {
        const uint8_t* src = picture->bits + py * picture->bytesPerRow;
        for (int px = 0; px < picture->width; px++, src += 4) {
            const guchar* seen = pixels + py * stride + px * step;
            if (src[3] == 255)
                mismatches += seen[0] != src[0] || seen[1] != src[1] || seen[2] != src[2];
            else if (src[3] == 0 && background != nullptr)
                mismatches +=
                    seen[0] != background->r || seen[1] != background->g || seen[2] != background->b;
        }
    }
    g_object_unref(shot);
    return mismatches;
}

inline std::string Str(const rgb_color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

} // namespace timeline_test

#endif
