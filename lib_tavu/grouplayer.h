// GroupLayer: the layer that owns child layers (layer type 3), and the base
// of the bone, switch and particle layers, which keep its child handling.
//
// It passes the document and the frame on to its children, keeps them in
// stacking order (index 0 at the bottom) and in depth order (drawing order,
// index 0 the farthest), can sort them by their distance from the camera
// like the document sorts its top-level layers, stores its own layer block
// with the children's blocks inside it, and can mask its children as a
// group: the group mask starts full or empty, children whose masking mode
// adds to or subtracts from it shape it, and masked children are clipped by
// it.
#ifndef TAVU_LIB_TAVU_GROUPLAYER_H
#define TAVU_LIB_TAVU_GROUPLAYER_H

#include "foundation/kw_typedlist.h"
#include "foundation/kw_bitmap.h"
#include "lib_tavu/tavulayer.h"

// Group masks (GetGroupMask / SetGroupMask).
enum {
    GROUP_MASK_NONE = 0,
    GROUP_MASK_SHOW_ALL = 1, // the mask starts full
    GROUP_MASK_HIDE_ALL = 2  // the mask starts empty
};

class GroupLayer : public TavuLayer {
public:
    // Groups inside groups are read recursively; a file nesting them deeper
    // than this (a layer inside more groups) is refused instead of
    // exhausting the stack.
    static constexpr int kMaxNesting = 256;

    // Empty lists and mask image, no sort document, collapsed, no group
    // mask, no sorting.
    GroupLayer();
    // Deletes every child, the last one first.
    ~GroupLayer() override;

    int LayerType() const override;
    // The layer block: the generic values, the group settings and one block
    // per child. Read deletes the children it had first; on failure the
    // children read so far stay.
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    void SetDocument(TavuDoc* doc) override;
    // The group's own channels, its layer script, then every child in
    // stacking order. Depth sorting is left to the document.
    void SetCurFrame(int frame) override;
    bool ContainsLayer(TavuLayer* layer) override;
    // One render item per child.
    int CountRenderItems() override;
    // Editing-view drawing and SWF output (grouplayer_draw.cpp): sets up the
    // group mask plane and the group's matrix, then has the children draw
    // themselves with the draw mode passed in and out.
    void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
              RenderSettings* settings) override;
    // ---- render step (grouplayer_render.cpp; added by the renderer) -------
    // Renders child number item of the depth list into dest: off-screen
    // into an image of its own when the child needs one or the group masks
    // its children, masked by the group mask, composited by the child's
    // blend mode. work is the caller's scratch bitmap.
    void RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* work, int item,
                    RenderSettings* settings) override;
    // ---- end of the render step addition --------------------------------------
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
    // The first child, in stacking order, that is the layer or contains it;
    // null when none (or for null).
    TavuLayer* ChildHolding(TavuLayer* layer) const;
    // Stacking index; -1 when absent.
    int LayerID(TavuLayer* child) const;

    bool IsExpanded() const { return fExpanded; }
    void Expand(bool expanded) { fExpanded = expanded; }
    int GetGroupMask() const { return fGroupMask; }
    void SetGroupMask(int mask) { fGroupMask = mask; }
    bool DoesDepthSort() const { return fDepthSort; }
    // Stores the flag, then FullDepthSort.
    void SetDepthSort(bool on);
    bool DoesDistanceSort() const { return fDistanceSort; }
    // Stores the flag only.
    void SetDistanceSort(bool on) { fDistanceSort = on; }

    // Depth list := stacking order, then DepthSort. A given document is
    // remembered; null uses the remembered one.
    void FullDepthSort(TavuDoc* doc = nullptr);
    // Computes every child's depth from the viewer, sorts group and bone
    // children's own children, and re-orders the depth list (farthest
    // first) when depth sorting is on.
    void DepthSort(TavuDoc* doc);

    // ---- group masking while rendering ---------------------------------------
    // At the first child of a render: with a group mask, (re)allocates the
    // mask image at the size of the render destination, 8 bits per pixel,
    // filled with 255 (show all) or 0 (hide all). False without a group mask
    // or when the image cannot be had (the children then go unmasked).
    bool StartGroupMask(int width, int height);
    // Applies a rendered child (its un-premultiplied 32-bit work image) to
    // the group mask by the child's masking mode: masked children lose alpha
    // where the mask is below 255, mask-adding and mask-subtracting children
    // shape the mask. The mask is matched to the middle of the work image
    // when the sizes differ. Answers whether the child is to be composited
    // (false for the invisible mask modes). Without a mask image only that
    // answer is given.
    bool MaskChild(int maskingMode, KW_BitmapInfo* work);
    // The mask of the render in progress; no pixels when none.
    KW_BaseImage* MaskImage() { return &fMaskImage; }

protected:
    // Deletes every child, the last one first, and empties the depth list.
    void DeleteChildren();
    // Reads the type number after a "layer_type" keyword, creates that kind,
    // lets it read its block and adds it. A missing number, or nesting
    // deeper than a document can sensibly hold, sets the read error with the
    // code file and check number given; a child that fails to read is
    // deleted (its reader has set the error). Inside a ReadingChildren scope
    // the child is added as AddLayer adds it, but the depth list is sorted
    // only when the scope ends.
    bool ReadChild(KW_IoStream* stream, const char* codeFile, int check);
    // Held by a group kind's reader for its whole block: the children it
    // reads are appended to both lists unsorted, and on every way out the
    // depth list is sorted once, as the last AddLayer would have left it
    // (re-sorting on every child made reading n children cost n squared).
    class ReadingChildren {
    public:
        explicit ReadingChildren(GroupLayer* group) : fGroup(group) { group->fReadingChildren = true; }
        ~ReadingChildren();
        ReadingChildren(const ReadingChildren&) = delete;
        ReadingChildren& operator=(const ReadingChildren&) = delete;

    private:
        GroupLayer* fGroup;
    };
    // "layer_type" and the block of every child, bottom first.
    void WriteChildren(KW_IoStream* stream);
    // The check numbers a group kind's reader names in its read errors.
    struct GroupChecks {
        const char* codeFile;
        int expanded;
        int groupMask;
        int depthSort;
        int distanceSort;
        int layerType;
    };
    // Reads the value of a group keyword ("expanded", "group_mask",
    // "depth_sort", "distance_sort", "layer_type" with its child): 1 when
    // read, 0 when the token is no group keyword, -1 on failure (the stream's
    // error is set).
    int ReadGroupValue(KW_IoStream* stream, const KW_String& token, const GroupChecks& checks);
    // "expanded", "group_mask", "depth_sort" and "distance_sort" lines.
    void WriteGroupValues(KW_IoStream* stream);

    // One child in a drawing pass other than the overlay pass, as the group
    // draws each of its children (grouplayer_draw.cpp): the draw mode turns
    // to 1 at the current layer (unless it is a group kind, or the mode is
    // 4, 8 or 9) and to 3 after it; the visible, render-only and edit-only
    // rules and the visibility channel decide whether it draws.
    // The origin cross in the inactive colour, smoothed, when the layer's
    // construction curves are drawn (the overlay pass of a current group).
    void DrawOriginCross(XGraphics* graphics);
    // The overlay pass while another layer is current: each child that is
    // the current layer or a group kind draws itself.
    void DrawChildOverlays(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                           RenderSettings* settings);
    void DrawChildInPass(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                         RenderSettings* settings, TavuLayer* child);
    // Hooks of Draw for the bone kinds. PrepareDraw runs after the layer
    // script, before the layer matrix is pushed; DrawOwnOverlay is the
    // overlay pass while the group itself is current (the origin cross);
    // DrawCurrentChildOverlay follows a child that is the current layer
    // after it drew its overlay pass.
    virtual void PrepareDraw(TavuDoc* /*doc*/) {}
    virtual void DrawOwnOverlay(TavuDoc* /*doc*/, XGraphics* graphics) { DrawOriginCross(graphics); }
    virtual void DrawCurrentChildOverlay(TavuDoc* /*doc*/, XGraphics* /*graphics*/, TavuLayer* /*child*/) {}
    // Renders one child into dest as the group renders its children
    // (grouplayer_render.cpp): its render begin into childImage, place
    // applied on a pushed graphics matrix (and on the second graphics
    // object, which is set aside while the child renders off-screen or
    // masked), its items, its render end or un-premultiplying, the group
    // mask when masked, and compositing by its blend mode. With masked a
    // child that draws straight gets a cleared work image of dest's size.
    // The caller has made the visibility tests.
    void RenderChild(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* work,
                     TavuLayer* child, const KW_Matrix& place, bool masked, KW_BaseImage* childImage,
                     RenderSettings* settings);

    KW_OwnedList<TavuLayer> fChildren; // stacking order
    bool fExpanded;
    int fGroupMask;
    bool fDepthSort;
    bool fDistanceSort;
    KW_TypedList<TavuLayer> fDepthList; // drawing order
    TavuDoc* fSortDocument;             // not owned
    KW_BaseImage fMaskImage;
    bool fReadingChildren = false;  // inside a ReadingChildren scope
    bool fChildrenUnsorted = false; // children appended there since
};

#endif
