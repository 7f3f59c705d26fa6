/*
 * Implements the group layer's file block, its two child lists, depth sorting and group mask.
 * Children live in fChildren, which owns them in stacking order, and in fDepthList, which
 * FullDepthSort rebuilds from stacking order and DepthSort reorders by depth from the document's
 * viewer. AddLayer, RemoveLayer and InsertLayer each re-sort through FullDepthSort. While a reader
 * holds a ReadingChildren scope, ReadChild appends without sorting and the scope's end sorts once.
 * While rendering, StartGroupMask fills the 8-bit mask at the first child, and MaskChild then lets
 * each rendered child shape the mask or be clipped by it.
 */
#include "lib_tavu/grouplayer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "lib_tavu/block_lines.h"
#include "foundation/kw_iostream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/depthorder.h"
#include "lib_tavu/tavudoc.h"

namespace {

using namespace block_lines;

// Names this reader in its read errors, together with the check numbers below.
const char* const kCodeFile = "lib_tavu/grouplayer";

// Check numbers of the group reader, named in its read errors.
const int kCheckEnd = 50;
const int kCheckExpanded = 62;
const int kCheckGroupMask = 63;
const int kCheckDepthSort = 64;
const int kCheckDistanceSort = 65;
const int kCheckLayerType = 69;

// The groups being read around the child read now (GroupLayer::kMaxNesting).
thread_local int tNesting = 0;

// Adds one nesting level while a child is being read and gives it back on every way out of
// ReadChild, including a failed child read; being thread_local, readers on other threads keep
// their own count.
class NestingScope {
public:
    NestingScope() { tNesting++; }
    ~NestingScope() { tNesting--; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

// Nearest integer of a non-negative value, halves up.
inline int ScaleAlpha(int alpha, int mask)
{
    // alpha * mask / 255, rounded: doubling numerator and denominator and adding 255 rounds to
    // nearest. Alpha 200 and mask 128 give 51455 / 510 = 100, against the exact 100.39.
    return (2 * alpha * mask + 255) / 510;
}

} // namespace

GroupLayer::GroupLayer()
    : fExpanded(false),
      fGroupMask(GROUP_MASK_NONE),
      fDepthSort(false),
      fDistanceSort(false),
      fSortDocument(nullptr)
{}

GroupLayer::~GroupLayer()
{
    DeleteChildren();
}

int GroupLayer::LayerType() const
{
    return LT_GROUP;
}

void GroupLayer::DeleteChildren()
{
    fChildren.DeleteAllItems();
    // fDepthList holds the same pointers without owning them, so it is emptied together with
    // fChildren or it would keep deleted children.
    fDepthList.RemoveAllItems();
}

// ---------------------------------------------------------------------------
// The layer block

void GroupLayer::Write(KW_IoStream* s)
{
    WriteLine(s, "{");
    s->Indent();
    WriteGenericValues(s);
    s->WriteNewline();

    WriteLine(s, "### group layer values");
    WriteGroupValues(s);
    s->WriteNewline();

    WriteChildren(s);
    s->Unindent();
    WriteLine(s, "}");
}

void GroupLayer::WriteGroupValues(KW_IoStream* s)
{
    WriteBoolLine(s, "expanded", fExpanded);
    WriteIntLine(s, "group_mask", fGroupMask);
    WriteBoolLine(s, "depth_sort", fDepthSort);
    WriteBoolLine(s, "distance_sort", fDistanceSort);
}

void GroupLayer::WriteChildren(KW_IoStream* s)
{
    WriteLine(s, "### sub-layers");
    for (int i = 0; i < fChildren.CountItems(); i++) {
        TavuLayer* child = fChildren.GetItem(i);
        // The type number comes before each child's block so that ReadChild can create the right
        // kind before the block is read.
        WriteIntLine(s, "layer_type", child->LayerType());
        child->Write(s);
    }
}

bool GroupLayer::ReadChild(KW_IoStream* s, const char* codeFile, int check)
{
    int32_t type = 0;
    // The limit is tested before the scope below is entered: with 256 child reads already in
    // progress on this thread, the next one is refused.
    if (!s->ReadInt(type) || tNesting >= kMaxNesting) {
        s->SetReadError(codeFile, check);
        return false;
    }
    NestingScope nesting;
    std::unique_ptr<TavuLayer> child(TavuLayer::CreateLayer(type));
    // A child that fails to read is still held by the unique_ptr, which deletes it.
    if (!child->Read(s))
        return false;
    // Outside a ReadingChildren scope the child goes through AddLayer, which sorts at once.
    if (!fReadingChildren)
        return AddLayer(child.release());
    // These are AddLayer's steps, except that the depth list gets the child in stacking position
    // and the sort is left to ~ReadingChildren.
    TavuLayer* added = child.release();
    added->SetDocument(fDocument);
    added->SetParent(this);
    fChildren.AddItem(added);
    fDepthList.AddItem(added);
    fChildrenUnsorted = true;
    added->SetCurFrame(fCurFrame);
    return true;
}

GroupLayer::ReadingChildren::~ReadingChildren()
{
    fGroup->fReadingChildren = false;
    // Runs on every return from Read, successful or not, so whatever children were read end up in
    // a sorted depth list.
    if (fGroup->fChildrenUnsorted) {
        fGroup->fChildrenUnsorted = false;
        fGroup->FullDepthSort(nullptr);
    }
}

int GroupLayer::ReadGroupValue(KW_IoStream* s, const KW_String& token, const GroupChecks& checks)
{
    if (token == "expanded") {
        if (!s->ReadBool(fExpanded)) {
            s->SetReadError(checks.codeFile, checks.expanded);
            return -1;
        }
        return 1;
    }
    if (token == "group_mask") {
        int32_t mask = 0;
        if (!s->ReadInt(mask)) {
            s->SetReadError(checks.codeFile, checks.groupMask);
            return -1;
        }
        // Any integer is taken; values other than the GROUP_MASK_ ones are stored as read.
        fGroupMask = mask;
        return 1;
    }
    if (token == "depth_sort") {
        if (!s->ReadBool(fDepthSort)) {
            s->SetReadError(checks.codeFile, checks.depthSort);
            return -1;
        }
        return 1;
    }
    if (token == "distance_sort") {
        if (!s->ReadBool(fDistanceSort)) {
            s->SetReadError(checks.codeFile, checks.distanceSort);
            return -1;
        }
        return 1;
    }
    if (token == "layer_type")
        return ReadChild(s, checks.codeFile, checks.layerType) ? 1 : -1;
    // 0 lets Read offer the token to ReadGenericValue instead.
    return 0;
}

bool GroupLayer::Read(KW_IoStream* s)
{
    static const GroupChecks kChecks = {kCodeFile,       kCheckExpanded,     kCheckGroupMask,
                                        kCheckDepthSort, kCheckDistanceSort, kCheckLayerType};
    ClearPoses();
    // The old children are deleted before the scope begins, so the scope's final sort covers only
    // the children this read adds.
    DeleteChildren();
    ReadingChildren reading(this);

    KW_String token;
    for (;;) {
        // kBlockEnd ends the read successfully, and the scope then sorts the children.
        const BlockToken next = NextBlockKeyword(s, token, kCodeFile, kCheckEnd);
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd)
            return true;
        int done = ReadGroupValue(s, token, kChecks);
        if (done < 0)
            return false;
        if (done > 0)
            continue;
        // A token that neither the group nor the generic values know stops the read with an
        // unknown-keyword error.
        if (!ReadGenericValue(s, token)) {
            s->SetUnknownKeyword(token.Text());
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Children

void GroupLayer::SetDocument(TavuDoc* doc)
{
    TavuLayer::SetDocument(doc);
    for (int i = 0; i < CountLayers(); i++)
        fChildren.GetItem(i)->SetDocument(doc);
}

void GroupLayer::SetCurFrame(int frame)
{
    TavuLayer::SetCurFrame(frame);
    // The layer script runs after the group's own frame is set and before any child is moved to
    // the frame.
    RunLayerScript();
    for (int i = 0; i < CountLayers(); i++)
        fChildren.GetItem(i)->SetCurFrame(frame);
}

bool GroupLayer::ContainsLayer(TavuLayer* layer)
{
    if (!layer)
        return false;
    for (int i = 0; i < CountLayers(); i++) {
        TavuLayer* child = fChildren.GetItem(i);
        if (child == layer || child->ContainsLayer(layer))
            return true;
    }
    return false;
}

int GroupLayer::CountRenderItems()
{
    return CountLayers();
}

int GroupLayer::AnimDuration()
{
    // Starts from the group's own duration, so a group whose children are all shorter still
    // reports its own.
    int duration = TavuLayer::AnimDuration();
    for (int i = 0; i < CountLayers(); i++) {
        int d = fChildren.GetItem(i)->AnimDuration();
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
    // Rebuilds the whole depth list from stacking order, so the new child is placed by depth
    // rather than just appended.
    FullDepthSort(nullptr);
    child->SetCurFrame(fCurFrame);
    return true;
}

void GroupLayer::RemoveLayer(TavuLayer* child)
{
    // A layer that is not a child is ignored and keeps its parent.
    if (!child || fChildren.IndexOf(child) < 0)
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
    // Before other, or after it; an index outside the list appends.
    int index = LayerID(other) + (after ? 1 : 0);
    // LayerID(nullptr) is -1: with after false that index appends, and with after true it inserts
    // at index 0, the bottom.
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
    return fChildren.GetItem(i);
}

TavuLayer* GroupLayer::LayerByDepth(int i) const
{
    if (i < 0 || i >= fDepthList.CountItems()) {
        KW_GetServices().ConsolePrintError("GroupLayer:LayerByDepth - out of range");
        return nullptr;
    }
    return fDepthList.GetItem(i);
}

TavuLayer* GroupLayer::LayerByName(const char* name) const
{
    if (!name)
        return nullptr;
    KW_String wanted(name);
    for (int i = 0; i < fChildren.CountItems(); i++) {
        TavuLayer* child = fChildren.GetItem(i);
        // Names are compared by value; among duplicate names, the first in stacking order wins.
        if (wanted == child->Name())
            return child;
    }
    return nullptr;
}

TavuLayer* GroupLayer::ChildHolding(TavuLayer* layer) const
{
    if (!layer)
        return nullptr;
    for (int i = 0; i < fChildren.CountItems(); i++) {
        TavuLayer* child = fChildren.GetItem(i);
        if (child == layer || child->ContainsLayer(layer))
            return child;
    }
    return nullptr;
}

int GroupLayer::LayerID(TavuLayer* child) const
{
    return child ? fChildren.IndexOf(child) : -1;
}

// ---------------------------------------------------------------------------
// Depth order

void GroupLayer::SetDepthSort(bool on)
{
    fDepthSort = on;
    FullDepthSort(nullptr);
}

void GroupLayer::FullDepthSort(TavuDoc* doc)
{
    // A document passed in replaces the remembered one, so later calls without one, such as those
    // from AddLayer, sort against the same viewer.
    if (doc)
        fSortDocument = doc;
    else
        doc = fSortDocument;
    // Resetting to stacking order makes the sort start from it, whereas DepthSort alone starts
    // from the previous depth order.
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

    // Viewer used when no document is known: at z 1.7321, looking down -z. A child origin at z 0
    // then has depth 1.7321, and one at z 1 has 0.7321, which is nearer.
    KW_Vector3 eye(0.0f, 0.0f, 1.7321f);
    KW_Vector3 dir(0.0f, 0.0f, -1.0f);
    if (doc)
        doc->DepthViewer(&eye, &dir);

    int n = fDepthList.CountItems();
    std::vector<float> depth(n);
    for (int i = 0; i < n; i++) {
        TavuLayer* child = fDepthList.GetItem(i);
        KW_Matrix m;
        // Depth is that of the child's transformed origin: either its distance from the eye or its
        // distance along the view direction.
        child->GetFullTransform(fCurFrame, m, nullptr);
        KW_Vector2 o = child->Origin();
        KW_Vector3 p(o.x, o.y, 0.0f);
        m.Transform(p);
        p -= eye;
        depth[i] = fDistanceSort ? p.Mag() : p.Dot(dir);
        int type = child->LayerType();
        // Bone layers are group kinds, so the cast holds; nested depth lists are sorted even when
        // this group does not sort its own.
        if (type == LT_GROUP || type == LT_BONE)
            static_cast<GroupLayer*>(child)->DepthSort(doc);
    }

    // Without depth sorting the depth list keeps its current order, though the depths above were
    // still computed.
    if (!fDepthSort)
        return;
    // Farthest first; equal depths keep their order.
    std::vector<TavuLayer*> children(n);
    // A copy is needed because order[i] names a starting position, which the writes below would
    // otherwise overwrite.
    for (int i = 0; i < n; i++)
        children[i] = fDepthList.GetItem(i);
    const std::vector<int> order = InsertionDepthOrder(depth);
    for (int i = 0; i < n; i++)
        fDepthList.SetItem(i, children[order[i]]);
}

// ---------------------------------------------------------------------------
// Group masking

bool GroupLayer::StartGroupMask(int width, int height)
{
    if (fGroupMask == GROUP_MASK_NONE)
        return false;
    // Allocate answers 0 on success; on failure no mask is started.
    if (fMaskImage.Allocate(width, height, 8) != 0)
        return false;
    uint8_t value = fGroupMask == GROUP_MASK_SHOW_ALL ? 255 : 0;
    // Filled row by row through RowAddress, one byte per pixel and width bytes per row.
    for (int y = 0; y < height; y++)
        std::memset(fMaskImage.RowAddress(y), value, static_cast<size_t>(width));
    return true;
}

bool GroupLayer::MaskChild(int maskingMode, KW_BitmapInfo* work)
{
    // Only the two invisible mask modes keep a child out of compositing.
    bool composited = maskingMode != MM_ADD_MASK_INVIS && maskingMode != MM_SUB_MASK_INVIS;
    // Without a mask image or a 32-bit work image, neither image changes.
    if (fGroupMask == GROUP_MASK_NONE || !fMaskImage.IsValid() || !work || !work->bits || work->depth != 32)
        return composited;

    // Modes outside this range, and the unmasked mode, leave both images alone.
    if (maskingMode < MM_MASKED || maskingMode > MM_CLEAR_ADD_MASK || maskingMode == MM_NOTMASKED)
        return composited;

    int mw = fMaskImage.Width();
    int mh = fMaskImage.Height();
    // Clearing first makes the mask equal to this child's alpha wherever the two overlap.
    if (maskingMode == MM_CLEAR_ADD_MASK) {
        for (int y = 0; y < mh; y++)
            std::memset(fMaskImage.RowAddress(y), 0, static_cast<size_t>(mw));
    }

    // The mask covers the middle of a work image of another size; only the
    // part where both overlap takes part.
    int ox = (work->width - mw) / 2;
    int oy = (work->height - mh) / 2;
    // A 100 by 100 work image and an 80 by 60 mask give ox 10 and oy 20, so x runs 0..80 and y
    // 0..60. A work image 60 wide gives ox -10, so mask x runs 10..70, which is work x 0..60.
    int y0 = oy < 0 ? -oy : 0;
    int x0 = ox < 0 ? -ox : 0;
    int y1 = mh < work->height - oy ? mh : work->height - oy;
    int x1 = mw < work->width - ox ? mw : work->width - ox;

    for (int y = y0; y < y1; y++) {
        uint8_t* mask = fMaskImage.RowAddress(y);
        uint8_t* row = work->bits + static_cast<intptr_t>(y + oy) * work->bytesPerRow;
        for (int x = x0; x < x1; x++) {
            // Only the alpha byte, the fourth of each 32-bit pixel, is read or changed.
            uint8_t& alpha = row[4 * (x + ox) + 3];
            uint8_t& m = mask[x];
            switch (maskingMode) {
            case MM_MASKED:
                // A full mask leaves alpha unchanged.
                if (m < 255)
                    alpha = static_cast<uint8_t>(ScaleAlpha(alpha, m));
                break;
            case MM_ADD_MASK:
            case MM_ADD_MASK_INVIS:
            case MM_CLEAR_ADD_MASK: {
                // Saturates: a mask of 200 plus an alpha of 100 stays at 255.
                int v = m + alpha;
                m = static_cast<uint8_t>(v > 255 ? 255 : v);
                break;
            }
            case MM_SUB_MASK:
            case MM_SUB_MASK_INVIS: {
                // A mask of 50 minus an alpha of 100 stops at 0.
                int v = m - alpha;
                m = static_cast<uint8_t>(v < 0 ? 0 : v);
                break;
            }
            default:
                break;
            }
        }
    }
    return composited;
}
