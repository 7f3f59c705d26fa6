// The built-in pictures of the channel groups: one 24 x 17, 32-bit icon per
// channel id, shown in the timeline's icon column and in the dialogs that
// list a layer's groups. The pixels are made by tools/datagen and compiled
// in (channelgroupicons_data.cpp).
#ifndef TAVU_LIB_TAVU_CHANNELGROUPICONS_H
#define TAVU_LIB_TAVU_CHANNELGROUPICONS_H

#include <cstdint>

#include "foundation/kw_bitmap.h"

const int kChannelGroupIconWidth = 24;
const int kChannelGroupIconHeight = 17;

// The icon of the channel group with this id, null for an id without one.
// The pictures are made once, on the first call from any thread, and only
// read afterwards.
const KW_BitmapInfo* ChannelGroupIcon(int id);

// The generated pixels of one icon: words alpha, red, green, blue from the
// top byte down, rows top to bottom.
struct ChannelGroupIconData {
    int id;
    const uint32_t* words;
};
extern const ChannelGroupIconData kChannelGroupIconData[];
extern const int kChannelGroupIconCount;

#endif
