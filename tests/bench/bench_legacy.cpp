// Reading the drawing of an older document's vector layer: a clean old mesh
// of 50,000 points and a broken one of the same size, whose clean-up drops a
// quarter of the points, a third of the curves with their shapes and renumbers
// the rest (and the point groups). The difference between the two is the
// clean-up.
//
// Run in a Release build:
//   build/<dir>/tests/bench_legacy
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "foundation/kw_filestream.h"
#include "legacy_format/legacy_mesh.h"

namespace {

const int kRuns = 12500; // runs of four points: 50,000 points
const int kGroups = 100;
const int kGroupSize = 5;

// Old channel blocks of one key at frame 0.
const std::string kPosition = "1 0 0 1 0 0 ";
const std::string kCurvature = "1 0 0 1 0 ";
const std::string kColor = "1 0 0 1 0 0 0 255 ";

// An old mesh block of kRuns runs of points 4k .. 4k + 3. Clean: one curve
// through all four points of a run. Broken: point 4k + 3 lies on no curve,
// and every second run has a curve of the single point 4k beside one of the
// two points 4k + 1 and 4k + 2.
std::string OldMesh(bool broken)
{
    std::string points, curves, shapes, groups;
    int curveCount = 0;
    auto addCurve = [&](const std::vector<int>& on) {
        curves += std::to_string(on.size()) + " false ";
        for (int p : on)
            curves += std::to_string(p) + " " + kCurvature;
        curves += "\n";
        shapes +=
            "\"s\" 1 false " + kColor + "0 " + kColor + "-1 -1 -1 " + std::to_string(curveCount) + " 0\n";
        return curveCount++;
    };
    std::vector<std::vector<std::pair<int, int>>> refs(kRuns * 4);
    for (int k = 0; k < kRuns; k++) {
        const int p = 4 * k;
        std::vector<std::vector<int>> runCurves;
        if (!broken)
            runCurves = {{p, p + 1, p + 2, p + 3}};
        else if (k % 2 == 0)
            runCurves = {{p, p + 1, p + 2}};
        else
            runCurves = {{p}, {p + 1, p + 2}};
        for (const std::vector<int>& on : runCurves) {
            const int c = addCurve(on);
            for (size_t j = 0; j < on.size(); j++)
                refs[on[j]].push_back({c, (int)j});
        }
    }
    for (const auto& pointRefs : refs) {
        points += kPosition + "0.01 -1 " + std::to_string(pointRefs.size());
        for (const auto& ref : pointRefs)
            points += " " + std::to_string(ref.first) + " " + std::to_string(ref.second);
        points += "\n";
    }
    for (int g = 0; g < kGroups; g++) {
        groups += "\"g\" " + std::to_string(kGroupSize);
        for (int i = 0; i < kGroupSize; i++)
            groups += " " + std::to_string((g * 4999 + i * 997) % (kRuns * 4));
        groups += "\n";
    }
    return "cMesh\nnum_points " + std::to_string(kRuns * 4) + "\n" + points + "num_curves " +
           std::to_string(curveCount) + "\n" + curves + "num_shapes " + std::to_string(curveCount) + "\n" +
           shapes + "num_groups " + std::to_string(kGroups) + "\n" + groups + "end_cMesh\n";
}

void BM_ReadOldMesh(benchmark::State& state)
{
    char path[] = "/tmp/bench_legacy_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    const std::string text = OldMesh(state.range(0) != 0);
    const bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    int points = 0;
    for (auto _ : state) {
        KW_FileStream stream;
        tavu_v4::T_Mesh mesh;
        if (!written || stream.Open(path, true) != 0 || !mesh.ReadOld(&stream)) {
            state.SkipWithError("the old mesh was not read");
            break;
        }
        points = mesh.CountPoints();
        benchmark::DoNotOptimize(points);
    }
    unlink(path);
    state.counters["points_kept"] = points;
}
BENCHMARK(BM_ReadOldMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
