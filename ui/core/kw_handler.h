// KW_Handler: the base of every object that receives messages.
//
// Posting is a direct, synchronous call on the posting thread: PostMessage
// builds a message with the code and no pairs, hands it to DispatchMessage,
// which hands it to HandleMessage, and destroys it when that returns. Nothing
// is queued. A handler that does not take a message passes it on to the next
// handler up (views, panes, windows and the application override
// HandleMessage to do so); the base class ignores it.
//
// The virtual operations keep this order, ahead of those of derived classes:
// destructor, PostMessage, DispatchMessage, HandleMessage.
#ifndef TAVU_UI_CORE_KW_HANDLER_H
#define TAVU_UI_CORE_KW_HANDLER_H

#include <cstdint>

class KW_Message;

class KW_Handler {
public:
    virtual ~KW_Handler();
    virtual void PostMessage(int32_t what);
    virtual void DispatchMessage(KW_Message* message);
    virtual void HandleMessage(KW_Message* message);
};

#endif
