/*
 * Keeps the process-wide interface colours and their defaults in one table that pairs each
 * settings key with a pointer to its member of KW_InterfaceColors and its default red, green and
 * blue. Defaults, lookup by key, key by index, reset, load and save all walk that same table. The
 * row order is therefore the index order of KW_InterfaceColorKey and the order keys are saved in.
 */
#include "ui/core/kw_settings_colors.h"

#include <cstddef>
#include <cstring>

#include "ui/core/kw_message.h"

namespace {

// One row per colour: the settings key, which member it fills through a pointer to member, and the
// default channels; alpha is not kept because defaults always use 255.
struct ColorEntry {
    const char* key;
    rgb_color KW_InterfaceColors::*member;
    uint8_t r, g, b;
};

// Stringizes the member name, so key and member cannot differ; e.g. KW_COLOR(Text, 0, 0, 0) gives
// {"Text", &KW_InterfaceColors::Text, 0, 0, 0}.
#define KW_COLOR(name, r, g, b)                                                                              \
    {                                                                                                        \
#name, &KW_InterfaceColors::name, r, g, b                                                            \
    }

constexpr ColorEntry kColorTable[kInterfaceColorCount] = {
    KW_COLOR(BackCol, 216, 216, 216),
    KW_COLOR(Light1, 241, 241, 241),
    KW_COLOR(Light2, 255, 255, 255),
    KW_COLOR(Dark1, 184, 184, 184),
    KW_COLOR(Dark2, 96, 96, 96),
    KW_COLOR(Text, 0, 0, 0),
    KW_COLOR(DisabledText, 160, 160, 160),
    KW_COLOR(HighlightedText, 245, 248, 250),
    KW_COLOR(WidgetOutline, 26, 53, 102),
    KW_COLOR(WidgetFill, 241, 245, 247),
    KW_COLOR(WidgetHighlight, 255, 255, 255),
    KW_COLOR(WidgetShadow, 181, 201, 237),
    KW_COLOR(MenuBackground, 236, 236, 222),
    KW_COLOR(DialogBackground, 247, 247, 239),
    KW_COLOR(TextBackground, 245, 248, 250),
    KW_COLOR(DisabledTextBackground, 225, 230, 240),
    KW_COLOR(TextHighlight, 114, 121, 184),
    KW_COLOR(ButtonGradient1, 255, 255, 255),
    KW_COLOR(ButtonGradient2, 223, 232, 237),
    KW_COLOR(BoxOutline, 194, 205, 224),
    KW_COLOR(BoxGradient1, 247, 247, 239),
    KW_COLOR(BoxGradient2, 236, 236, 222),
    KW_COLOR(AlertGradient1, 247, 247, 239),
    KW_COLOR(AlertGradient2, 221, 221, 208),
    KW_COLOR(TabBackground, 243, 244, 240),
    KW_COLOR(TabGradient1, 255, 255, 255),
    KW_COLOR(TabGradient2, 176, 195, 210),
    KW_COLOR(ToolTipBackground, 238, 238, 186),
    KW_COLOR(ProgressBackground1, 241, 245, 247),
    KW_COLOR(ProgressBackground2, 234, 204, 204),
    KW_COLOR(ProgressGradient1, 239, 243, 245),
    KW_COLOR(ProgressGradient2, 161, 184, 201),
    KW_COLOR(ScrollGradient1, 239, 243, 245),
    KW_COLOR(ScrollGradient2, 195, 208, 215),
    KW_COLOR(ThumbGradient1, 176, 195, 210),
    KW_COLOR(ThumbGradient2, 134, 163, 186),
    KW_COLOR(SliderGradient1, 202, 220, 230),
    KW_COLOR(SliderGradient2, 104, 155, 184),
};

#undef KW_COLOR

// Constant, so that the colours hold their defaults before any code runs.
constexpr KW_InterfaceColors DefaultColors()
{
    // Value-initialised so every member has a value before the table rows assign theirs.
    KW_InterfaceColors colors{};
    for (const ColorEntry& e : kColorTable)
        colors.*e.member = rgb_color{e.r, e.g, e.b, 255};
    return colors;
}

} // namespace

// Set from a constant expression, so the colours hold their defaults during static initialisation,
// before any start-up code reads them.
KW_InterfaceColors gColors = DefaultColors();

const char* KW_InterfaceColorKey(int32_t index)
{
    // The range check keeps -1 or 38 from reading past the table; both give "".
    return index >= 0 && index < kInterfaceColorCount ? kColorTable[index].key : "";
}

// Returns a pointer into gColors itself, so a caller's write changes the live colour.
rgb_color* KW_FindInterfaceColor(const char* key)
{
    if (key == nullptr)
        return nullptr;
    for (const ColorEntry& e : kColorTable) {
        if (std::strcmp(e.key, key) == 0)
            return &(gColors.*e.member);
    }
    return nullptr;
}

void KW_ResetInterfaceColors()
{
    gColors = DefaultColors();
}

void KW_LoadInterfaceColors(const KW_Message& store)
{
    for (const ColorEntry& e : kColorTable) {
        rgb_color& color = gColors.*e.member;
        // FindColor writes straight into the live colour, and only when the key exists; alpha is
        // then forced to 255 whatever the text said, e.g. "1 2 3 0" gives 1 2 3 255.
        if (store.FindColor(e.key, &color))
            color.a = 255;
    }
}

void KW_SaveInterfaceColors(KW_Message* store)
{
    // An empty store stays empty, so SaveSettingsFile then writes nothing; a non-empty one gets
    // all 38 keys.
    if (store == nullptr || store->CountFields() == 0)
        return;
    for (const ColorEntry& e : kColorTable)
        store->AddColor(e.key, gColors.*e.member);
}
