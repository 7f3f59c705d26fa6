// The seam strokes of a vector layer's frame found through the index of
// edges: for every shape they are the edges that the plain search finds
// (every higher shape from the topmost down, each one's edges from the
// last), on meshes with shared, dangling, unfilled and out-of-range edges,
// and again after the mesh changed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "tests/lib_tavu/t_mesh_test_support.h"

using vector_mesh_test::AddShapeWithEdges;
using vector_mesh_test::BuildCurve;

namespace {

// The search the index replaces, kept as the reference: the edges of shape
// item that get a seam stroke, in edge order.
std::vector<int> SearchedSeamEdges(T_Mesh* mesh, int item)
{
    std::vector<int> edges;
    T_Shape* shape = mesh->GetShape(item);
    const int numShapes = mesh->GetNumShapes();
    for (int e = 0; e < shape->GetNumEdges(); e++) {
        int curveID, seg;
        shape->GetEdge(e, curveID, seg);
        bool done = false;
        for (int j = numShapes - 1; j > item && !done; j--) {
            T_Shape* upper = mesh->GetShape(j);
            if (!upper || !upper->fHasFill)
                continue;
            for (int ue = upper->GetNumEdges() - 1; ue >= 0 && !done; ue--) {
                int c2, s2;
                upper->GetEdge(ue, c2, s2);
                if (c2 != curveID || s2 != seg)
                    continue;
                if (curveID < 0 || curveID >= mesh->GetNumCurves())
                    continue;
                T_Curve* curve = mesh->GetCurve(curveID);
                if (!curve || seg < 0 || seg >= curve->GetNumPoints() || curve->IsSegmentDangling(seg))
                    continue;
                edges.push_back(e);
                done = true;
            }
        }
    }
    return edges;
}

// Every shape's seam edges by the index equal the search's.
void ExpectIndexMatchesSearch(T_Mesh* mesh, const char* what)
{
    MeshSeamIndex index;
    index.Build(mesh);
    EXPECT_TRUE(index.Matches(mesh)) << what;
    std::vector<int> found;
    for (int item = 0; item < mesh->GetNumShapes(); item++) {
        index.SeamEdges(mesh, item, &found);
        EXPECT_EQ(SearchedSeamEdges(mesh, item), found) << what << ", shape " << item;
    }
}

// Three curves: a closed square (0), an open line (1) whose last point
// dangles, a closed triangle (2).
void ThreeCurves(T_Mesh* mesh)
{
    BuildCurve(*mesh, {KW_Vector2(0, 0), KW_Vector2(1, 0), KW_Vector2(1, 1), KW_Vector2(0, 1)}, true);
    BuildCurve(*mesh, {KW_Vector2(2, 0), KW_Vector2(3, 0), KW_Vector2(4, 0)});
    BuildCurve(*mesh, {KW_Vector2(5, 0), KW_Vector2(6, 0), KW_Vector2(5, 1)}, true);
    mesh->GetPoint(6)->fDangling = true;
}

struct SeamCase {
    const char* what;
    void (*build)(T_Mesh* mesh);
    // The seam edges of each shape but the topmost.
    std::vector<std::vector<int>> expected;
};

TEST(MeshSeamIndexTest, SeamEdgesOfHandBuiltMeshes)
{
    const SeamCase cases[] = {
        {"an edge shared with the filled shape above",
         [](T_Mesh* m) {
             AddShapeWithEdges(*m, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
             AddShapeWithEdges(*m, {{2, 0}, {0, 1}});
         },
         {{1}}},
        {"an unfilled shape above hides nothing; the filled one below it still counts",
         [](T_Mesh* m) {
             AddShapeWithEdges(*m, {{0, 0}, {0, 1}});
             AddShapeWithEdges(*m, {{0, 1}});
             AddShapeWithEdges(*m, {{0, 0}}, false);
         },
         {{1}, {}}},
        {"a shared edge on a dangling point is not stroked",
         [](T_Mesh* m) {
             AddShapeWithEdges(*m, {{1, 0}, {1, 1}});
             AddShapeWithEdges(*m, {{1, 1}, {1, 0}});
         },
         {{0}}},
        {"an edge shared only with a lower shape is not stroked",
         [](T_Mesh* m) {
             AddShapeWithEdges(*m, {{2, 0}});
             AddShapeWithEdges(*m, {{2, 0}, {2, 1}});
             AddShapeWithEdges(*m, {{0, 0}});
         },
         {{0}, {}}},
        {"an edge twice in a shape gets two strokes",
         [](T_Mesh* m) {
             AddShapeWithEdges(*m, {{0, 2}, {0, 3}, {0, 2}});
             AddShapeWithEdges(*m, {{0, 2}});
         },
         {{0, 2}}},
        {"edges past the curves or past a curve's points match nothing",
         [](T_Mesh* m) {
             AddShapeWithEdges(*m, {{3, 0}, {-1, 0}, {0, 4}, {0, -1}, {2, 2}});
             AddShapeWithEdges(*m, {{3, 0}, {-1, 0}, {0, 4}, {0, -1}, {2, 2}});
         },
         {{4}}},
    };
    for (const SeamCase& c : cases) {
        T_Mesh mesh;
        ThreeCurves(&mesh);
        c.build(&mesh);
        MeshSeamIndex index;
        index.Build(&mesh);
        std::vector<int> found;
        for (size_t item = 0; item < c.expected.size(); item++) {
            index.SeamEdges(&mesh, (int)item, &found);
            EXPECT_EQ(c.expected[item], found) << c.what << ", shape " << item;
            EXPECT_EQ(SearchedSeamEdges(&mesh, (int)item), found) << c.what << ", shape " << item;
        }
        index.SeamEdges(&mesh, mesh.GetNumShapes() - 1, &found);
        EXPECT_TRUE(found.empty()) << c.what << ": the topmost shape";
    }
}

// Random meshes of few curves and many shapes, so that most edges are
// shared several times, some points dangle, some shapes are unfilled and
// some edges lie outside the curves; then the same mesh after shapes
// changed their fill and a shape was deleted.
TEST(MeshSeamIndexTest, SeamEdgesEqualTheSearchOnRandomMeshes)
{
    std::mt19937 rng(76);
    for (int round = 0; round < 40; round++) {
        T_Mesh mesh;
        const int curves = 1 + (int)(rng() % 5);
        for (int c = 0; c < curves; c++) {
            const float y = (float)c;
            BuildCurve(mesh, {KW_Vector2(0, y), KW_Vector2(1, y), KW_Vector2(2, y), KW_Vector2(3, y + 0.5f)},
                       rng() % 2 == 0);
        }
        for (int p = 0; p < mesh.GetNumPoints(); p++)
            mesh.GetPoint(p)->fDangling = rng() % 6 == 0;
        const int shapes = 1 + (int)(rng() % 12);
        for (int s = 0; s < shapes; s++) {
            T_Shape* shape = new T_Shape(0);
            shape->fHasFill = rng() % 4 != 0;
            const int edges = (int)(rng() % 7);
            for (int e = 0; e < edges; e++)
                shape->AddEdge((int)(rng() % (unsigned)(curves + 1)) - (rng() % 9 == 0 ? 1 : 0),
                               (int)(rng() % 6) - 1);
            mesh.AddShape(shape);
        }
        ExpectIndexMatchesSearch(&mesh, "random mesh");

        MeshSeamIndex index;
        index.Build(&mesh);
        for (int s = 0; s < mesh.GetNumShapes(); s++) {
            if (rng() % 3 == 0)
                mesh.GetShape(s)->fHasFill = !mesh.GetShape(s)->fHasFill;
        }
        mesh.DeleteShape((int)(rng() % (unsigned)mesh.GetNumShapes()));
        EXPECT_FALSE(index.Matches(&mesh)) << "a deleted shape";
        ExpectIndexMatchesSearch(&mesh, "after the changes");
    }
}

} // namespace
