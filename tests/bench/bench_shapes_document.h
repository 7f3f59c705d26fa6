// The benchmarks' fixed vector document: layers of curved closed shapes,
// every one filled and outlined, at places drawn from a seeded generator
// (the same shapes on every run), each layer moving by its translation over
// the frames, the third layer at 80 percent opacity; and a document of one
// vector layer of many 20-point stars.
#ifndef TAVU_TESTS_BENCH_BENCH_SHAPES_DOCUMENT_H
#define TAVU_TESTS_BENCH_BENCH_SHAPES_DOCUMENT_H

#include <cmath>
#include <random>

#include "foundation/kw_color.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"

// Adds a closed curve through the points (radius r(p) at angle p/points
// of a turn around the centre) and a filled, outlined shape on it, its fill
// drawn from the generator after the points, as the documents below do.
template <class Radius>
void AddFilledPolygon(T_Mesh* mesh, float cx, float cy, int points, Radius r, float lineWidth,
                      std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int p = 0; p < points; p++) {
        const float a = 6.2831853f * (float)p / (float)points;
        const float radius = r(p);
        const KW_Vector2 pos(cx + radius * std::cos(a), cy + radius * std::sin(a));
        if (p == 0)
            mesh->AddLonePoint(pos, 0);
        else
            mesh->AppendPoint(pos, 0);
    }
    const int curve = mesh->GetNumCurves() - 1;
    mesh->GetCurve(curve)->fClosed = true;
    T_Shape* shape = new T_Shape(0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    for (int e = 0; e < points; e++)
        shape->AddEdge(curve, e);
    const rgb_color fill =
        MakeColor((int)(unit(rng) * 255), (int)(unit(rng) * 255), (int)(unit(rng) * 255), 255);
    shape->fMyStyle.fFillCol.SetValue(0, fill);
    shape->fMyStyle.fLineCol.SetValue(0, MakeColor(20, 20, 20, 255));
    shape->fMyStyle.fLineWidth = lineWidth;
    mesh->AddShape(shape);
}

// A new document of width x height pixels (the caller owns it) at frame 0.
inline TavuDoc* BuildShapesDocument(int width, int height, int layers, int shapesPerLayer, int frames)
{
    TavuDoc* doc = new TavuDoc();
    doc->SetShape(width, height);
    doc->SetBackColor(MakeColor(230, 235, 240, 255));
    std::mt19937 rng(20240612);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float aspect = (float)width / (float)height;
    for (int l = 0; l < layers; l++) {
        MeshLayer* layer = new MeshLayer();
        T_Mesh* mesh = layer->Mesh();
        for (int s = 0; s < shapesPerLayer; s++) {
            const float cx = (unit(rng) * 2.0f - 1.0f) * aspect * 0.9f;
            const float cy = (unit(rng) * 2.0f - 1.0f) * 0.9f;
            const float radius = 0.04f + 0.12f * unit(rng);
            const int points = 5 + (int)(unit(rng) * 4.0f);
            AddFilledPolygon(
                mesh, cx, cy, points, [&](int) { return radius * (0.7f + 0.3f * unit(rng)); }, 0.004f, rng);
        }
        layer->fTranslation.SetValue(0, KW_Vector3(0, 0, 0));
        layer->fTranslation.SetValue(frames, KW_Vector3(0.1f * (float)(l + 1), 0.05f, 0));
        if (l == 2)
            layer->fAlpha.SetValue(0, 0.8f);
        doc->AddLayer(layer);
    }
    doc->SetCurrentFrame(0);
    return doc;
}

// A new document of width x height pixels (the caller owns it) at frame 0
// with one vector layer of `stars` filled and outlined stars of 20 points
// each (one closed curve and one shape per star), at places drawn from a
// seeded generator, the layer moving by its translation over the frames.
inline TavuDoc* BuildStarsDocument(int width, int height, int stars, int frames)
{
    const int kStarPoints = 20;
    TavuDoc* doc = new TavuDoc();
    doc->SetShape(width, height);
    doc->SetBackColor(MakeColor(230, 235, 240, 255));
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float aspect = (float)width / (float)height;
    MeshLayer* layer = new MeshLayer();
    T_Mesh* mesh = layer->Mesh();
    for (int s = 0; s < stars; s++) {
        const float cx = (unit(rng) * 2.0f - 1.0f) * aspect * 0.95f;
        const float cy = (unit(rng) * 2.0f - 1.0f) * 0.95f;
        const float radius = 0.01f + 0.03f * unit(rng);
        AddFilledPolygon(
            mesh, cx, cy, kStarPoints, [&](int p) { return p % 2 == 0 ? radius : radius * 0.5f; }, 0.002f,
            rng);
    }
    layer->fTranslation.SetValue(0, KW_Vector3(0, 0, 0));
    layer->fTranslation.SetValue(frames, KW_Vector3(0.1f, 0.05f, 0));
    doc->AddLayer(layer);
    doc->SetCurrentFrame(0);
    return doc;
}

#endif
