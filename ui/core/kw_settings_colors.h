// The interface colour scheme: 38 process-wide colours, each named by its
// settings key ("BackCol", "WidgetFill", ...), always with alpha 255.
//
// They hold their defaults from program start. The application object reads
// them from the user settings at start-up (KW_LoadInterfaceColors) and
// stores them back at the end (KW_SaveInterfaceColors), keys in the order of
// the members below. BackCol is also the colour of every new off-screen
// pane image. Main thread only.
#ifndef TAVU_UI_CORE_KW_SETTINGS_COLORS_H
#define TAVU_UI_CORE_KW_SETTINGS_COLORS_H

#include <cstdint>

#include "foundation/kw_color.h"

class KW_Message;

struct KW_InterfaceColors {
    rgb_color BackCol;
    rgb_color Light1;
    rgb_color Light2;
    rgb_color Dark1;
    rgb_color Dark2;
    rgb_color Text;
    rgb_color DisabledText;
    rgb_color HighlightedText;
    rgb_color WidgetOutline;
    rgb_color WidgetFill;
    rgb_color WidgetHighlight;
    rgb_color WidgetShadow;
    rgb_color MenuBackground;
    rgb_color DialogBackground;
    rgb_color TextBackground;
    rgb_color DisabledTextBackground;
    rgb_color TextHighlight;
    rgb_color ButtonGradient1;
    rgb_color ButtonGradient2;
    rgb_color BoxOutline;
    rgb_color BoxGradient1;
    rgb_color BoxGradient2;
    rgb_color AlertGradient1;
    rgb_color AlertGradient2;
    rgb_color TabBackground;
    rgb_color TabGradient1;
    rgb_color TabGradient2;
    rgb_color ToolTipBackground;
    rgb_color ProgressBackground1;
    rgb_color ProgressBackground2;
    rgb_color ProgressGradient1;
    rgb_color ProgressGradient2;
    rgb_color ScrollGradient1;
    rgb_color ScrollGradient2;
    rgb_color ThumbGradient1;
    rgb_color ThumbGradient2;
    rgb_color SliderGradient1;
    rgb_color SliderGradient2;
};

const int32_t kInterfaceColorCount = 38;

// The process-wide colours.
extern KW_InterfaceColors gColors;

// The key of colour i in table order ("" outside 0..37).
const char* KW_InterfaceColorKey(int32_t index);
// The colour of the key (names compared exactly), null when none.
rgb_color* KW_FindInterfaceColor(const char* key);
// Puts every colour back to its default.
void KW_ResetInterfaceColors();

// Every colour key found in the store replaces that colour, whose alpha is
// then 255; absent keys keep their colours.
void KW_LoadInterfaceColors(const KW_Message& store);
// When the store holds at least one pair, all 38 colours are stored in it in
// table order; an empty store is left empty.
void KW_SaveInterfaceColors(KW_Message* store);

#endif
