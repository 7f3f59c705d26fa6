/*
 * Base of every animated channel. It keeps key frames in ascending order with one interpolation
 * record per key, plus a list of named action channels that it owns. Queries and edits go through
 * Edited(), which follows the fActiveAction chain to its deepest link, so while an action is
 * active every key operation acts on that action. Typed subclasses supply values and override
 * AddKey, Reset, Read and Write. This part holds frame bookkeeping, cycle arithmetic and action
 * management. Copying duplicates the keys and, by type, every action.
 */
#include "lib_tavu/animchannel.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/kw_services.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"

namespace {

// A new channel has room for two keys before it must grow.
const int kInitialCapacity = 2;

void PrintOutOfRange(const char* operation)
{
    KW_String text("AnimChannel:");
    text.Append(operation);
    text.Append(" - out of range");
    KW_GetServices().ConsolePrintError(text.Text());
}

// Saturates 64-bit frame sums so that results near the int limits do not wrap.
int ClampToInt(int64_t x)
{
    if (x > INT_MAX)
        return INT_MAX;
    if (x < INT_MIN)
        return INT_MIN;
    return static_cast<int>(x);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

AnimChannel::AnimChannel()
    : fCurFrame(0),
      fNumKeys(0),
      fKeyCapacity(kInitialCapacity),
      fKeyFrames(new int[kInitialCapacity]()),
      fInterps(new KeyInterp[kInitialCapacity]()),
      fActiveAction(nullptr)
{}

// Starts with null arrays so that CopyKeysAndActions allocates fresh ones.
AnimChannel::AnimChannel(const AnimChannel& other)
    : fCurFrame(0),
      fNumKeys(0),
      fKeyCapacity(0),
      fKeyFrames(nullptr),
      fInterps(nullptr),
      fActiveAction(nullptr)
{
    CopyKeysAndActions(other);
}

AnimChannel& AnimChannel::operator=(const AnimChannel& other)
{
    if (this != &other) {
        // The self-assignment guard matters: freeing first would destroy the source.
        FreeKeysAndActions();
        CopyKeysAndActions(other);
    }
    return *this;
}

AnimChannel::~AnimChannel()
{
    FreeKeysAndActions();
}

void AnimChannel::CopyKeysAndActions(const AnimChannel& other)
{
    fCurFrame = other.fCurFrame;
    fName = other.fName;
    fNumKeys = other.fNumKeys;
    fKeyCapacity = other.fKeyCapacity;
    // Both arrays match the source's capacity and are zero-filled; only the first fNumKeys entries
    // are copied.
    fKeyFrames = new int[fKeyCapacity]();
    fInterps = new KeyInterp[fKeyCapacity]();
    for (int i = 0; i < fNumKeys; i++) {
        fKeyFrames[i] = other.fKeyFrames[i];
        fInterps[i] = other.fInterps[i];
    }
    fActiveAction = nullptr;
    for (int i = 0; i < other.fActions.CountItems(); i++) {
        const AnimChannel* src = other.fActions.GetItem(i);
        // Actions of an unknown type give null and are skipped.
        AnimChannel* copy = Duplicate(src);
        if (!copy)
            continue;
        fActions.AddItem(copy);
        // The copy's active action is the duplicate of the source's active action.
        if (src == other.fActiveAction)
            fActiveAction = copy;
    }
}

void AnimChannel::FreeKeysAndActions()
{
    delete[] fKeyFrames;
    delete[] fInterps;
    fKeyFrames = nullptr;
    fInterps = nullptr;
    fNumKeys = 0;
    // A capacity of 0 makes the next GrowKeysOwn start again at kInitialCapacity.
    fKeyCapacity = 0;
    DropActions();
}

void AnimChannel::DropActions()
{
    fActiveAction = nullptr;
    fActions.DeleteAllItems();
}

AnimChannel* AnimChannel::NewChannel(int type)
{
    switch (type) {
    case CHANNEL_VAL:
        return new AnimVal();
    case CHANNEL_VEC2:
        return new AnimVec2();
    case CHANNEL_COLOR:
        return new AnimColor();
    case CHANNEL_BOOL:
        return new AnimBool();
    case CHANNEL_STRING:
        return new AnimString();
    case CHANNEL_VEC3:
        return new AnimVec3();
    default:
        return nullptr;
    }
}

AnimChannel* AnimChannel::Duplicate(const AnimChannel* channel)
{
    if (!channel)
        return nullptr;
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        return new AnimVal(*static_cast<const AnimVal*>(channel));
    case CHANNEL_VEC2:
        return new AnimVec2(*static_cast<const AnimVec2*>(channel));
    case CHANNEL_COLOR:
        return new AnimColor(*static_cast<const AnimColor*>(channel));
    case CHANNEL_BOOL:
        return new AnimBool(*static_cast<const AnimBool*>(channel));
    case CHANNEL_STRING:
        return new AnimString(*static_cast<const AnimString*>(channel));
    case CHANNEL_VEC3:
        return new AnimVec3(*static_cast<const AnimVec3*>(channel));
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Helpers

int AnimChannel::DefaultInterpKind()
{
    return KW_GetServices().DefaultInterpKind();
}

KeyInterp AnimChannel::DefaultInterp()
{
    KeyInterp r;
    r.kind = DefaultInterpKind();
    r.p1 = 0.1f;
    r.p2 = 0.5f;
    return r;
}

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3, while -2.4 gives -2. NaN gives 0,
// and values beyond the int range saturate.
int AnimChannel::Nearest(float x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0f)
        return INT_MAX;
    if (x <= -2147483648.0f)
        return INT_MIN;
    if (x > 0)
        return static_cast<int>(x + 0.5f);
    return -static_cast<int>(0.5f - x);
}

int AnimChannel::CycleTarget(int keyFrame, const KeyInterp& interp)
{
    // A p2 at or above about zero is an absolute target frame. A negative p2 makes p1 a distance
    // back from the key: key 20 with p1 8 targets 12.
    if (interp.p2 > -1e-6f)
        return Nearest(interp.p2);
    return ClampToInt(static_cast<int64_t>(keyFrame) - Nearest(interp.p1));
}

// Maps a frame onto the loop (target, keyFrame]. With target 12 and key 20 the period is 8: frame
// 21 gives 13, 28 gives 20 and 29 gives 13 again. Frame 20 gives -1 % 8, corrected to 7, so 20.
// When target >= keyFrame there is no loop and the key frame is returned.
int AnimChannel::CycleFrame(int frame, int keyFrame, int target)
{
    if (target >= keyFrame)
        return keyFrame;
    int64_t period = static_cast<int64_t>(keyFrame) - target;
    int64_t offset = (static_cast<int64_t>(frame) - keyFrame - 1) % period;
    if (offset < 0)
        offset += period;
    return ClampToInt(target + offset + 1);
}

AnimChannel* AnimChannel::Edited()
{
    AnimChannel* c = this;
    while (c->fActiveAction)
        c = c->fActiveAction;
    return c;
}

const AnimChannel* AnimChannel::Edited() const
{
    const AnimChannel* c = this;
    while (c->fActiveAction)
        c = c->fActiveAction;
    return c;
}

int AnimChannel::ClosestOwn(int frame) const
{
    int n = fNumKeys;
    // Frames before the first key give 0 and frames at or after the last key give n - 1. With no
    // keys it also gives 0, so callers test fNumKeys before indexing.
    if (n <= 1 || frame <= fKeyFrames[0])
        return 0;
    if (frame >= fKeyFrames[n - 1])
        return n - 1;
    // fKeyFrames[lo] <= frame < fKeyFrames[hi]
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        if (fKeyFrames[mid] <= frame)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// keep must not exceed either the old or the new capacity.
void AnimChannel::ResizeKeysOwn(int capacity, int keep)
{
    int* frames = new int[capacity]();
    KeyInterp* interps = new KeyInterp[capacity]();
    for (int i = 0; i < keep; i++) {
        frames[i] = fKeyFrames[i];
        interps[i] = fInterps[i];
    }
    delete[] fKeyFrames;
    delete[] fInterps;
    fKeyFrames = frames;
    fInterps = interps;
    fKeyCapacity = capacity;
}

void AnimChannel::GrowKeysOwn()
{
    // Capacity doubles: 2, 4, 8 and so on.
    int capacity = fKeyCapacity < 1 ? kInitialCapacity : fKeyCapacity * 2;
    ResizeKeysOwn(capacity, fNumKeys);
}

void AnimChannel::GrowKeys()
{
    // Grows the arrays of the channel being edited, which may be an active action.
    Edited()->GrowKeysOwn();
}

void AnimChannel::RemoveKeyOwn(int i)
{
    if (i < 0 || i >= fNumKeys)
        return;
    // Shifts later keys down one place; capacity is unchanged.
    for (int k = i + 1; k < fNumKeys; k++) {
        fKeyFrames[k - 1] = fKeyFrames[k];
        fInterps[k - 1] = fInterps[k];
    }
    fNumKeys--;
}

// Returns the first action with that name. index is -1 when none matches or the name is null.
AnimChannel* AnimChannel::FindAction(const char* name, int* index) const
{
    if (index)
        *index = -1;
    if (!name)
        return nullptr;
    for (int i = 0; i < fActions.CountItems(); i++) {
        AnimChannel* a = fActions.GetItem(i);
        if (a->fName == name) {
            if (index)
                *index = i;
            return a;
        }
    }
    return nullptr;
}

AnimChannel* AnimChannel::PosedAction(float p1) const
{
    // A pose key's p1 is rounded to an action index.
    int i = Nearest(p1);
    if (i < 0 || i >= fActions.CountItems())
        return nullptr;
    return fActions.GetItem(i);
}

// ---------------------------------------------------------------------------
// Virtual operations of the base

int AnimChannel::ChannelType() const
{
    return CHANNEL_UNKNOWN;
}

// The base reads and writes nothing; typed channels override both.
bool AnimChannel::Read(KW_IoStream*, bool)
{
    return true;
}

void AnimChannel::Write(KW_IoStream*, bool) {}

void AnimChannel::SetCurFrame(int frame)
{
    // The frame is pushed down the active action chain before this channel's own frame is set.
    if (fActiveAction)
        fActiveAction->SetCurFrame(frame);
    fCurFrame = frame;
}

// The base keys nothing. ActivateAction, StoreValue and InsertActionReference rely on a subclass
// override to create keys.
void AnimChannel::AddKey(int) {}

void AnimChannel::Reset(int) {}

void AnimChannel::DeleteKey(int frame)
{
    AnimChannel* e = Edited();
    if (e->fNumKeys == 0)
        return;
    int i = e->ClosestOwn(frame);
    // Only a key exactly at frame is removed; the nearest key elsewhere stays.
    if (e->fKeyFrames[i] == frame)
        e->RemoveKeyOwn(i);
}

void AnimChannel::InsertActionCopy(const char*, int) {}

void AnimChannel::GrowCapacity()
{
    GrowKeys();
}

// ---------------------------------------------------------------------------
// Key queries and edits

int AnimChannel::CountKeys() const
{
    return Edited()->fNumKeys;
}

int AnimChannel::GetClosestKeyID(int frame) const
{
    return Edited()->ClosestOwn(frame);
}

bool AnimChannel::HasKey(int frame) const
{
    const AnimChannel* e = Edited();
    if (e->fNumKeys == 0)
        return false;
    return e->fKeyFrames[e->ClosestOwn(frame)] == frame;
}

int AnimChannel::GetKeyWhen(int id) const
{
    const AnimChannel* e = Edited();
    if (id < 0 || id >= e->fNumKeys) {
        PrintOutOfRange("GetKeyWhen");
        return 0;
    }
    return e->fKeyFrames[id];
}

void AnimChannel::SetKeyWhen(int id, int frame)
{
    AnimChannel* e = Edited();
    if (id < 0 || id >= e->fNumKeys) {
        PrintOutOfRange("SetKeyWhen");
        return;
    }
    // A move that would reach or pass a neighbour is ignored, which keeps frames strictly
    // ascending. With keys 0, 10, 20, moving id 1 to 20 is refused and moving it to 15 is
    // accepted.
    if (id > 0 && frame <= e->fKeyFrames[id - 1])
        return;
    if (id < e->fNumKeys - 1 && frame >= e->fKeyFrames[id + 1])
        return;
    e->fKeyFrames[id] = frame;
}

int AnimChannel::Duration() const
{
    const AnimChannel* e = Edited();
    int n = e->fNumKeys;
    if (n == 0)
        return 0;
    int last = e->fKeyFrames[n - 1];
    // A final pose key extends the length through its action: last key 30 posing an action of
    // length 10 gives 39.
    if (e->fInterps[n - 1].kind == INTERP_POSE) {
        AnimChannel* action = e->PosedAction(e->fInterps[n - 1].p1);
        if (action)
            return ClampToInt(static_cast<int64_t>(last) + action->Duration() - 1);
    }
    return last;
}

void AnimChannel::Clear()
{
    AnimChannel* e = Edited();
    if (e->fNumKeys == 0)
        return;
    // Keeps only a first key at frame 0, dropping every other key; the capacity stays.
    e->fNumKeys = (e->fKeyFrames[0] == 0) ? 1 : 0;
}

int AnimChannel::CurFrame() const
{
    return Edited()->fCurFrame;
}

void AnimChannel::StoreValue()
{
    AddKey(fCurFrame);
}

int AnimChannel::GetKeyInterpType(int frame) const
{
    const AnimChannel* e = Edited();
    if (e->fNumKeys > 0) {
        int i = e->ClosestOwn(frame);
        if (e->fKeyFrames[i] == frame)
            return e->fInterps[i].kind;
    }
    // With no key at frame, the service's default kind is returned.
    return DefaultInterpKind();
}

void AnimChannel::GetKeyInterp(int frame, KeyInterp& out) const
{
    const AnimChannel* e = Edited();
    if (e->fNumKeys > 0) {
        int i = e->ClosestOwn(frame);
        if (e->fKeyFrames[i] == frame) {
            out = e->fInterps[i];
            return;
        }
    }
    out = DefaultInterp();
}

void AnimChannel::SetKeyInterp(int frame, int kind, float p1, float p2)
{
    KeyInterp r;
    r.kind = kind;
    r.p1 = p1;
    r.p2 = p2;
    SetKeyInterp(frame, r);
}

void AnimChannel::SetKeyInterp(int frame, const KeyInterp& interp)
{
    AnimChannel* e = Edited();
    if (e->fNumKeys == 0)
        return;
    int i = e->ClosestOwn(frame);
    if (e->fKeyFrames[i] == frame)
        e->fInterps[i] = interp;
}

int AnimChannel::GetKeyInterpTypeByID(int id) const
{
    const AnimChannel* e = Edited();
    if (id < 0 || id >= e->fNumKeys) {
        PrintOutOfRange("GetKeyInterpTypeByID");
        // An out-of-range id is reported and 1 is returned.
        return 1;
    }
    return e->fInterps[id].kind;
}

void AnimChannel::GetKeyInterpByID(int id, KeyInterp& out) const
{
    const AnimChannel* e = Edited();
    if (id < 0 || id >= e->fNumKeys) {
        PrintOutOfRange("GetKeyInterpByID");
        // An out-of-range id leaves out unchanged.
        return;
    }
    out = e->fInterps[id];
}

void AnimChannel::SetKeyInterpByID(int id, int kind, float p1, float p2)
{
    KeyInterp r;
    r.kind = kind;
    r.p1 = p1;
    r.p2 = p2;
    SetKeyInterpByID(id, r);
}

void AnimChannel::SetKeyInterpByID(int id, const KeyInterp& interp)
{
    AnimChannel* e = Edited();
    if (id < 0 || id >= e->fNumKeys) {
        PrintOutOfRange("SetKeyInterpByID");
        return;
    }
    e->fInterps[id] = interp;
}

// ---------------------------------------------------------------------------
// Actions

void AnimChannel::ActivateAction(const char* name)
{
    fActiveAction = nullptr;
    // A null or empty name returns editing to the main timeline.
    if (!name || !*name) {
        SetCurFrame(fCurFrame);
        return;
    }
    AnimChannel* action = FindAction(name);
    if (!action) {
        // An unknown name creates a new, empty action of this channel's type.
        action = NewChannel(ChannelType());
        if (!action)
            return;
        action->fName.Set(name);
        fActions.AddItem(action);
    }
    // Frame 0 of the main timeline is keyed; a key at frame 0 also hands its
    // value to the first key of every action.
    AddKey(0);
    // Set only after AddKey(0), so that the frame-0 key lands on the main timeline. fActiveAction
    // was cleared above.
    fActiveAction = action;
    // Pushes the current frame into the newly active action.
    SetCurFrame(fCurFrame);
}

const char* AnimChannel::CurrentAction() const
{
    return fActiveAction ? fActiveAction->fName.Text() : nullptr;
}

int AnimChannel::CountActions() const
{
    return fActions.CountItems();
}

const char* AnimChannel::ActionName(int i) const
{
    AnimChannel* a = Action(i);
    return a ? a->fName.Text() : nullptr;
}

AnimChannel* AnimChannel::Action(int i) const
{
    if (i < 0 || i >= fActions.CountItems())
        return nullptr;
    return fActions.GetItem(i);
}

void AnimChannel::RenameAction(const char* oldName, const char* newName)
{
    AnimChannel* a = FindAction(oldName);
    if (a)
        a->fName.Set(newName);
}

void AnimChannel::DeleteAction(const char* name)
{
    int n = -1;
    AnimChannel* action = FindAction(name, &n);
    if (!action)
        return;
    // The action is deactivated before it is deleted, so fActiveAction never points at a freed
    // channel.
    if (action == fActiveAction)
        ActivateAction(nullptr);
    fActions.DeleteItem(n);
    // Pose keys of the main timeline name actions by index.
    for (int i = 0; i < fNumKeys; i++) {
        KeyInterp& r = fInterps[i];
        if (r.kind != INTERP_POSE)
            continue;
        int m = Nearest(r.p1);
        // Deleting index 1 resets a pose with p1 1 to the default record and moves p1 2 to 1.
        if (m == n)
            r = DefaultInterp();
        else if (m > n)
            r.p1 -= 1.0f;
    }
}

void AnimChannel::DeleteAllActions()
{
    while (fActions.CountItems() > 0) {
        // The name is copied first because its text belongs to the action being deleted.
        KW_String name(ActionName(0));
        DeleteAction(name.Text());
    }
    ActivateAction(nullptr);
}

void AnimChannel::InsertActionReference(const char* name, int frame)
{
    int n = -1;
    AnimChannel* action = FindAction(name, &n);
    if (!action)
        return;
    int d = action->Duration();
    // An action with no length inserts nothing.
    if (d <= 0)
        return;
    AnimChannel* target = Edited();
    // A key one frame earlier holds the value reached before the pose starts.
    if (frame > 1 && d > 1)
        target->AddKey(frame - 1);
    target->AddKey(frame);
    // The pose names the action by index; the negative p2 marks it as a reference.
    target->SetKeyInterp(frame, INTERP_POSE, static_cast<float>(n), -1.0f);
    if (d >= 2) {
        int i = target->ClosestOwn(frame);
        if (i + 1 < target->fNumKeys && target->fKeyFrames[i] == frame) {
            int next = target->fKeyFrames[i + 1];
            int64_t end = static_cast<int64_t>(frame) + d - 1;
            // The pose is closed at frame + d - 1 when the next key lies beyond that frame. For
            // example, a length of 10 at frame 30 adds a key at 39 if the next key is after 39.
            if (end < next)
                target->AddKey(static_cast<int>(end));
        }
    }
}
