// Shared helpers of the vector mesh tests: console capture, a builder for
// curves from positions, and a consistency checker that confirms that every
// id a point, curve, shape or group stores names an existing object and that
// the curves' point entries and the points' curve references agree one to
// one.
#ifndef TAVU_TESTS_LIB_TAVU_T_MESH_TEST_SUPPORT_H
#define TAVU_TESTS_LIB_TAVU_T_MESH_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kw_services.h"
#include "lib_tavu/t_mesh.h"
#include "tests/lib_tavu/anim_test_support.h"

namespace vector_mesh_test {

// Installs capturing services for each test and restores the old ones.
class MeshTest : public ::testing::Test {
protected:
    void SetUp() override { fOld = KW_SetServices(&services); }
    void TearDown() override { KW_SetServices(fOld); }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        out.swap(services.lines);
        return out;
    }

    ::CaptureServices services;

private:
    KW_Services* fOld = nullptr;
};

// Appends an open curve through the positions (at least two) at frame 0 with
// the drawing operations; closed makes it a loop. Returns its curve id.
inline int BuildCurve(T_Mesh& mesh, std::initializer_list<KW_Vector2> positions, bool closed = false)
{
    std::vector<KW_Vector2> p(positions);
    mesh.AddLonePoint(p[0], 0);
    for (size_t i = 1; i < p.size(); i++)
        mesh.AppendPoint(p[i], 0);
    int id = mesh.GetNumCurves() - 1;
    mesh.GetCurve(id)->fClosed = closed;
    return id;
}

// The point ids of a curve in order.
inline std::vector<int> CurvePoints(T_Curve* c)
{
    std::vector<int> ids;
    for (int i = 0; i < c->GetNumPoints(); i++)
        ids.push_back(c->PointID(i));
    return ids;
}

// The edges of a shape as (curve, segment) pairs.
inline std::vector<std::pair<int, int>> ShapeEdges(T_Shape* s)
{
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < s->GetNumEdges(); i++) {
        int c = -1, seg = -1;
        s->GetEdge(i, c, seg);
        edges.push_back({c, seg});
    }
    return edges;
}

// A shape over the given edges, added to the mesh; returns it.
inline T_Shape* AddShapeWithEdges(T_Mesh& mesh, std::initializer_list<std::pair<int, int>> edges,
                                  bool fill = true)
{
    T_Shape* s = new T_Shape(0);
    s->fHasFill = fill;
    s->fHasOutline = !fill;
    for (const auto& e : edges)
        s->AddEdge(e.first, e.second);
    mesh.AddShape(s);
    return s;
}

// Empty when the mesh is consistent; otherwise one line per problem. With
// cleaned, also what the clean-up removes must be absent.
inline std::string CheckMesh(T_Mesh& mesh, bool cleaned = false)
{
    std::ostringstream out;
    const int np = mesh.GetNumPoints();
    const int nc = mesh.GetNumCurves();
    long refs = 0;
    long entries = 0;

    if (np > mesh.PointCapacity() || nc > mesh.CurveCapacity() ||
        mesh.GetNumShapes() > mesh.ShapeCapacity() || mesh.GetNumGroups() > mesh.GroupCapacity())
        out << "a count exceeds its capacity\n";

    for (int i = 0; i < np; i++) {
        T_Point* p = mesh.GetPoint(i);
        if (!p) {
            out << "point " << i << " missing\n";
            continue;
        }
        if (p->fMesh != &mesh)
            out << "point " << i << " has the wrong mesh\n";
        if (cleaned && p->GetNumCurves() == 0)
            out << "point " << i << " lies on no curve\n";
        for (int r = 0; r < p->GetNumCurves(); r++) {
            refs++;
            int c = p->CurveRefID(r);
            int pos = p->CurveRefPos(r);
            if (c < 0 || c >= nc) {
                out << "point " << i << " refers to curve " << c << "\n";
                continue;
            }
            T_Curve* curve = mesh.GetCurve(c);
            if (curve->PointID(pos) != i)
                out << "point " << i << " says it is at " << c << ":" << pos << " but the curve holds "
                    << curve->PointID(pos) << "\n";
            for (int q = 0; q < r; q++) {
                if (p->CurveRefID(q) == c && p->CurveRefPos(q) == pos)
                    out << "point " << i << " holds the reference " << c << ":" << pos << " twice\n";
            }
        }
    }

    for (int c = 0; c < nc; c++) {
        T_Curve* curve = mesh.GetCurve(c);
        if (!curve) {
            out << "curve " << c << " missing\n";
            continue;
        }
        if (curve->fMesh != &mesh)
            out << "curve " << c << " has the wrong mesh\n";
        if (curve->GetNumPoints() > curve->Capacity())
            out << "curve " << c << " holds more points than slots\n";
        for (int k = 0; k < curve->Capacity(); k++) {
            if (!curve->CurvatureChannel(k))
                out << "curve " << c << " slot " << k << " has no curvature channel\n";
        }
        if (cleaned && curve->GetNumPoints() < 2)
            out << "curve " << c << " has " << curve->GetNumPoints() << " points\n";
        for (int k = 0; k < curve->GetNumPoints(); k++) {
            entries++;
            int id = curve->PointID(k);
            if (id < 0 || id >= np) {
                out << "curve " << c << " position " << k << " names point " << id << "\n";
                continue;
            }
            T_Point* p = mesh.GetPoint(id);
            bool found = false;
            for (int r = 0; r < p->GetNumCurves() && !found; r++)
                found = p->CurveRefID(r) == c && p->CurveRefPos(r) == k;
            if (!found)
                out << "curve " << c << " position " << k << " holds point " << id
                    << " which has no reference back\n";
        }
    }
    if (refs != entries)
        out << refs << " curve references but " << entries << " curve entries\n";

    for (int s = 0; s < mesh.GetNumShapes(); s++) {
        T_Shape* shape = mesh.GetShape(s);
        if (shape->fMesh != &mesh)
            out << "shape " << s << " has the wrong mesh\n";
        if (cleaned && (shape->GetNumEdges() == 0 || (shape->fHasFill && shape->GetNumEdges() < 2)))
            out << "shape " << s << " has too few edges\n";
        for (int e = 0; e < shape->GetNumEdges(); e++) {
            int c = -1, seg = -1;
            shape->GetEdge(e, c, seg);
            if (c < 0 || c >= nc) {
                out << "shape " << s << " edge " << e << " names curve " << c << "\n";
                continue;
            }
            if (seg < 0 || seg >= mesh.GetCurve(c)->GetNumPoints())
                out << "shape " << s << " edge " << e << " names segment " << c << ":" << seg << "\n";
        }
    }

    for (int g = 0; g < mesh.GetNumGroups(); g++) {
        T_PointGroup* group = mesh.GetGroup(g);
        if (group->fMesh != &mesh)
            out << "group " << g << " has the wrong mesh\n";
        if (cleaned && group->GetNumPoints() == 0)
            out << "group " << g << " is empty\n";
        for (int k = 0; k < group->GetNumPoints(); k++) {
            int id = group->PointID(k);
            if (id < 0 || id >= np)
                out << "group " << g << " names point " << id << "\n";
        }
    }
    return out.str();
}

} // namespace vector_mesh_test

#endif
