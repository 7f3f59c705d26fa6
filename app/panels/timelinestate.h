// The timeline's process-wide state, shared with the editing canvas, the
// main window's playback and the Timeline Settings dialog, and the table of
// the channel groups that layers describe.
//
// - gChannelShown: whether rows of each channel id (index = id - 10000) are
//   shown; loaded from the user settings by the first timeline view and
//   written back by every view's destructor ("channel_on_0" .. "channel_on_63").
// - gOnionFrames: the 8 onion-skin frames (kOnionEmpty = empty slot; a slot
//   is set when it is kOnionSetMin or more), gOnionRelative (the frames move
//   with the current frame), gOnionSelectedLayerOnly. Not saved.
// - gLoopStart, gLoopEnd: the playback loop range (-1 = none). Not saved.
//
// The canvas and the main window know the same state by the names
// OnionSkinFrames, OnionSkinSelectedOnly, PlayRangeStart and PlayRangeEnd;
// those are references to the variables here, not copies.
//
// Main thread only.
#ifndef TAVU_APP_TIMELINESTATE_H
#define TAVU_APP_TIMELINESTATE_H

#include <cstdint>

#include "foundation/kw_color.h"

class KW_Message;

// Channel ids run from kChannelIdBase to kChannelIdBase + kChannelIdCount - 1.
const int kChannelIdBase = 10000;
const int kChannelIdCount = 64;
const int kOnionSlots = 8;
const int kOnionEmpty = -100000;
const int kOnionSetMin = -99999;
const int kNoLoopFrame = -1;

extern bool gChannelShown[kChannelIdCount];
extern int gOnionFrames[kOnionSlots];
extern bool gOnionRelative;
extern bool gOnionSelectedLayerOnly;
extern int gLoopStart;
extern int gLoopEnd;

// The names the canvas and the main window's playback use.
inline constexpr int (&OnionSkinFrames)[kOnionSlots] = gOnionFrames;
inline constexpr bool& OnionSkinSelectedOnly = gOnionSelectedLayerOnly;
inline constexpr int& PlayRangeStart = gLoopStart;
inline constexpr int& PlayRangeEnd = gLoopEnd;

// One entry of the channel-group table: the id, the English name (the
// string-table default under the id), whether rows of the id are shown by
// default, the row colour of graph mode and whether the curve is shown in
// graph mode by default.
struct TimelineChannelKind {
    int id;
    const char* name;
    bool shown;
    rgb_color color;
    bool graph;
};

// The 40 channel groups, by id.
const TimelineChannelKind* TimelineChannelKinds(int* count);
// Whether a slot of gOnionFrames holds a frame.
inline bool OnionSlotIsSet(int value)
{
    return value >= kOnionSetMin;
}
// Empties every onion slot and clears both onion flags.
void ClearOnionSkins();
// gChannelShown's defaults, then each entry found in the store.
void LoadChannelShown(const KW_Message& store);
// Writes every entry of gChannelShown into the store.
void SaveChannelShown(KW_Message* store);
// Whether rows of the channel id are shown; ids outside the table are.
bool ChannelIdShown(int id);
// The id a new key of the id also shows in (Point Motion also in Selected
// Point Motion, ...), 0 when none.
int PairedChannelId(int id);

#endif
