// KW_Handler: synchronous message delivery.
#include "ui/core/kw_handler.h"

#include "ui/core/kw_message.h"

KW_Handler::~KW_Handler() = default;

void KW_Handler::PostMessage(int32_t what)
{
    KW_Message message(what);
    // The message lives only for this call; a handler that keeps its pointer past the return holds
    // a dead object.
    DispatchMessage(&message);
}

void KW_Handler::DispatchMessage(KW_Message* message)
{
    HandleMessage(message);
}

void KW_Handler::HandleMessage(KW_Message* message)
{
    (void)message;
}
