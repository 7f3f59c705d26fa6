/*
 * Tests KW_OwnedList, which frees its items with a deleter, and KW_TypedList, which only points to
 * items held elsewhere. Each Tracked object appends its name to a shared vector when destroyed.
 * Each test compares that vector with the expected frees and their order. The tests cover adding
 * raw and unique pointers, handing items back by RemoveValue and RemoveItem, freeing by DeleteItem
 * and DeleteAllItems, and reading a typed list through its untyped KW_ArrayList base.
 */
#include "foundation/kw_typedlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its own destruction, so a test sees who freed what and how often.
struct Tracked {
    // The log must outlive the object, since the destructor appends the name to it.
    Tracked(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    ~Tracked() { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
};

// A deleter like a C library's destroy function: it records, then frees.
struct LoggingDeleter {
    // Logs before deleting, so each item leaves two entries: "destroy y" from here, then "y" from
    // the destructor.
    void operator()(Tracked* t) const
    {
        t->log->push_back("destroy " + t->name);
        delete t;
    }
};

// Walks the list with range-for, which yields Tracked pointers.
template <class List> std::vector<std::string> Names(const List& list)
{
    std::vector<std::string> names;
    for (Tracked* t : list)
        names.push_back(t->name);
    return names;
}

} // namespace

TEST(KW_OwnedListTest, FreesEveryItemOnceWhenDestroyed)
{
    std::vector<std::string> freed;
    {
        KW_OwnedList<Tracked> list;
        list.AddItem(new Tracked(&freed, "a"));
        list.AddItem(std::make_unique<Tracked>(&freed, "b"));
        list.InsertItem(new Tracked(&freed, "c"), 0);
        EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "a", "b"}));
        EXPECT_TRUE(freed.empty());
    }
    // The list holds c, a, b, and the items are freed from the last index down: b, a, c.
    EXPECT_EQ(freed, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(KW_OwnedListTest, RemovingHandsTheItemBackAndDeletingFreesIt)
{
    std::vector<std::string> freed;
    KW_OwnedList<Tracked> list;
    Tracked* kept = new Tracked(&freed, "kept");
    list.AddItem(new Tracked(&freed, "first"));
    list.AddItem(kept);
    list.AddItem(new Tracked(&freed, "last"));

    // RemoveValue gives up ownership: the caller already holds the pointer.
    list.RemoveValue(kept);
    EXPECT_EQ(list.IndexOf(kept), -1);
    {
        // RemoveItem hands back a unique_ptr, so the item is freed only when taken leaves this
        // scope.
        std::unique_ptr<Tracked> taken = list.RemoveItem(0);
        EXPECT_EQ(taken->name, "first");
        EXPECT_TRUE(freed.empty());
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"first"}));

    list.DeleteItem(0);
    EXPECT_EQ(freed, (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(list.CountItems(), 0);
    // RemoveValue gave kept back without freeing it, so the test frees it itself.
    delete kept;
}

TEST(KW_OwnedListTest, UsesItsDeleterAndEmptiesOnDeleteAllItems)
{
    std::vector<std::string> log;
    KW_OwnedList<Tracked, LoggingDeleter> list;
    list.AddItem(new Tracked(&log, "x"));
    list.AddItem(new Tracked(&log, "y"));
    list.DeleteAllItems();
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"destroy y", "y", "destroy x", "x"}));
    list.AddItem(new Tracked(&log, "z")); // still usable afterwards
    EXPECT_EQ(list.CountItems(), 1);
}

TEST(KW_TypedListTest, PointsWithoutOwningAndSwaps)
{
    std::vector<std::string> freed;
    KW_OwnedList<Tracked> owner;
    owner.AddItem(new Tracked(&freed, "p"));
    owner.AddItem(new Tracked(&freed, "q"));
    {
        KW_TypedList<Tracked> order;
        for (Tracked* t : owner)
            order.AddItem(t);
        // Swaps only in this non-owning list; the owner keeps p, q and nothing is freed when order
        // goes away.
        order.SwapItems(0, 1);
        EXPECT_EQ(Names(order), (std::vector<std::string>{"q", "p"}));
        EXPECT_TRUE(order.Contains(owner.GetItem(0)));
        // The untyped base sees the same items.
        const KW_ArrayList& base = order;
        EXPECT_EQ(base.GetItem(0), owner.GetItem(1));
    }
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(Names(owner), (std::vector<std::string>{"p", "q"}));
}
