// Synchronous message delivery through KW_Handler.
#include "ui/core/kw_handler.h"
#include "ui/core/kw_message.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Records what reaches HandleMessage while the message is still alive.
class Recorder : public KW_Handler {
public:
    // Records the code, the number of pairs and the calling thread while the message is still
    // alive, and keeps its address only for identity checks.
    void HandleMessage(KW_Message* message) override
    {
        codes.push_back(message->fWhat);
        fields.push_back(message->CountFields());
        threads.push_back(std::this_thread::get_id());
        // Compared only as an address; the message may be gone once the call returns.
        last = message;
    }
    std::vector<int32_t> codes;
    std::vector<int32_t> fields;
    std::vector<std::thread::id> threads;
    KW_Message* last = nullptr;
};

// Sends everything to a target, as a widget with a message target does.
class Forwarder : public KW_Handler {
public:
    // Overrides dispatch to pass each message on, so its own HandleMessage runs only when
    // something calls it directly.
    explicit Forwarder(KW_Handler* target) : fTarget(target) {}
    void DispatchMessage(KW_Message* message) override { fTarget->DispatchMessage(message); }
    void HandleMessage(KW_Message*) override { handledHere = true; }
    bool handledHere = false;

private:
    KW_Handler* fTarget;
};

} // namespace

TEST(KWHandler, PostedMessageIsHandledBeforePostReturnsOnTheSameThread)
{
    Recorder r;
    // Posting runs the handler before PostMessage returns, on the posting thread; a code-only post
    // carries no pairs.
    r.PostMessage(-1006);
    ASSERT_EQ(r.codes.size(), 1u);
    EXPECT_EQ(r.codes[0], -1006);
    EXPECT_EQ(r.fields[0], 0);
    EXPECT_EQ(r.threads[0], std::this_thread::get_id());

    // Posted from a worker, the handler runs on that worker, not on the thread that made the
    // handler.
    std::thread t([&] { r.PostMessage(42); });
    std::thread::id worker = t.get_id();
    t.join();
    ASSERT_EQ(r.codes.size(), 2u);
    EXPECT_EQ(r.codes[1], 42);
    EXPECT_EQ(r.threads[1], worker);
}

TEST(KWHandler, DispatchHandsTheSameMessageToHandleMessage)
{
    Recorder r;
    KW_Message m(7);
    m.AddInt("value", 3);
    // Dispatch passes the same message object on, pairs included.
    r.DispatchMessage(&m);
    EXPECT_EQ(r.last, &m);
    EXPECT_EQ(r.fields.back(), 1);
}

TEST(KWHandler, PostGoesThroughTheOverriddenDispatch)
{
    Recorder target;
    Forwarder widget(&target);
    // PostMessage goes through the overridden DispatchMessage, so the target handles the message
    // and the forwarder's own handler does not.
    widget.PostMessage(-1000);
    EXPECT_FALSE(widget.handledHere);
    ASSERT_EQ(target.codes.size(), 1u);
    EXPECT_EQ(target.codes[0], -1000);
}

TEST(KWHandler, BaseClassIgnoresMessagesAndDestroysThroughBasePointer)
{
    // The base handler takes posts, dispatches and direct calls with no visible effect.
    KW_Handler plain;
    plain.PostMessage(1);
    KW_Message m(2);
    plain.DispatchMessage(&m);
    plain.HandleMessage(&m);

    // Static so the local struct's destructor can reach it without a capture.
    static int destroyed = 0;
    struct Counted : KW_Handler {
        ~Counted() override { destroyed++; }
    };
    KW_Handler* h = new Counted;
    // Deleting through a base pointer runs the derived destructor.
    delete h;
    EXPECT_EQ(destroyed, 1);
}
