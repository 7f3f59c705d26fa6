// AnimChannel: the keyframed value under every animatable property, and the
// abstract base of the six typed channels AnimVal (1), AnimVec2 (2),
// AnimColor (3), AnimBool (4), AnimString (5) and AnimVec3 (6).
//
// A channel holds a sorted list of keys at integer frames (strictly
// increasing); key i has a frame, a KeyInterp record that shapes the way from
// key i to key i + 1, and a value kept by the typed subclass in a parallel
// array. The three arrays share one capacity (2 at first, doubling).
//
// An action is a named sub-channel of the same type, owned by its main
// channel. At most one action is active; while one is, key queries, key edits
// and evaluation go to it (the "edited channel"). A pose key (kind 6) on the
// main timeline plays an action. Every action's first key holds the same value
// as the main channel's first key.
//
// Index errors given by scripts print "AnimChannel:<Operation> - out of range"
// through the console service (foundation/kw_services.h) and the caller gets a
// fallback result.
//
// One thread at a time per channel; evaluating a pose key writes briefly into
// the played action, so evaluation counts as a modification.
#ifndef TAVU_LIB_TAVU_ANIMCHANNEL_H
#define TAVU_LIB_TAVU_ANIMCHANNEL_H

#include "foundation/kw_typedlist.h"
#include "foundation/kw_string.h"

class KW_IoStream;

// Channel kinds (ChannelType) as scripts see them.
enum {
    CHANNEL_UNKNOWN = 0,
    CHANNEL_VAL = 1,
    CHANNEL_VEC2 = 2,
    CHANNEL_COLOR = 3,
    CHANNEL_BOOL = 4,
    CHANNEL_STRING = 5,
    CHANNEL_VEC3 = 6
};

// Interpolation kinds of a key. Kinds 7 and 8 have no script constant.
enum {
    INTERP_LINEAR = 0,
    INTERP_SMOOTH = 1,
    INTERP_EASE = 2,
    INTERP_STEP = 3,
    INTERP_NOISY = 4,  // p1 noise amplitude, p2 noise frequency
    INTERP_CYCLE = 5,  // p2 > -1e-6: the frame to return to; else p1 frames back
    INTERP_POSE = 6,   // p1 index of the action played, p2 -1
    kInterpEaseIn = 7, // starts like ease, ends like smooth
    kInterpEaseOut = 8 // starts like smooth, ends like ease
};

// One key's interpolation. Integer parameters (action index, cycle frames)
// are stored as floats and rounded half away from zero where used.
struct KeyInterp {
    int kind;
    float p1;
    float p2;
};

template <class C> struct AnimTypedOps;

class AnimChannel {
public:
    virtual ~AnimChannel();

    // 0 here; 1 to 6 in the typed channels.
    virtual int ChannelType() const;
    // Reads a channel block; the base reads nothing and answers true.
    virtual bool Read(KW_IoStream* stream, bool unused);
    // Writes a channel block; the base writes nothing.
    virtual void Write(KW_IoStream* stream, bool withActions);
    // Passes the frame to the active action, then keeps it as current frame.
    virtual void SetCurFrame(int frame);
    virtual void AddKey(int frame);
    virtual void Reset(int frame);
    // Deletes the edited channel's key exactly at the frame, if any.
    virtual void DeleteKey(int frame);
    virtual void InsertActionCopy(const char* name, int frame);
    // Doubles the edited channel's key capacity.
    virtual void GrowCapacity();

    // Key queries and edits (on the edited channel)
    int CountKeys() const;
    // Index of the last key at or before the frame (0 before the first key
    // and for an empty channel; the last index at or after the last key).
    int GetClosestKeyID(int frame) const;
    bool HasKey(int frame) const;
    int GetKeyWhen(int id) const;
    // Moves key id only when it stays strictly between its neighbours.
    void SetKeyWhen(int id, int frame);
    // Frame of the last key; a last pose key adds the played action's length.
    int Duration() const;
    // Keeps only a first key at frame 0; removes every key otherwise.
    void Clear();
    int CurFrame() const;
    // AddKey at the current frame.
    void StoreValue();
    int GetKeyInterpType(int frame) const;
    void GetKeyInterp(int frame, KeyInterp& out) const;
    void SetKeyInterp(int frame, int kind, float p1, float p2);
    void SetKeyInterp(int frame, const KeyInterp& interp);
    int GetKeyInterpTypeByID(int id) const;
    void GetKeyInterpByID(int id, KeyInterp& out) const;
    void SetKeyInterpByID(int id, int kind, float p1, float p2);
    void SetKeyInterpByID(int id, const KeyInterp& interp);
    // The cycle map for a cycle key at keyFrame returning to target: frames
    // after the key repeat the stretch target + 1 .. keyFrame.
    static int CycleFrame(int frame, int keyFrame, int target);

    // Actions (on this channel's own list)
    // Null or empty returns to the main timeline; an unknown name creates
    // the action.
    void ActivateAction(const char* name);
    const char* CurrentAction() const; // null on the main timeline
    int CountActions() const;
    const char* ActionName(int i) const; // null out of range
    AnimChannel* Action(int i) const;    // null out of range
    void RenameAction(const char* oldName, const char* newName);
    void DeleteAction(const char* name);
    void DeleteAllActions();
    // A pose key at the frame that plays the named action.
    void InsertActionReference(const char* name, int frame);

    // The default interpolation kind of keys that channels create themselves
    // (a process-wide preference, see KW_Services::DefaultInterpKind).
    static int DefaultInterpKind();
    // {DefaultInterpKind(), 0.1, 0.5}
    static KeyInterp DefaultInterp();

    // A new channel of the kind (1..6) with its one default key; null for
    // another kind.
    static AnimChannel* NewChannel(int type);
    // A deep copy of a typed channel (keys, values and actions).
    static AnimChannel* Duplicate(const AnimChannel* channel);

    // Nearest integer, halves away from zero (clamped to the int range; 0
    // for NaN).
    static int Nearest(float x);

protected:
    AnimChannel();
    AnimChannel(const AnimChannel& other);            // keys, records, actions
    AnimChannel& operator=(const AnimChannel& other); // likewise

    // Doubles the capacity of the edited channel's frame and record arrays.
    void GrowKeys();

    // The channel that key edits and queries go to.
    AnimChannel* Edited();
    const AnimChannel* Edited() const;
    // Key search and growth on this channel's own arrays.
    int ClosestOwn(int frame) const;
    void GrowKeysOwn();
    // Replaces the frame and record arrays by arrays of the capacity, keeping
    // the first keep keys.
    void ResizeKeysOwn(int capacity, int keep);
    // Removes own key i (frames and records only).
    void RemoveKeyOwn(int i);
    // The first action of that name and its index; null / -1 when none.
    AnimChannel* FindAction(const char* name, int* index = nullptr) const;
    // The action a pose key's p1 names, when it is a valid index.
    AnimChannel* PosedAction(float p1) const;
    // Deletes every action without re-evaluating the channel.
    void DropActions();

    // The frame a cycle key at keyFrame returns to.
    static int CycleTarget(int keyFrame, const KeyInterp& interp);

    int fCurFrame;
    KW_String fName;
    int fNumKeys;
    int fKeyCapacity;
    int* fKeyFrames;
    KeyInterp* fInterps;
    AnimChannel* fActiveAction;
    KW_OwnedList<AnimChannel> fActions;

private:
    void CopyKeysAndActions(const AnimChannel& other);
    void FreeKeysAndActions();

    template <class C> friend struct AnimTypedOps;
};

// AnimTypedChannel<C, K>: the common part of the typed channel C whose keys
// hold values of type K: the value array and the channel operations, all
// carried out by AnimTypedOps<C> (lib_tavu/animtypedops.h, where the members
// are defined; each typed channel's source instantiates its own).
template <class C, class K> class AnimTypedChannel : public AnimChannel {
public:
    ~AnimTypedChannel() override;

    bool Read(KW_IoStream* stream, bool unused) override;
    void Write(KW_IoStream* stream, bool withActions) override;
    void SetCurFrame(int frame) override;
    // Keys the frame with the value the channel shows there (the current
    // value at the current frame).
    void AddKey(int frame) override;
    // Keys the frame with the frame-0 value.
    void Reset(int frame) override;
    // Never deletes the last remaining key.
    void DeleteKey(int frame) override;
    void InsertActionCopy(const char* name, int frame) override;
    void GrowCapacity() override;

protected:
    typedef K KeyValue;

    AnimTypedChannel();
    AnimTypedChannel(const AnimTypedChannel& other);            // keys, values, actions
    AnimTypedChannel& operator=(const AnimTypedChannel& other); // likewise

    KeyValue* fValues; // one value per key slot

private:
    // A new value array of the key capacity holding other's values.
    void CopyValues(const AnimTypedChannel& other);

    friend struct AnimTypedOps<C>;
};

#endif
