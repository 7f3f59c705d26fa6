// GroupLayer: the layer that owns child layers (layer type 3), and the base
// of the bone, switch and particle layers.
//
// This holds the child handling that the layer base and the document rely
// on: the children in stacking order and in depth order, passing the
// document and the frame on to them, containment, duration, and sorting
// the children by distance from the camera. The group's own model (layer
// block, masking, drawing and rendering of its children) comes with the
// group layer work.
#ifndef TAVU_LIB_TAVU_GROUPLAYER_H
#define TAVU_LIB_TAVU_GROUPLAYER_H

#include "foundation/kw_arraylist.h"
#include "lib_tavu/tavulayer.h"

class GroupLayer : public TavuLayer {
public:
    GroupLayer();
    // Deletes every child, the last one first.
    ~GroupLayer() override;

    int LayerType() const override;
    void SetDocument(TavuDoc* doc) override;
    // The group's own channels, its layer script, then every child.
    void SetCurFrame(int frame) override;
    bool ContainsLayer(TavuLayer* layer) override;
    // The largest of the group's own duration and every child's.
    int AnimDuration() override;

    // Takes ownership, appends on top and sets the child to the group's frame.
    virtual bool AddLayer(TavuLayer* child);
    // Takes the child out (not deleted).
    virtual void RemoveLayer(TavuLayer* child);
    // Inserts at other's index, plus 1 with after; appends when that index
    // is outside the list. The child is not set to the group's frame.
    virtual void InsertLayer(TavuLayer* child, TavuLayer* other, bool after);

    int CountLayers() const { return fChildren.CountItems(); }
    // Child i in stacking order; out of range a console line and null.
    TavuLayer* Layer(int i) const;
    // Child i in depth order; out of range a console line and null.
    TavuLayer* LayerByDepth(int i) const;
    // The first child of that name (not recursive); null when none.
    TavuLayer* LayerByName(const char* name) const;
    // Stacking index; -1 when absent.
    int LayerID(TavuLayer* child) const;

    bool DoesDepthSort() const { return fDepthSort; }
    void SetDepthSort(bool on);
    bool DoesDistanceSort() const { return fDistanceSort; }
    void SetDistanceSort(bool on) { fDistanceSort = on; }

    // Depth list := stacking order, then DepthSort. A given document is
    // remembered; null uses the remembered one.
    void FullDepthSort(TavuDoc* doc = nullptr);
    // Computes every child's depth from the camera, sorts group and bone
    // children's own children, and re-orders the depth list (farthest
    // first) when depth sorting is on.
    void DepthSort(TavuDoc* doc);

protected:
    KW_ArrayList fChildren;   // owned, stacking order
    bool fDepthSort;
    bool fDistanceSort;
    KW_ArrayList fDepthList;  // not owned, drawing order
    TavuDoc* fSortDocument;   // not owned
};

#endif
