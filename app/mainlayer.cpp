#include "app/mainlayer.h"

#include "app/tavumessages.h"
#include "ui/core/kw_message.h"

MainLayer::MainLayer(KW_Rect frame) : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    MoveTo(frame.left, frame.top);
    ResizeTo(frame.Width(), frame.Height());
}

void MainLayer::HandleMessage(KW_Message* message)
{
    switch (message->fWhat) {
    case kMsgUpdate:
    case kMsgRedrawOthers:
    case kMsgFrameChanged:
    case kMsgStopPlayback:
    case kMsgSetSoundtrack:
        return;
    default:
        KW_Layer::HandleMessage(message);
    }
}
