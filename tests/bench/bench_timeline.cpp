// Redrawing the timeline: a layer of 64 channel groups, each with a key on
// every one of 10,000 frames (a pose of every kind and state among them), in
// a view tall enough to show all 64 rows, 1600 pixels wide. A full redraw
// (ruler, rows, keys, icon column) at every zoom (8, 4, 2 and 1 pixels per
// frame), the playback step (the current frame one forward, partial redraw),
// and a full redraw at every zoom in graph mode with every row's curve shown (a worst case: each of
// the 40 curves crosses most of the view's height on every frame).
// The budget of a full redraw is 20 ms.
// BM_TimelineVectorRows rebuilds the rows of a vector layer of 500, 2,500 or
// 5,000 stars (10,000, 50,000 or 100,000 points) with every point selected,
// as after Select All: the time grows with the points (10,000 points' channels
// still fit in the processor's cache, so the step from 50,000 to 100,000
// shows the growth best).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/panels/timelinestate.h"
#include "app/panels/timelineview.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/bench/bench_shapes_document.h"
#include "ui/kw_app.h"
#include "ui/kw_layer.h"

namespace {

const int kRows = 64;
const int kFrames = 10000;
const int kWidth = 1600;
const int kHeight = 1260;

// A layer that describes 64 groups of one number channel each.
class WideLayer : public TavuLayer {
public:
    WideLayer()
    {
        for (int i = 0; i < kRows; i++) {
            channels.emplace_back(new AnimVal());
            for (int f = 0; f < kFrames; f++) {
                channels[i]->SetValue(f, static_cast<float>(f % 7));
                channels[i]->SetKeyInterp(f, f % 9 == 5 || f % 9 == 6 ? 1 : f % 9, -1.0f, -1.0f);
            }
        }
    }
    int CountChannelGroups() override { return kRows; }
    void DescribeChannelGroup(int group, ChannelGroupInfo* out) override
    {
        out->Reset();
        out->id = kChannelIdBase + group;
        out->name.Set("row");
        out->graphable = true;
    }
    AnimChannel* Channel(int group, int sub, TavuDoc*) override
    {
        return group >= 0 && group < kRows && sub == 0 ? channels[group].get() : nullptr;
    }
    std::vector<std::unique_ptr<AnimVal>> channels;
};

struct Fixture {
    Fixture()
    {
        static const bool ready = KW_InitGlobals();
        (void)ready;
        for (bool& shown : gChannelShown)
            shown = true;
        layer = new WideLayer();
        doc.AddLayer(layer);
        doc.SetCurrentLayer(layer);
        pane.ResizeTo(kWidth, kHeight);
        view = new TimelineView(KW_Rect(0, 0, kWidth - 1, kHeight - 1));
        pane.AddView(view);
        view->SetDocument(&doc);
        for (int f = 0; f < kFrames; f += 3)
            view->SetCellSelected(f % kRows, f, true);
    }
    TavuDoc doc;
    WideLayer* layer = nullptr;
    KW_Layer pane{0};
    TimelineView* view = nullptr;
};

void BM_TimelineFullRedraw(benchmark::State& state)
{
    Fixture f;
    while (f.view->PixelsPerFrame() > state.range(0))
        f.view->ZoomOut();
    f.view->SetFrame(kFrames / 2, false);
    for (auto _ : state)
        f.view->DrawTimeline(false);
    state.counters["rows"] = f.view->RowCount();
}
BENCHMARK(BM_TimelineFullRedraw)->Arg(8)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TimelinePlaybackStep(benchmark::State& state)
{
    Fixture f;
    int frame = 100;
    f.view->SetFrame(frame, false);
    for (auto _ : state) {
        if (++frame >= kFrames)
            frame = 100;
        f.view->SetFrame(frame, true);
    }
}
BENCHMARK(BM_TimelinePlaybackStep)->Unit(benchmark::kMicrosecond);

void BM_TimelineGraphRedraw(benchmark::State& state)
{
    Fixture f;
    while (f.view->PixelsPerFrame() > state.range(0))
        f.view->ZoomOut();
    f.view->SetGraphMode(true);
    int curves = 0;
    for (int i = 0; i < kRows; i++) {
        f.view->SetChannelGraphed(kChannelIdBase + i, true);
        curves += f.view->ChannelColorOf(kChannelIdBase + i).graph ? 1 : 0;
    }
    f.view->SetFrame(kFrames / 2, false);
    for (auto _ : state)
        f.view->DrawTimeline(false);
    state.counters["curves"] = curves;
}
BENCHMARK(BM_TimelineGraphRedraw)->Arg(8)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TimelineVectorRows(benchmark::State& state)
{
    static const bool ready = KW_InitGlobals();
    (void)ready;
    const int points = (int)state.range(0);
    std::unique_ptr<TavuDoc> doc(BuildStarsDocument(1920, 1080, points / 20, 24));
    TavuLayer* layer = doc->Layer(0);
    doc->SetCurrentLayer(layer);
    static_cast<MeshLayer*>(layer)->Mesh()->SelectAll();
    KW_Layer pane{0};
    pane.ResizeTo(kWidth, 400);
    TimelineView* view = new TimelineView(KW_Rect(0, 0, kWidth - 1, 399));
    pane.AddView(view);
    view->SetDocument(doc.get());
    for (auto _ : state)
        view->RebuildRows(false);
    state.counters["points"] = points;
}
BENCHMARK(BM_TimelineVectorRows)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
