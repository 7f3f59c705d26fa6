// Redrawing the editing canvas (TavuView::DrawMe) at 1920 x 1080 with a
// document of 300 filled and outlined shapes (four vector layers of 75, the
// last one current, so its overlay pass draws its curves and points too):
// the layers, the overlay, the document frame and the safe zones, at the
// default display quality (argument 0x5E) and with anti-aliasing and
// transparency (0x1DE). The budget of one redraw on one core is 40 ms.
//
// Run in a Release build:
//   build/<dir>/tests/bench_canvas
#include <benchmark/benchmark.h>

#include <memory>

#include "app/tavu.h"
#include "app/tavuview.h"
#include "lib_tavu/tavudoc.h"
#include "tests/bench/bench_shapes_document.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_app.h"
#include "ui/kw_layer.h"

namespace {

const int kWidth = 1920;
const int kHeight = 1080;

void BM_CanvasRedraw(benchmark::State& state)
{
    static const bool ready = KW_InitGlobals();
    (void)ready;
    gPrefs.SetDefaults();
    gPrefs.QualityFlags = (int)state.range(0);
    gRunSettings.SafeZones = true;
    std::unique_ptr<TavuDoc> doc(BuildShapesDocument(kWidth, kHeight, 4, 75, 24));
    doc->SetCurrentLayer(doc->Layer(doc->CountLayers() - 1));
    KW_Layer pane(0);
    pane.ResizeTo(kWidth, kHeight);
    TavuView* view = new TavuView(KW_Rect(0, 0, kWidth - 1, kHeight - 1), doc.get(), 0, false);
    pane.AddView(view);
    view->Draw(); // the first paint fits the document frame
    int redraws = 0;
    for (auto _ : state) {
        view->DrawMe();
        redraws++;
    }
    state.counters["redraws/s"] = benchmark::Counter((double)redraws, benchmark::Counter::kIsRate);
    pane.RemoveView(view);
    delete view;
    gRunSettings = TavuRunSettings();
    gPrefs.SetDefaults();
}
BENCHMARK(BM_CanvasRedraw)->Arg(0x5E)->Arg(0x1DE)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
