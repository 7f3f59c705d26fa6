// The timeline's process-wide state and the channel-group table.
#include "app/panels/timelinestate.h"

#include <cstdio>

#include "ui/core/kw_message.h"

// The defaults until the first timeline view loads the user's choice:
// hidden are 3 to 7, 9 to 13, 22 to 29, 34 to 39, 62 and 63.
bool gChannelShown[kChannelIdCount] = {
    true,  true,  true,  false, false, false, false, false, true,  false, false, false, false,
    false, true,  true,  true,  true,  true,  true,  true,  true,  false, false, false, false,
    false, false, false, false, true,  true,  true,  true,  false, false, false, false, false,
    false, true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,
    true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  false, false};
// All eight onion slots start empty. OnionSlotIsSet counts only values from kOnionSetMin upward as
// frames, so kOnionEmpty, one below that threshold, marks a free slot.
int gOnionFrames[kOnionSlots] = {kOnionEmpty, kOnionEmpty, kOnionEmpty, kOnionEmpty,
                                 kOnionEmpty, kOnionEmpty, kOnionEmpty, kOnionEmpty};
// These two flags start cleared, and ClearOnionSkins puts them back to false along with the slots.
// Nothing writes any onion state to the user settings.
bool gOnionRelative = false;
bool gOnionSelectedLayerOnly = false;
// The loop range starts unset. TimelineView's constructor, its destructor and SetDocument with no
// document each put both ends back to kNoLoopFrame.
int gLoopStart = kNoLoopFrame;
int gLoopEnd = kNoLoopFrame;

namespace {

// This prefix starts every settings key, and the index follows it. For example, index 5 gives
// "channel_on_5".
const char* const kShownKeyPrefix = "channel_on_";

// Each entry's id minus kChannelIdBase indexes gChannelShown, so 10040 maps to index 40. The table
// fills 40 of the 64 indices, and ids such as 10014 have a slot but no entry. Each entry's shown
// field agrees with ShownByDefault for its index, for example false for 10009 (index 9) and true
// for 10008 (index 8).
const TimelineChannelKind kKinds[] = {
    {10000, "Layer Translation", true, {192, 96, 96, 255}, true},
    {10001, "Layer Scale", true, {96, 192, 96, 255}, true},
    {10002, "Layer Z Rotation", true, {96, 96, 192, 255}, true},
    {10003, "Layer Y Rotation", false, {192, 96, 192, 255}, false},
    {10004, "Layer X Rotation", false, {192, 96, 192, 255}, false},
    {10005, "Layer Horizontal Flip", false, {192, 192, 96, 255}, false},
    {10006, "Layer Vertical Flip", false, {96, 192, 192, 255}, false},
    {10007, "Layer Shear", false, {192, 0, 96, 255}, false},
    {10008, "Layer Visibility", true, {128, 128, 128, 255}, false},
    {10009, "Layer Blur", false, {0, 96, 192, 255}, false},
    {10010, "Layer Opacity", false, {0, 96, 96, 255}, false},
    {10011, "Layer Shadow", false, {0, 0, 0, 255}, false},
    {10012, "Layer Shading", false, {0, 0, 0, 255}, false},
    {10013, "Layer Motion Blur", false, {128, 128, 128, 255}, false},
    {10020, "Point Motion", true, {0, 0, 0, 255}, false},
    {10021, "Selected Point Motion", true, {192, 96, 192, 255}, false},
    {10022, "Point Curvature", false, {96, 0, 192, 255}, false},
    {10023, "Selected Point Curvature", false, {96, 0, 192, 255}, false},
    {10024, "Fill Color", false, {0, 0, 0, 255}, false},
    {10025, "Selected Fill Color", false, {0, 0, 0, 255}, false},
    {10026, "Line Color", false, {0, 0, 0, 255}, false},
    {10027, "Selected Line Color", false, {0, 0, 0, 255}, false},
    {10028, "Line Width", false, {0, 0, 0, 255}, false},
    {10029, "Selected Line Width", false, {192, 0, 96, 255}, false},
    {10030, "Bone Angle", true, {0, 0, 0, 255}, false},
    {10031, "Selected Bone Angle", true, {192, 96, 192, 255}, false},
    {10032, "Bone Translation", true, {0, 0, 0, 255}, false},
    {10033, "Selected Bone Translation", true, {96, 0, 192, 255}, false},
    {10034, "Bone Scale", false, {0, 0, 0, 255}, false},
    {10035, "Selected Bone Scale", false, {96, 0, 255, 255}, false},
    {10036, "Bone Lock", false, {0, 0, 0, 255}, false},
    {10037, "Selected Bone Lock", false, {0, 0, 0, 255}, false},
    {10038, "Bone Dynamics", false, {0, 0, 0, 255}, false},
    {10039, "Selected Bone Dynamics", false, {0, 0, 0, 255}, false},
    {10040, "Switch Layer", true, {192, 96, 192, 255}, false},
    {10050, "Particles On/Off", true, {192, 96, 192, 255}, false},
    {10060, "Camera Tracking", true, {255, 96, 0, 255}, false},
    {10061, "Camera Zoom", true, {0, 255, 96, 255}, false},
    {10062, "Camera Roll", false, {0, 96, 255, 255}, false},
    {10063, "Camera Pan/Tilt", false, {96, 0, 255, 255}, false},
};

// This repeats gChannelShown's initial pattern so LoadChannelShown can restore a default for any
// index. Index 8 gives true, and indices 9 and 63 give false.
bool ShownByDefault(int index)
{
    return !((index >= 3 && index <= 7) || (index >= 9 && index <= 13) || (index >= 22 && index <= 29) ||
             (index >= 34 && index <= 39) || index == 62 || index == 63);
}

void ShownKey(int index, char* out, size_t size)
{
    // snprintf truncates to size. The 32-byte buffers used below hold every key up to index 63.
    std::snprintf(out, size, "%s%d", kShownKeyPrefix, index);
}

} // namespace

// The pointer is to a static table, so it stays valid for the whole process. A null count is
// allowed and is simply not written.
const TimelineChannelKind* TimelineChannelKinds(int* count)
{
    if (count != nullptr)
        *count = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));
    return kKinds;
}

// The loop range is left untouched. Callers reset gLoopStart and gLoopEnd themselves.
void ClearOnionSkins()
{
    for (int& slot : gOnionFrames)
        slot = kOnionEmpty;
    gOnionRelative = false;
    gOnionSelectedLayerOnly = false;
}

void LoadChannelShown(const KW_Message& store)
{
    char key[32];
    for (int i = 0; i < kChannelIdCount; i++) {
        // The default is written before FindBool is given the same element's address. A value from
        // an earlier load therefore never carries over into this one.
        gChannelShown[i] = ShownByDefault(i);
        ShownKey(i, key, sizeof(key));
        store.FindBool(key, &gChannelShown[i]);
    }
}

void SaveChannelShown(KW_Message* store)
{
    // A null store, such as when no application object exists, means nothing is saved.
    if (store == nullptr)
        return;
    char key[32];
    // All 64 indices are written, including those with no table entry, so the next
    // LoadChannelShown finds a key for each one.
    for (int i = 0; i < kChannelIdCount; i++) {
        ShownKey(i, key, sizeof(key));
        store->AddBool(key, gChannelShown[i]);
    }
}

bool ChannelIdShown(int id)
{
    // For example, 10008 reads index 8. Ids 9999 and 10064 fall outside the table and count as
    // shown.
    const int index = id - kChannelIdBase;
    if (index < 0 || index >= kChannelIdCount)
        return true;
    return gChannelShown[index];
}

int PairedChannelId(int id)
{
    // Each listed id maps to the next id, for example 10030 to 10031. Every other id, including
    // the Selected ids themselves, returns 0.
    switch (id) {
    case 10020:
    case 10022:
    case 10024:
    case 10026:
    case 10030:
    case 10032:
    case 10034:
    case 10036:
        return id + 1;
    default:
        return 0;
    }
}
