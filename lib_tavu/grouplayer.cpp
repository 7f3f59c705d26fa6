#include "lib_tavu/grouplayer.h"

#include <vector>

#include "foundation/kw_services.h"
#include "lib_tavu/tavudoc.h"

namespace {

const float kDepthTolerance = 0.000001f;

} // namespace

GroupLayer::GroupLayer()
    : fDepthSort(false),
      fDistanceSort(false),
      fSortDocument(nullptr)
{
}

GroupLayer::~GroupLayer()
{
    for (int i = fChildren.CountItems() - 1; i >= 0; i--)
        delete static_cast<TavuLayer*>(fChildren.RemoveItem(i));
    fDepthList.RemoveAllItems();
}

int GroupLayer::LayerType() const
{
    return LT_GROUP;
}

void GroupLayer::SetDocument(TavuDoc* doc)
{
    TavuLayer::SetDocument(doc);
    for (int i = 0; i < CountLayers(); i++)
        static_cast<TavuLayer*>(fChildren.GetItem(i))->SetDocument(doc);
}

void GroupLayer::SetCurFrame(int frame)
{
    TavuLayer::SetCurFrame(frame);
    RunLayerScript();
    for (int i = 0; i < CountLayers(); i++)
        static_cast<TavuLayer*>(fChildren.GetItem(i))->SetCurFrame(frame);
}

bool GroupLayer::ContainsLayer(TavuLayer* layer)
{
    if (!layer)
        return false;
    for (int i = 0; i < CountLayers(); i++) {
        TavuLayer* child = static_cast<TavuLayer*>(fChildren.GetItem(i));
        if (child == layer || child->ContainsLayer(layer))
            return true;
    }
    return false;
}

int GroupLayer::AnimDuration()
{
    int duration = TavuLayer::AnimDuration();
    for (int i = 0; i < CountLayers(); i++) {
        int d = static_cast<TavuLayer*>(fChildren.GetItem(i))->AnimDuration();
        if (d > duration)
            duration = d;
    }
    return duration;
}

bool GroupLayer::AddLayer(TavuLayer* child)
{
    if (!child)
        return false;
    child->SetDocument(fDocument);
    child->SetParent(this);
    fChildren.AddItem(child);
    FullDepthSort(nullptr);
    child->SetCurFrame(fCurFrame);
    return true;
}

void GroupLayer::RemoveLayer(TavuLayer* child)
{
    if (fChildren.IndexOf(child) < 0)
        return;
    fChildren.RemoveValue(child);
    child->SetParent(nullptr);
    FullDepthSort(nullptr);
}

void GroupLayer::InsertLayer(TavuLayer* child, TavuLayer* other, bool after)
{
    if (!child)
        return;
    child->SetDocument(fDocument);
    int index = LayerID(other) + (after ? 1 : 0);
    fChildren.InsertItem(child, index);
    child->SetParent(this);
    FullDepthSort(nullptr);
}

TavuLayer* GroupLayer::Layer(int i) const
{
    if (i < 0 || i >= fChildren.CountItems()) {
        KW_GetServices().ConsolePrintError("GroupLayer:Layer - out of range");
        return nullptr;
    }
    return static_cast<TavuLayer*>(fChildren.GetItem(i));
}

TavuLayer* GroupLayer::LayerByDepth(int i) const
{
    if (i < 0 || i >= fDepthList.CountItems()) {
        KW_GetServices().ConsolePrintError("GroupLayer:LayerByDepth - out of range");
        return nullptr;
    }
    return static_cast<TavuLayer*>(fDepthList.GetItem(i));
}

TavuLayer* GroupLayer::LayerByName(const char* name) const
{
    KW_String wanted(name);
    for (int i = 0; i < fChildren.CountItems(); i++) {
        TavuLayer* child = static_cast<TavuLayer*>(fChildren.GetItem(i));
        if (wanted == child->Name())
            return child;
    }
    return nullptr;
}

int GroupLayer::LayerID(TavuLayer* child) const
{
    return child ? fChildren.IndexOf(child) : -1;
}

void GroupLayer::SetDepthSort(bool on)
{
    fDepthSort = on;
    FullDepthSort(nullptr);
}

void GroupLayer::FullDepthSort(TavuDoc* doc)
{
    if (doc)
        fSortDocument = doc;
    else
        doc = fSortDocument;
    fDepthList.RemoveAllItems();
    for (int i = 0; i < fChildren.CountItems(); i++)
        fDepthList.AddItem(fChildren.GetItem(i));
    DepthSort(doc);
}

void GroupLayer::DepthSort(TavuDoc* doc)
{
    if (doc)
        fSortDocument = doc;
    else
        doc = fSortDocument;

    KW_Vector3 eye(0.0f, 0.0f, 1.7321f);
    KW_Vector3 dir(0.0f, 0.0f, -1.0f);
    if (doc)
        doc->DepthViewer(&eye, &dir);

    int n = fDepthList.CountItems();
    std::vector<float> depth(n);
    for (int i = 0; i < n; i++) {
        TavuLayer* child = static_cast<TavuLayer*>(fDepthList.GetItem(i));
        KW_Matrix m;
        child->GetFullTransform(fCurFrame, m, nullptr);
        KW_Vector2 o = child->Origin();
        KW_Vector3 p(o.x, o.y, 0.0f);
        m.Transform(p);
        p -= eye;
        depth[i] = fDistanceSort ? p.Mag() : p.Dot(dir);
        int type = child->LayerType();
        if (type == LT_GROUP || type == LT_BONE)
            static_cast<GroupLayer*>(child)->DepthSort(doc);
    }

    if (!fDepthSort)
        return;
    for (int i = 1; i < n; i++) {
        for (int j = i; j > 0 && depth[j] > depth[j - 1] + kDepthTolerance; j--) {
            void* a = fDepthList.GetItem(j - 1);
            fDepthList.SetItem(j - 1, fDepthList.GetItem(j));
            fDepthList.SetItem(j, a);
            float d = depth[j - 1];
            depth[j - 1] = depth[j];
            depth[j] = d;
        }
    }
}
