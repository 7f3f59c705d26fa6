// The pane's stand-in for the canvas layouts and playback: it takes their
// codes and keeps only the playing state (Play with a document starts it,
// Stop ends it), so that the keys and commands that start and stop
// playback work on it.
#include "app/mainlayer.h"
#include "app/tavumessages.h"

namespace {

const int kMsgPlay = kMsgRewind + 3;
const int kMsgPlayTick = kMsgRewind + 6;
const int kMsgLastLayout = kMsgLayoutSingle + 3;

} // namespace

bool MainLayer::HandleLayoutOrPlayback(int32_t code)
{
    if (code == kMsgPlay && Document() != nullptr)
        fPlaying = true;
    else if (code == kMsgStopPlayback)
        fPlaying = false;
    return code == kMsgFrameChanged || (code >= kMsgRewind && code <= kMsgPlayTick) ||
           (code >= kMsgLayoutSingle && code <= kMsgLastLayout);
}
