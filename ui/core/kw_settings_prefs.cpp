/*
 * Holds the process-wide preferences and moves them to and from a settings store. TAVU_PREFERENCES
 * lists each stored member once; reading and writing expand it with a macro that stringizes the
 * member name as its key and calls the Read or Write overload chosen by the member's type. A new
 * member therefore needs a list entry, a default in SetDefaults and, for a new type, both
 * overloads.
 */
#include "ui/core/kw_settings_prefs.h"

#include "ui/core/kw_message.h"

// The stored members in reading and writing order.
// clang-format off
#define TAVU_PREFERENCES(X) \
    X(TavuColBack) X(TavuColObj) X(TavuColSel) X(TavuColInac) X(TavuColFill) X(TavuColLine) \
    X(QualityFlags) X(PreferredFormat) X(AutoLockKeys) X(ScaleCompensation) X(GapFilling) \
    X(ConstructionCurves) X(AutoNaming) X(ZoomBox) X(MarkZero) X(DisableAudioFeedback) \
    X(SMPTE) X(DegreesInTimeline) X(DisableCursors) X(InsertTextFont) X(InsertTextText) \
    X(InsertTextOneFill) X(InsertText_CenterH) X(DefaultInterp) X(ProjWidth) X(ProjHeight) \
    X(ProjFPS) X(ProjStart) X(ProjEnd) X(ProjBackCol) X(ProjDofEnabled) X(ProjDofDistance) \
    X(ProjDofRange) X(ProjDofBlur) X(ProjEnable3D) X(ProjDepthSort) X(ProjDistanceSort) \
    X(ProjNoise)
// clang-format on

namespace {

// Typed reads: an absent key leaves the value as it is.
void Read(const KW_Message& store, const char* key, rgb_color* value)
{
    store.FindColor(key, value);
}

void Read(const KW_Message& store, const char* key, int* value)
{
    // Starts from the member's value, so an absent or unconvertible key leaves it unchanged; the
    // cast narrows a long beyond int range.
    long v = *value;
    if (store.FindLong(key, &v))
        *value = (int)v;
}

void Read(const KW_Message& store, const char* key, std::atomic<int>* value)
{
    // Render threads reading DefaultInterp meanwhile see either the old or the new value.
    int v = value->load();
    Read(store, key, &v);
    value->store(v);
}

void Read(const KW_Message& store, const char* key, bool* value)
{
    store.FindBool(key, value);
}

void Read(const KW_Message& store, const char* key, float* value)
{
    store.FindFloat(key, value);
}

void Read(const KW_Message& store, const char* key, KW_String* value)
{
    const char* text;
    if (store.FindString(key, &text))
        value->Set(text);
}

void Write(KW_Message* store, const char* key, const rgb_color& value)
{
    store->AddColor(key, value);
}

void Write(KW_Message* store, const char* key, int value)
{
    store->AddInt(key, value);
}

void Write(KW_Message* store, const char* key, const std::atomic<int>& value)
{
    store->AddInt(key, value.load());
}

void Write(KW_Message* store, const char* key, bool value)
{
    store->AddBool(key, value);
}

void Write(KW_Message* store, const char* key, float value)
{
    store->AddFloat(key, value);
}

void Write(KW_Message* store, const char* key, const KW_String& value)
{
    store->AddString(key, value.Text());
}

} // namespace

// Its constructor runs SetDefaults, so every member holds its default before any store is read.
TavuPreferences gPrefs;

TavuPreferences::TavuPreferences()
{
    SetDefaults();
}

void TavuPreferences::SetDefaults()
{
    TavuColBack = MakeColor(240, 240, 240, 255);
    TavuColObj = MakeColor(51, 102, 102, 255);
    TavuColSel = MakeColor(255, 0, 0, 255);
    TavuColInac = MakeColor(203, 152, 152, 255);
    TavuColFill = MakeColor(255, 255, 255, 255);
    TavuColLine = MakeColor(0, 0, 0, 255);
    QualityFlags = 0x5E;
    PreferredFormat = 0;
    AutoLockKeys = true;
    ScaleCompensation = true;
    GapFilling = false;
    ConstructionCurves = false;
    AutoNaming = false;
    ZoomBox = false;
    MarkZero = false;
    DisableAudioFeedback = false;
    SMPTE = false;
    DegreesInTimeline = false;
    DisableCursors = false;
    InsertTextFont = 0;
    InsertTextText.Set("Text");
    InsertTextOneFill = true;
    InsertText_CenterH = true;
    DefaultInterp = 1;
    ProjWidth = 320;
    ProjHeight = 240;
    ProjFPS = 24.0f;
    ProjStart = 1;
    ProjEnd = 72;
    ProjBackCol = MakeColor(234, 234, 234, 255);
    ProjDofEnabled = false;
    ProjDofDistance = 2.0f;
    ProjDofRange = 1.0f;
    ProjDofBlur = 0.05f;
    ProjEnable3D = true;
    ProjDepthSort = false;
    ProjDistanceSort = false;
    ProjNoise = 0;
}

void ReadPreferences(const KW_Message& store, TavuPreferences* prefs)
{
    if (prefs == nullptr)
        return;
// E.g. X(ProjFPS) becomes Read(store, "ProjFPS", &prefs->ProjFPS), which picks the float overload.
#define TAVU_READ(name) Read(store, #name, &prefs->name);
    // After all keys are read, QualityFlags is overridden whatever was stored: e.g. a stored 0x101
    // gives 0x101 & ~0x301 = 0x000, then | 0x016 = 0x016.
    TAVU_PREFERENCES(TAVU_READ)
#undef TAVU_READ
    prefs->QualityFlags =
        (prefs->QualityFlags & ~(kQualityFastBuffer | kQualityAntialiasing | kQualityBrushes)) |
        kQualityConstructionCurves | kQualityFills | kQualityImages;
    // Gap filling never survives a restart, whatever the file says.
    prefs->GapFilling = false;
}

void WritePreferences(KW_Message* store, const TavuPreferences& prefs)
{
    // A null store writes nothing; each Write replaces a key already in the store or appends it,
    // so only newly appended keys follow the list order.
    if (store == nullptr)
        return;
#define TAVU_WRITE(name) Write(store, #name, prefs.name);
    TAVU_PREFERENCES(TAVU_WRITE)
#undef TAVU_WRITE
}
