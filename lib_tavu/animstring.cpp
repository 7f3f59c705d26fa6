/*
 * Backs the text channel. AnimTypedOps evaluates it step by step, so a text holds until the next
 * key. GetSurroundingValues adds the blend view a switch layer uses: it finds the texts on either
 * side of a frame and how far the frame lies between them.
 */
#include "lib_tavu/animstring.h"

#include <cstdint>

#include "lib_tavu/animtypedops.h"

template class AnimTypedChannel<AnimString, KW_String>;

typedef AnimTypedOps<AnimString> Ops;

AnimString::AnimString()
{
    Ops::Init(this);
}

AnimString::AnimString(const AnimString& other) : AnimTypedChannel(other), value(other.value) {}

AnimString& AnimString::operator=(const AnimString& other)
{
    if (this != &other) {
        AnimTypedChannel::operator=(other);
        value = other.value;
    }
    return *this;
}

AnimString::~AnimString() {}

void AnimString::SetValue(int frame, const char* text)
{
    // The text may point into this channel: copy it first.
    Ops::SetValue(this, frame, KW_String(text));
}

const char* AnimString::GetValue(int frame)
{
    // EvalStep points into a key value or into fScratch, so the text lives only until the next
    // edit or evaluation.
    return Ops::EvalStep(this, frame)->Text();
}

int64_t AnimString::KeyTextBytes() const
{
    int64_t bytes = 0;
    for (int i = 0; i < CountKeys(); i++)
        bytes += fValues[i].Length();
    return bytes;
}

void AnimString::GetSurroundingValues(int frame, KW_String& from, KW_String& to, float& t)
{
    from.Set("");
    to.Set("");
    t = 0.0f;
    // Keys and records are read from the active action when one is on, just as evaluation does.
    AnimString* e = static_cast<AnimString*>(Edited());
    int n = e->fNumKeys;
    if (n == 0)
        return;
    const int* f = e->fKeyFrames;
    int d = e->ClosestOwn(frame);
    const KeyInterp r = e->fInterps[d];

    // The cycle map only applies after the cycle key; at the key itself and
    // before the first key the key's own text decides.
    if (r.kind == INTERP_CYCLE && frame > f[d]) {
        // Example: a mapped frame of 15 under keys at 10 and 20 gives t = 0.5 between their texts.
        int m = CycleFrame(frame, f[d], CycleTarget(f[d], r));
        int i = e->ClosestOwn(m);
        int ef = f[i];
        int gf = (i + 1 < n) ? f[i + 1] : ef;
        from.Set(e->GetValue(ef));
        to.Set(e->GetValue(gf));
        t = (ef == gf) ? 1.0f
                       : static_cast<float>(static_cast<int64_t>(m) - ef) /
                             static_cast<float>(static_cast<int64_t>(gf) - ef);
        return;
    }

    if (r.kind == INTERP_POSE) {
        // Copied because the next GetValue may overwrite the text the returned pointer shows.
        KW_String cur(e->GetValue(frame));
        int a = frame;
        while (a > f[d] && cur == e->GetValue(a - 1))
            a--;
        from.Set(e->GetValue(a));
        // The forward search stops at the last key, or 200 frames on once past it; when no change
        // is found, b lies one frame beyond that limit.
        int64_t limit = (frame >= f[n - 1]) ? static_cast<int64_t>(frame) + 200 : f[n - 1];
        if (limit > INT32_MAX - 1)
            limit = INT32_MAX - 1;
        int b = static_cast<int>(limit) + 1;
        for (int x = frame; x <= limit; x++) {
            if (from != e->GetValue(x)) {
                b = x;
                break;
            }
        }
        to.Set(e->GetValue(b));
        // Example: texts changing at frames 12 and 18 give a = 12, b = 18 and t = 0.5 at frame 15.
        t = static_cast<float>(static_cast<int64_t>(frame) - a) /
            static_cast<float>(static_cast<int64_t>(b) - a);
        return;
    }

    if (n >= 2 && frame < f[n - 1]) {
        from.Set(e->fValues[d]);
        to.Set(e->fValues[d + 1]);
        t = static_cast<float>(static_cast<int64_t>(frame) - f[d]) /
            static_cast<float>(static_cast<int64_t>(f[d + 1]) - f[d]);
    } else {
        from.Set(e->fValues[d]);
        to.Set(e->fValues[d]);
    }
}

void AnimString::WriteKeyValue(KW_IoStream* stream, const KeyValue& v)
{
    stream->WriteQuoted(v.Text());
}

bool AnimString::ReadKeyValue(KW_IoStream* stream, KeyValue& v)
{
    return stream->ReadQuoted(v);
}
