// AnimTypedOps<C>: the key storage, evaluation and channel-block code shared
// by the typed channels (AnimVal, AnimVec2, AnimVec3, AnimColor, AnimBool,
// AnimString). Internal to lib_tavu: included only by those classes' sources.
//
// Also defines the members of AnimTypedChannel<C, K> (lib_tavu/animchannel.h),
// which each typed channel's source instantiates explicitly.
//
// A typed channel class C derives from AnimTypedChannel<C, K> (which holds
// `KeyValue` = K and the value array `fValues`) and provides, for the use of
// these operations:
//   static KeyValue ZeroValue();         value of a new key and of an empty channel
//   void TakeCurrent(const KeyValue&);   sets the current value `value`
//   KeyValue CurrentAsKey() const;       `value` as a key value
//   static void WriteKeyValue(KW_IoStream*, const KeyValue&);
//   static bool ReadKeyValue(KW_IoStream*, KeyValue&);
//   static const char* CodeFile();       source file named in read errors
//   static int ErrorLineOffset();        added to the read-error check numbers
//   static bool SkipsUnknownKeywords();
// the channels evaluated component-wise (number, vectors, colour) also
//   float NoiseOffset(int frame, float base, int component, const KeyInterp&) const;
// and those evaluated step-wise (boolean, string)
//   KeyValue fScratch;                   result of a played action
#ifndef TAVU_LIB_TAVU_ANIMTYPEDOPS_H
#define TAVU_LIB_TAVU_ANIMTYPEDOPS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_interp.h"
#include "foundation/kw_iostream.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/block_lines.h"

// Component access of the values that evaluate component-wise.
template <class K> struct AnimComponents;

template <> struct AnimComponents<float> {
    static constexpr int kCount = 1;
    static float Get(const float& v, int) { return v; }
    static void Set(float& v, int, float x) { v = x; }
};

template <> struct AnimComponents<KW_Vector2> {
    static constexpr int kCount = 2;
    static float Get(const KW_Vector2& v, int i) { return i == 0 ? v.x : v.y; }
    static void Set(KW_Vector2& v, int i, float x) { (i == 0 ? v.x : v.y) = x; }
};

template <> struct AnimComponents<KW_Vector3> {
    static constexpr int kCount = 3;
    static float Get(const KW_Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
    static void Set(KW_Vector3& v, int i, float x) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = x; }
};

template <> struct AnimComponents<KW_ColorVector> {
    static constexpr int kCount = 4;
    static float Get(const KW_ColorVector& v, int i)
    {
        switch (i) {
        case 0:
            return v.r;
        case 1:
            return v.g;
        case 2:
            return v.b;
        default:
            return v.a;
        }
    }
    static void Set(KW_ColorVector& v, int i, float x)
    {
        switch (i) {
        case 0:
            v.r = x;
            break;
        case 1:
            v.g = x;
            break;
        case 2:
            v.b = x;
            break;
        default:
            v.a = x;
            break;
        }
    }
};

template <class C> struct AnimTypedOps {
    typedef typename C::KeyValue K;

    // Step numbers of the reader's checks, named in read errors (the colour
    // channel adds one to each).
    enum {
        kCheckToken = 42,
        kCheckKeyCount = 50,
        kCheckFrame = 63,
        kCheckKind = 64,
        kCheckP1 = 65,
        kCheckP2 = 66,
        kCheckValue = 67,
        kCheckActionCount = 74,
        kCheckActionName = 79,
        kCheckActionBlock = 80
    };

    // Arrays of keys announced by a block are allocated at most this many
    // slots ahead of the keys actually read.
    static constexpr int kReadChunk = 4096;

    static C* Active(AnimChannel* ch) { return static_cast<C*>(ch->fActiveAction); }
    static C* ActionAt(const AnimChannel* ch, int i) { return static_cast<C*>(ch->fActions.GetItem(i)); }

    static int64_t Diff(int a, int b) { return static_cast<int64_t>(a) - b; }
    static int ToFrame(int64_t x)
    {
        if (x > INT32_MAX)
            return INT32_MAX;
        if (x < INT32_MIN)
            return INT32_MIN;
        return static_cast<int>(x);
    }

    // ---------------------------------------------------------------------
    // Construction and storage

    // The typed constructor: value array, then the first key at frame 0.
    static void Init(C* ch)
    {
        ch->fValues = new K[ch->fKeyCapacity]();
        SetValue(ch, 0, C::ZeroValue());
    }

    // Grows this channel's own arrays (never an action's).
    static void GrowOwn(C* ch)
    {
        ch->GrowKeysOwn();
        ResizeValues(ch, ch->fKeyCapacity, ch->fNumKeys);
    }

    static void ResizeValues(C* ch, int capacity, int keep)
    {
        K* values = new K[capacity]();
        for (int i = 0; i < keep; i++)
            values[i] = std::move(ch->fValues[i]);
        delete[] ch->fValues;
        ch->fValues = values;
    }

    static void GrowCapacity(C* ch)
    {
        if (ch->fActiveAction)
            ch->fActiveAction->GrowCapacity();
        else
            GrowOwn(ch);
    }

    // Makes room at index i of this channel's own arrays.
    static void OpenSlot(C* ch, int i)
    {
        if (ch->fNumKeys >= ch->fKeyCapacity)
            GrowOwn(ch);
        for (int k = ch->fNumKeys; k > i; k--) {
            ch->fKeyFrames[k] = ch->fKeyFrames[k - 1];
            ch->fInterps[k] = ch->fInterps[k - 1];
            ch->fValues[k] = std::move(ch->fValues[k - 1]);
        }
        ch->fNumKeys++;
    }

    static void PutKey(C* ch, int i, int frame, const K& x)
    {
        OpenSlot(ch, i);
        ch->fKeyFrames[i] = frame;
        ch->fInterps[i] = AnimChannel::DefaultInterp();
        ch->fValues[i] = x;
    }

    // Every action's first key takes this channel's first key value.
    static void ShareFirstValue(C* ch)
    {
        if (ch->fNumKeys == 0)
            return;
        for (int i = 0; i < ch->fActions.CountItems(); i++) {
            C* a = ActionAt(ch, i);
            if (a->fNumKeys > 0)
                a->fValues[0] = ch->fValues[0];
        }
    }

    // ---------------------------------------------------------------------
    // Key edits

    static void SetValue(C* ch, int frame, K x)
    {
        if (frame == ch->fCurFrame)
            ch->TakeCurrent(x);
        if (ch->fActiveAction) {
            SetValue(Active(ch), frame, x);
            if (frame != 0)
                return;
        }
        int n = ch->fNumKeys;
        int* f = ch->fKeyFrames;
        if (n == 0) {
            PutKey(ch, 0, frame, x);
        } else if (frame > f[0]) {
            if (frame > f[n - 1]) {
                PutKey(ch, n, frame, x);
            } else {
                int i = ch->ClosestOwn(frame);
                if (f[i] == frame)
                    ch->fValues[i] = x;
                else
                    PutKey(ch, i + 1, frame, x);
            }
        } else if (frame == f[0]) {
            ch->fValues[0] = x;
            ShareFirstValue(ch);
        } else {
            PutKey(ch, 0, frame, x);
        }
    }

    static void DeleteKey(C* ch, int frame)
    {
        if (ch->fActiveAction) {
            ch->fActiveAction->DeleteKey(frame);
            return;
        }
        if (ch->fNumKeys < 2)
            return;
        int i = ch->ClosestOwn(frame);
        if (ch->fKeyFrames[i] != frame)
            return;
        RemoveOwn(ch, i);
    }

    // Removes own key i whatever the count.
    static void RemoveOwn(C* ch, int i)
    {
        for (int k = i + 1; k < ch->fNumKeys; k++)
            ch->fValues[k - 1] = std::move(ch->fValues[k]);
        ch->RemoveKeyOwn(i);
    }

    static void AddKey(C* ch, int frame)
    {
        if (ch->fActiveAction)
            Active(ch)->value = ch->value;
        K x = (frame == ch->fCurFrame) ? ch->CurrentAsKey() : K(ch->GetValue(frame));
        SetValue(ch, frame, x);
    }

    static void Reset(C* ch, int frame)
    {
        if (ch->fActiveAction) {
            ch->fActiveAction->Reset(frame);
            return;
        }
        K x = K(ch->GetValue(0));
        SetValue(ch, frame, x);
    }

    static void SetCurFrame(C* ch, int frame)
    {
        ch->AnimChannel::SetCurFrame(frame);
        if (ch->fActiveAction)
            ch->value = Active(ch)->value;
        else
            ch->TakeCurrent(K(ch->GetValue(frame)));
    }

    static void InsertActionCopy(C* ch, const char* name, int frame)
    {
        C* source = nullptr;
        if (!name || !*name)
            source = ch;
        else
            source = static_cast<C*>(ch->FindAction(name));
        if (!source)
            return;
        AnimChannel* saved = ch->fActiveAction;
        C* target = static_cast<C*>(ch->Edited());
        ch->fActiveAction = nullptr;

        int d = source->Duration();
        if (d > 0) {
            // Keys of the target strictly between frame and frame + d - 1 go.
            int64_t last = static_cast<int64_t>(frame) + d - 1;
            std::vector<int> doomed;
            for (int i = 0; i < target->fNumKeys; i++) {
                int64_t f = target->fKeyFrames[i];
                if (f > frame && f < last)
                    doomed.push_back(target->fKeyFrames[i]);
            }
            for (int f : doomed)
                target->DeleteKey(f);
            if (frame > 1 && d > 1)
                target->AddKey(frame - 1);

            // The source's keys after its rest key, resolved to values first.
            struct Item {
                int frame;
                KeyInterp interp;
                K value;
            };
            std::vector<Item> items;
            for (int i = 1; i < source->fNumKeys; i++) {
                int f = source->fKeyFrames[i];
                items.push_back(Item{f, source->fInterps[i], K(source->GetValue(f))});
            }
            for (const Item& it : items) {
                int at = ToFrame(static_cast<int64_t>(frame) + it.frame - 1);
                SetValue(target, at, it.value);
                target->SetKeyInterp(at, it.interp);
            }
        }
        ch->fActiveAction = saved;
    }

    // ---------------------------------------------------------------------
    // Component-wise evaluation (number, vectors, colour)

    typedef AnimComponents<K> Comp;

    // w(k): the value key k shows at its own frame (a pose key plays).
    static K Shown(C* ch, int k)
    {
        if (ch->fInterps[k].kind == INTERP_POSE)
            return ch->GetValue(ch->fKeyFrames[k]);
        return ch->fValues[k];
    }

    // Playing action a from pose key d while it lasts (or after the last key):
    // the action starts from the pose key's value.
    static K PlayFromKey(C* ch, C* a, int d, int frame)
    {
        if (a->fNumKeys > 0)
            a->fValues[0] = ch->fValues[d];
        K result = a->GetValue(ToFrame(Diff(frame, ch->fKeyFrames[d]) + 1));
        if (a->fNumKeys > 0)
            a->fValues[0] = ch->fValues[0];
        return result;
    }

    // Playing action a between pose key d and key d + 1 whose shown value is
    // next: after the action's end the value moves towards the next key.
    static K PlayBetween(C* ch, C* a, int d, int frame, const K& next)
    {
        int64_t elapsed = Diff(frame, ch->fKeyFrames[d]);
        if (elapsed < a->Duration())
            return PlayFromKey(ch, a, d, frame);
        int tempFrame = ToFrame(Diff(ch->fKeyFrames[d + 1], ch->fKeyFrames[d]) + 1);
        auto savedValue = a->value;
        SetValue(a, tempFrame, next);
        K result = a->GetValue(ToFrame(elapsed + 1));
        if (a->fNumKeys > 0) {
            int i = a->ClosestOwn(tempFrame);
            if (a->fKeyFrames[i] == tempFrame)
                RemoveOwn(a, i);
        }
        a->value = savedValue;
        return result;
    }

    // The frame whose value a frame shows once cycle keys are followed: a
    // cycle key maps a later frame into the stretch before it, ending at or
    // before its own frame, so each step lands under an earlier key and the
    // walk ends within the key count, however cycles lead into cycles.
    static int ThroughCycles(const C* ch, int frame)
    {
        const int n = ch->fNumKeys;
        const int* f = ch->fKeyFrames;
        while (n > 0 && frame > f[0]) {
            const int d = frame > f[n - 1] ? n - 1 : ch->ClosestOwn(frame);
            const KeyInterp& r = ch->fInterps[d];
            if (f[d] == frame || r.kind != INTERP_CYCLE)
                break;
            const int mapped = AnimChannel::CycleFrame(frame, f[d], AnimChannel::CycleTarget(f[d], r));
            if (mapped >= frame)
                break;
            frame = mapped;
        }
        return frame;
    }

    static K EvalNumeric(C* ch, int frame)
    {
        ch = static_cast<C*>(ch->Edited());
        int n = ch->fNumKeys;
        if (n == 0)
            return C::ZeroValue();
        const int* f = ch->fKeyFrames;
        frame = ThroughCycles(ch, frame);
        if (frame <= f[0])
            return ch->fValues[0];

        if (frame > f[n - 1]) {
            const KeyInterp r = ch->fInterps[n - 1];
            switch (r.kind) {
            case INTERP_NOISY: {
                K out = ch->fValues[n - 1];
                for (int c = 0; c < Comp::kCount; c++) {
                    float base = Comp::Get(out, c);
                    Comp::Set(out, c, base + ch->NoiseOffset(frame, base, c, r));
                }
                return out;
            }
            case INTERP_POSE: {
                C* a = static_cast<C*>(ch->PosedAction(r.p1));
                if (a)
                    return PlayFromKey(ch, a, n - 1, frame);
                return ch->fValues[n - 1];
            }
            default:
                return ch->fValues[n - 1];
            }
        }

        int d = ch->ClosestOwn(frame);
        const KeyInterp r = ch->fInterps[d];
        if (f[d] == frame) {
            if (r.kind == INTERP_POSE) {
                C* a = static_cast<C*>(ch->PosedAction(r.p1));
                if (a)
                    return a->GetValue(1);
            }
            return ch->fValues[d];
        }

        int kind = r.kind;
        if (kind == INTERP_STEP)
            return ch->fValues[d];
        // A cycle key left here does not lead back: it holds its value.
        if (kind == INTERP_CYCLE)
            return ch->fValues[d];

        const K v1 = ch->fValues[d];
        const K v2 = Shown(ch, d + 1);
        if (kind == INTERP_POSE) {
            C* a = static_cast<C*>(ch->PosedAction(r.p1));
            if (a)
                return PlayBetween(ch, a, d, frame, v2);
            kind = INTERP_LINEAR;
        }
        if (kind < INTERP_LINEAR || kind > kInterpEaseOut)
            kind = INTERP_LINEAR;

        const float t = static_cast<float>(Diff(frame, f[d])) / static_cast<float>(Diff(f[d + 1], f[d]));
        const float s = SmoothStepLerp(t, 0.0f, 1.0f);
        K out = v1;

        if (kind == INTERP_LINEAR || kind == INTERP_EASE) {
            for (int c = 0; c < Comp::kCount; c++) {
                float y1 = Comp::Get(v1, c);
                float y2 = Comp::Get(v2, c);
                Comp::Set(out, c, kind == INTERP_LINEAR ? y1 + (y2 - y1) * t : SmoothStepLerp(s, y1, y2));
            }
            return out;
        }

        // The curve kinds need the neighbours before and after the segment.
        float x0, x3;
        K v0, v3;
        if (d > 0) {
            x0 = static_cast<float>(f[d - 1]);
            v0 = Shown(ch, d - 1);
        } else {
            x0 = 0.0f;
            v0 = ch->fValues[0];
        }
        if (d + 2 < n) {
            x3 = static_cast<float>(f[d + 2]);
            v3 = Shown(ch, d + 2);
        } else {
            int m = ToFrame(2 * static_cast<int64_t>(f[d + 1]) - f[d]);
            x3 = static_cast<float>(m);
            if (ch->fInterps[d + 1].kind == INTERP_POSE)
                v3 = ch->GetValue(m);
            else
                v3 = ch->fValues[d + 1];
        }
        const float x1 = static_cast<float>(f[d]);
        const float x2 = static_cast<float>(f[d + 1]);
        const float time = static_cast<float>(frame);

        for (int c = 0; c < Comp::kCount; c++) {
            float y1 = Comp::Get(v1, c);
            float y2 = Comp::Get(v2, c);
            float S = BezierInterp(time, KW_Vector2(x0, Comp::Get(v0, c)), KW_Vector2(x1, y1),
                                   KW_Vector2(x2, y2), KW_Vector2(x3, Comp::Get(v3, c)));
            float E = SmoothStepLerp(s, y1, y2);
            float y;
            switch (kind) {
            case INTERP_NOISY:
                y = S + ch->NoiseOffset(frame, S, c, r);
                break;
            case kInterpEaseIn:
                y = E + (S - E) * s;
                break;
            case kInterpEaseOut:
                y = S + (E - S) * s;
                break;
            default:
                y = S;
                break;
            }
            Comp::Set(out, c, y);
        }
        return out;
    }

    // ---------------------------------------------------------------------
    // Step-wise evaluation (boolean, string): a pointer to the value, valid
    // until the channel's keys change or it is evaluated again.

    static const K* PlayStep(C* ch, C* a, int d, int frame)
    {
        if (a->fNumKeys > 0)
            a->fValues[0] = ch->fValues[d];
        const K* r = EvalStep(a, ToFrame(Diff(frame, ch->fKeyFrames[d]) + 1));
        ch->fScratch = *r;
        if (a->fNumKeys > 0)
            a->fValues[0] = ch->fValues[0];
        return &ch->fScratch;
    }

    static const K* EvalStep(C* ch, int frame)
    {
        ch = static_cast<C*>(ch->Edited());
        int n = ch->fNumKeys;
        if (n == 0) {
            ch->fScratch = C::ZeroValue();
            return &ch->fScratch;
        }
        const int* f = ch->fKeyFrames;
        frame = ThroughCycles(ch, frame);
        if (frame <= f[0])
            return &ch->fValues[0];
        int d = (frame > f[n - 1]) ? n - 1 : ch->ClosestOwn(frame);
        const KeyInterp r = ch->fInterps[d];
        if (f[d] == frame) {
            if (r.kind == INTERP_POSE) {
                C* a = static_cast<C*>(ch->PosedAction(r.p1));
                if (a) {
                    ch->fScratch = *EvalStep(a, 1);
                    return &ch->fScratch;
                }
            }
            return &ch->fValues[d];
        }
        if (r.kind == INTERP_POSE) {
            C* a = static_cast<C*>(ch->PosedAction(r.p1));
            if (a)
                return PlayStep(ch, a, d, frame);
        }
        return &ch->fValues[d];
    }

    // ---------------------------------------------------------------------
    // Channel block

    static void Write(C* ch, KW_IoStream* s, bool withActions)
    {
        bool anyLonger = false;
        ShareFirstValue(ch);
        for (int i = 0; i < ch->fActions.CountItems(); i++) {
            if (ActionAt(ch, i)->Duration() > 0)
                anyLonger = true;
        }

        s->WriteIndent();
        s->WriteChar('[');
        s->WriteNewline();
        s->Indent();
        s->WriteIndent();
        s->WriteText("keys ");
        s->WriteInt(ch->fNumKeys);
        s->WriteNewline();
        s->Indent();
        for (int i = 0; i < ch->fNumKeys; i++) {
            const KeyInterp& r = ch->fInterps[i];
            s->WriteIndent();
            s->WriteInt(ch->fKeyFrames[i]);
            s->WriteSpace();
            s->WriteInt(r.kind);
            s->WriteSpace();
            s->WriteFloat(r.p1);
            s->WriteSpace();
            s->WriteFloat(r.p2);
            s->WriteSpace();
            C::WriteKeyValue(s, ch->fValues[i]);
            s->WriteNewline();
        }
        s->Unindent();
        if (withActions && anyLonger) {
            s->WriteIndent();
            s->WriteText("actions ");
            s->WriteInt(ch->fActions.CountItems());
            s->WriteNewline();
            s->Indent();
            for (int i = 0; i < ch->fActions.CountItems(); i++) {
                C* a = ActionAt(ch, i);
                s->WriteIndent();
                s->WriteQuoted(a->fName.Text());
                s->WriteNewline();
                Write(a, s, false);
            }
            s->Unindent();
        }
        s->Unindent();
        s->WriteIndent();
        s->WriteChar(']');
        s->WriteNewline();
    }

    static bool Fail(C* ch, KW_IoStream* s, int check)
    {
        if (check > 0)
            s->SetReadError(C::CodeFile(), check + C::ErrorLineOffset());
        ch->fNumKeys = 1;
        ch->DropActions();
        return false;
    }

    // Makes room for key slot i of a block announcing count keys: the
    // arrays grow as the keys arrive and end at exactly count slots.
    static void EnsureReadSlot(C* ch, int i, int count)
    {
        if (i < ch->fKeyCapacity)
            return;
        int64_t wanted = static_cast<int64_t>(ch->fKeyCapacity) * 2;
        if (wanted < kReadChunk)
            wanted = kReadChunk;
        int capacity = wanted > count ? count : static_cast<int>(wanted);
        ch->ResizeKeysOwn(capacity, i);
        ResizeValues(ch, capacity, i);
    }

    // Reads one block; an action's block (inAction) may hold no actions.
    static bool Read(C* ch, KW_IoStream* s, bool inAction)
    {
        ch->fNumKeys = 1;
        ch->DeleteAllActions();
        KW_String token;
        for (;;) {
            if (!s->ReadToken(token))
                return Fail(ch, s, kCheckToken);
            if (token == "[")
                continue;
            if (token == "]" || token.IsEmpty())
                break;
            if (token == "keys") {
                int32_t count = 0;
                if (!s->ReadInt(count))
                    return Fail(ch, s, kCheckKeyCount);
                if (count < 1) {
                    ch->fNumKeys = 0;
                    continue;
                }
                // A block announcing more keys than the arrays hold gets
                // arrays of exactly its count, allocated as keys arrive.
                bool exact = count > ch->fKeyCapacity;
                for (int i = 0; i < count; i++) {
                    if (exact)
                        EnsureReadSlot(ch, i, count);
                    int32_t frame = 0, kind = 0;
                    float p1 = 0, p2 = 0;
                    K value = C::ZeroValue();
                    if (!s->ReadInt(frame))
                        return Fail(ch, s, kCheckFrame);
                    // Keys must come in increasing frame order: evaluation
                    // relies on it.
                    if (i > 0 && frame <= ch->fKeyFrames[i - 1])
                        return Fail(ch, s, kCheckFrame);
                    if (!s->ReadInt(kind))
                        return Fail(ch, s, kCheckKind);
                    if (!block_lines::ReadFiniteFloat(s, p1))
                        return Fail(ch, s, kCheckP1);
                    if (!block_lines::ReadFiniteFloat(s, p2))
                        return Fail(ch, s, kCheckP2);
                    if (!C::ReadKeyValue(s, value))
                        return Fail(ch, s, kCheckValue);
                    ch->fKeyFrames[i] = frame;
                    ch->fInterps[i].kind = kind;
                    ch->fInterps[i].p1 = p1;
                    ch->fInterps[i].p2 = p2;
                    ch->fValues[i] = std::move(value);
                    ch->fNumKeys = i + 1;
                }
                ch->fNumKeys = count;
            } else if (token == "actions") {
                int32_t count = 0;
                if (!s->ReadInt(count) || inAction)
                    return Fail(ch, s, kCheckActionCount);
                for (int i = 0; i < count; i++) {
                    C* a = new C();
                    ch->fActions.AddItem(a);
                    if (!s->ReadQuoted(a->fName))
                        return Fail(ch, s, kCheckActionName);
                    if (!Read(a, s, true))
                        return Fail(ch, s, kCheckActionBlock);
                }
            } else if (C::SkipsUnknownKeywords()) {
                continue;
            } else {
                s->SetUnknownKeyword(token.Text());
                return Fail(ch, s, 0);
            }
        }
        ShareFirstValue(ch);
        ch->TakeCurrent(K(ch->GetValue(ch->fCurFrame)));
        return true;
    }
};

// ---------------------------------------------------------------------------
// AnimTypedChannel<C, K> members

template <class C, class K> AnimTypedChannel<C, K>::AnimTypedChannel() : fValues(nullptr) {}

template <class C, class K>
AnimTypedChannel<C, K>::AnimTypedChannel(const AnimTypedChannel& other) : AnimChannel(other),
                                                                          fValues(nullptr)
{
    CopyValues(other);
}

template <class C, class K>
AnimTypedChannel<C, K>& AnimTypedChannel<C, K>::operator=(const AnimTypedChannel& other)
{
    if (this != &other) {
        AnimChannel::operator=(other);
        delete[] fValues;
        CopyValues(other);
    }
    return *this;
}

template <class C, class K> AnimTypedChannel<C, K>::~AnimTypedChannel()
{
    delete[] fValues;
}

template <class C, class K> void AnimTypedChannel<C, K>::CopyValues(const AnimTypedChannel& other)
{
    fValues = new K[fKeyCapacity]();
    for (int i = 0; i < other.fNumKeys; i++)
        fValues[i] = other.fValues[i];
}

template <class C, class K> bool AnimTypedChannel<C, K>::Read(KW_IoStream* stream, bool)
{
    return AnimTypedOps<C>::Read(static_cast<C*>(this), stream, false);
}

template <class C, class K> void AnimTypedChannel<C, K>::Write(KW_IoStream* stream, bool withActions)
{
    AnimTypedOps<C>::Write(static_cast<C*>(this), stream, withActions);
}

template <class C, class K> void AnimTypedChannel<C, K>::SetCurFrame(int frame)
{
    AnimTypedOps<C>::SetCurFrame(static_cast<C*>(this), frame);
}

template <class C, class K> void AnimTypedChannel<C, K>::AddKey(int frame)
{
    AnimTypedOps<C>::AddKey(static_cast<C*>(this), frame);
}

template <class C, class K> void AnimTypedChannel<C, K>::Reset(int frame)
{
    AnimTypedOps<C>::Reset(static_cast<C*>(this), frame);
}

template <class C, class K> void AnimTypedChannel<C, K>::DeleteKey(int frame)
{
    AnimTypedOps<C>::DeleteKey(static_cast<C*>(this), frame);
}

template <class C, class K> void AnimTypedChannel<C, K>::InsertActionCopy(const char* name, int frame)
{
    AnimTypedOps<C>::InsertActionCopy(static_cast<C*>(this), name, frame);
}

template <class C, class K> void AnimTypedChannel<C, K>::GrowCapacity()
{
    AnimTypedOps<C>::GrowCapacity(static_cast<C*>(this));
}

#endif
