// TavuPreferences: the application's preferences record, kept in the user
// settings store and referred to by its key names.
//
// Each member is named by its settings key and starts with its default. The
// store keeps text; the member's type picks the typed accessor on both
// sides: colour "r g b a" (each clamped to 0..255 on reading), int "%ld",
// bool "TRUE"/"FALSE" ("true" or "1" in any letter case read as true,
// anything else false), float "%f", string as is. Numbers are written and
// read in the C numeric locale.
//
// The keys beginning with Proj are the defaults of new documents. The
// folder of the file dialogs ("CurrentDirectory") is no member: it is the
// framework's remembered folder (KW_CurrentFolder), written by the
// application separately.
//
// The record is process-wide (gPrefs) and used on the main thread, except
// DefaultInterp, which render threads read (new keys take its kind), hence
// atomic.
#ifndef TAVU_UI_CORE_KW_SETTINGS_PREFS_H
#define TAVU_UI_CORE_KW_SETTINGS_PREFS_H

#include <atomic>

#include "foundation/kw_color.h"
#include "foundation/kw_string.h"

class KW_Message;

// Display quality bits of QualityFlags and of each canvas's and layer's own
// set.
enum {
    kQualityFastBuffer = 0x001,
    kQualityConstructionCurves = 0x002,
    kQualityFills = 0x004,
    kQualityOutlines = 0x008,
    kQualityImages = 0x010,
    kQualitySmoothImages = 0x020,
    kQualityMasking = 0x040,
    kQualityTransparency = 0x080,
    kQualityAntialiasing = 0x100,
    kQualityBrushes = 0x200,
};

struct TavuPreferences {
    TavuPreferences(); // every member at its default
    TavuPreferences(const TavuPreferences&) = delete;
    TavuPreferences& operator=(const TavuPreferences&) = delete;

    // Puts every member back to its default.
    void SetDefaults();

    // Editor colours
    rgb_color TavuColBack;          // 240 240 240 255: canvas background
    rgb_color TavuColObj;           // 51 102 102 255: objects of the current layer
    rgb_color TavuColSel;           // 255 0 0 255: selection
    rgb_color TavuColInac;          // 203 152 152 255: inactive items, safe zones
    rgb_color TavuColFill;          // 255 255 255 255: fill of new shapes
    rgb_color TavuColLine;          // 0 0 0 255: line of new shapes
    int QualityFlags;               // 0x5E: display quality bits of the canvas
    int PreferredFormat;            // 0: output format last chosen for export
    bool AutoLockKeys;              // true
    bool ScaleCompensation;         // true
    bool GapFilling;                // false; forced to false when read
    bool ConstructionCurves;        // false
    bool AutoNaming;                // false
    bool ZoomBox;                   // false
    bool MarkZero;                  // false
    bool DisableAudioFeedback;      // false
    bool SMPTE;                     // false
    bool DegreesInTimeline;         // false
    bool DisableCursors;            // false
    int InsertTextFont;             // 0
    KW_String InsertTextText;       // "Text"
    bool InsertTextOneFill;         // true
    bool InsertText_CenterH;        // true
    std::atomic<int> DefaultInterp; // 1 (smooth): interpolation of new keys
    // Defaults of new documents
    int ProjWidth;         // 320
    int ProjHeight;        // 240
    float ProjFPS;         // 24
    int ProjStart;         // 1
    int ProjEnd;           // 72
    rgb_color ProjBackCol; // 234 234 234 255
    bool ProjDofEnabled;   // false
    float ProjDofDistance; // 2
    float ProjDofRange;    // 1
    float ProjDofBlur;     // 0.05
    bool ProjEnable3D;     // true
    bool ProjDepthSort;    // false
    bool ProjDistanceSort; // false
    int ProjNoise;         // 0
};

// The process-wide preferences.
extern TavuPreferences gPrefs;

// Reads every key present in the store, in the order above (an absent key
// keeps the member's value), then switches "Fast buffer", "Antialiasing"
// and "Brushes" off and "Construction curves", "Fills" and "Images" on in
// QualityFlags, and sets GapFilling to false.
void ReadPreferences(const KW_Message& store, TavuPreferences* prefs);

// Writes every member into the store in the order above, replacing stored
// values and appending absent keys.
void WritePreferences(KW_Message* store, const TavuPreferences& prefs);

#endif
