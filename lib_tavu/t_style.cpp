/*
 * Builds a style with default values, writes and reads its block field by field in one fixed
 * order, and copies one style into another by writing it to a memory stream and reading it back.
 * The style owns the effects in its three slots: the destructor and Read delete them through
 * DeleteEffects, and the soft-edge and shading setters only fill empty slots 1 and 2. The brush
 * image pointers are a cache that Read clears and ResolveBrush fills from a brush record found by
 * name.
 */
#include "lib_tavu/t_style.h"

#include "foundation/kw_iostream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/ss_shaded.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_shapestyle.h"

namespace {

const float kDefaultLineWidth = 1.0f / 240.0f;
const float kDefaultBrushJitter = 6.2831855f; // 2 pi
const float kDefaultBrushSpacing = 0.25f;
// Room for a style block in a copy; the stream grows as needed.
const int32_t kCopyStreamCapacity = 128;

} // namespace

T_Style::T_Style(int frame)
    : fDefineFillCol(true),
      fDefineLineWidth(true),
      fLineWidth(kDefaultLineWidth),
      fDefineLineCol(true),
      fBrushRenderImage(nullptr),
      fBrushViewImage(nullptr),
      fBrushAlign(false),
      fBrushJitter(kDefaultBrushJitter),
      fBrushSpacing(kDefaultBrushSpacing),
      fBrushSteady(true)
{
    for (int i = 0; i < kEffectSlots; i++)
        fEffects[i] = nullptr;
    fFillCol.SetValue(0, MakeColor(255, 255, 255, 255));
    fLineCol.SetValue(0, MakeColor(0, 0, 0, 255));
    // The keys at frame 0 are set first, so that evaluating the channels at the frame uses them.
    SetCurFrame(frame);
}

T_Style::~T_Style()
{
    DeleteEffects();
}

T_Style& T_Style::operator=(const T_Style& other)
{
    if (this == &other)
        return *this;
    KW_MemStream stream;
    // When the memory stream cannot be opened, this style is left as it was.
    if (stream.OpenWrite(kCopyStreamCapacity) != 0)
        return *this;
    // Writing evaluates nothing; it only shares the first key value with the
    // channels' actions, which already holds.
    const_cast<T_Style&>(other).Write(&stream);
    stream.Rewind();
    // Read deletes this style's own effects and clears its brush image cache before refilling, so
    // the old effects are not leaked and the images are looked up again for the copied brush name.
    Read(&stream);
    return *this;
}

void T_Style::DeleteEffects()
{
    for (int i = 0; i < kEffectSlots; i++) {
        delete fEffects[i];
        fEffects[i] = nullptr;
    }
}

void T_Style::Write(KW_IoStream* stream)
{
    stream->WriteIndent();
    stream->WriteQuoted(fName.Text());
    stream->WriteNewline();
    stream->Indent();

    stream->WriteIndent();
    stream->WriteBool(fDefineFillCol);
    stream->WriteNewline();
    fFillCol.Write(stream, true);

    stream->WriteIndent();
    stream->WriteBool(fDefineLineWidth);
    stream->WriteSpace();
    stream->WriteFloat(fLineWidth);
    stream->WriteNewline();

    stream->WriteIndent();
    stream->WriteBool(fDefineLineCol);
    stream->WriteNewline();
    fLineCol.Write(stream, true);

    stream->WriteIndent();
    stream->WriteQuoted(fBrushName.Text());
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteBool(fBrushAlign);
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteFloat(fBrushJitter);
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteFloat(fBrushSpacing);
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteBool(fBrushSteady);
    stream->WriteNewline();

    // Each slot writes its type, or -1 when empty, and then the effect's own block; Read uses the
    // type to know whether an effect block follows.
    for (int i = 0; i < kEffectSlots; i++) {
        T_ShapeStyle* effect = fEffects[i];
        stream->WriteIndent();
        stream->WriteInt(effect ? effect->StyleType() : -1);
        stream->WriteNewline();
        if (effect) {
            stream->WriteIndent();
            stream->WriteTab();
            effect->Write(stream);
            stream->WriteNewline();
        }
    }
    stream->Unindent();
}

bool T_Style::Read(KW_IoStream* stream)
{
    // The cached images belong to the previous brush name; clearing them makes ResolveBrush look
    // again.
    fBrushRenderImage = nullptr;
    fBrushViewImage = nullptr;
    // The slots are emptied first; the style owns what they held.
    DeleteEffects();

    // Fields are read in the order Write puts them; the first failure returns false, and the
    // fields read before it stay set.
    if (!stream->ReadQuoted(fName) || !stream->ReadBool(fDefineFillCol) || !fFillCol.Read(stream, false) ||
        !stream->ReadBool(fDefineLineWidth) || !stream->ReadFloat(fLineWidth) ||
        !stream->ReadBool(fDefineLineCol) || !fLineCol.Read(stream, false) ||
        !stream->ReadQuoted(fBrushName) || !stream->ReadBool(fBrushAlign) ||
        !stream->ReadFloat(fBrushJitter) || !stream->ReadFloat(fBrushSpacing) ||
        !stream->ReadBool(fBrushSteady))
        return false;

    for (int i = 0; i < kEffectSlots; i++) {
        int32_t type = -1;
        if (!stream->ReadInt(type))
            return false;
        if (type < 0)
            continue;
        // A type for which no effect is created ends the read with false.
        T_ShapeStyle* effect = CreateShapeStyleByType(type);
        if (!effect)
            return false;
        // The effect goes into its slot before its own Read, so that when that read fails it is
        // still owned and is deleted later.
        fEffects[i] = effect;
        if (!effect->Read(stream))
            return false;
    }
    return true;
}

void T_Style::SetCurFrame(int frame)
{
    fFillCol.SetCurFrame(frame);
    fLineCol.SetCurFrame(frame);
}

int T_Style::AnimDuration()
{
    // Starting at 0, a style with no keys and no effects has duration 0; for example, fill keys up
    // to frame 12, line keys up to 30 and an effect of 20 give 30.
    int duration = 0;
    if (fFillCol.Duration() > duration)
        duration = fFillCol.Duration();
    if (fLineCol.Duration() > duration)
        duration = fLineCol.Duration();
    for (int i = 0; i < kEffectSlots; i++) {
        if (fEffects[i] && fEffects[i]->AnimDuration() > duration)
            duration = fEffects[i]->AnimDuration();
    }
    return duration;
}

void T_Style::ResolveBrush()
{
    // A cached image returns early, so a brush is looked up only once until Read clears the cache.
    if (fBrushName.IsEmpty() || fBrushRenderImage)
        return;
    BrushImage* brush = FindBrush(fBrushName.Text());
    if (!brush)
        return;
    fBrushRenderImage = &brush->fRenderImage;
    fBrushViewImage = &brush->fViewImage;
}

int T_Style::FreeFillSlot() const
{
    // Index 2 (slot 3) is never offered, which leaves it to the outline effect.
    if (!fEffects[0])
        return 0;
    if (!fEffects[1])
        return 1;
    return -1;
}

void T_Style::SetSoftEdge(float blurRadius)
{
    int slot = FreeFillSlot();
    if (slot >= 0)
        fEffects[slot] = new SS_Soft(blurRadius);
}

void T_Style::SetShading(float lightAngle, float offset, float blur, rgb_color shadowColor)
{
    int slot = FreeFillSlot();
    if (slot >= 0)
        fEffects[slot] = new SS_Shaded(lightAngle, offset, blur, shadowColor);
}
