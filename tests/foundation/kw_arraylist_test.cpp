/*
 * Checks KW_ArrayList, a list of untyped pointers. Its capacity starts at 4, doubles as items
 * arrive and never shrinks when items go, and a requested capacity below the count is raised to
 * the count. The tests cover insertion and removal by index, by value and by range, searches that
 * treat null as an ordinary value, and the rule that the list frees items only through
 * DeleteAllItems. Items are addresses in a static array, so each test compares pointers rather
 * than what they point to.
 */
#include "foundation/kw_arraylist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Sixteen distinct addresses serve as items; the ints behind them are never read.
int gItems[16];

void* Item(int i)
{
    return &gItems[i];
}

// Copies the list into a vector so that a whole order can be checked in one assertion.
std::vector<void*> Items(const KW_ArrayList& list)
{
    std::vector<void*> items;
    for (int32_t i = 0; i < list.CountItems(); ++i)
        items.push_back(list.GetItem(i));
    return items;
}

} // namespace

TEST(KW_ArrayListTest, NewListIsEmpty)
{
    KW_ArrayList list;
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_EQ(list.IndexOf(Item(0)), -1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    EXPECT_FALSE(list.Contains(nullptr));
}

TEST(KW_ArrayListTest, CapacityDoubles)
{
    KW_ArrayList list;
    // Capacity after each of the ten adds: the fifth add doubles 4 to 8 and the ninth doubles 8 to
    // 16.
    const int32_t expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 16, 16};
    for (int i = 0; i < 10; ++i) {
        // AddItem returns the count after the add.
        EXPECT_EQ(list.AddItem(Item(i)), i + 1);
        EXPECT_EQ(list.Capacity(), expected[i]) << "after item " << i + 1;
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.GetItem(i), Item(i));
    list.RemoveAllItems();
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_EQ(list.Capacity(), 16); // never shrinks
}

TEST(KW_ArrayListTest, InsertItem)
{
    KW_ArrayList list;
    EXPECT_EQ(list.InsertItem(Item(0), 0), 1); // index 0 of an empty list appends
    EXPECT_EQ(list.InsertItem(Item(1), 1), 2); // index == count appends
    // Index -1 appends too. Traced: [0], [0,1], [0,1,2], then inserting at 0 gives [3,0,1,2], then
    // inserting at 2 gives [3,0,4,1,2], and that fifth item doubles the capacity to 8.
    EXPECT_EQ(list.InsertItem(Item(2), -1), 3);
    EXPECT_EQ(list.InsertItem(Item(3), 0), 4);
    EXPECT_EQ(list.InsertItem(Item(4), 2), 5); // grows while inserting
    EXPECT_EQ(list.Capacity(), 8);
    std::vector<void*> expected = {Item(3), Item(0), Item(4), Item(1), Item(2)};
    EXPECT_EQ(Items(list), expected);
}

TEST(KW_ArrayListTest, RemoveAndSearch)
{
    KW_ArrayList list;
    for (int i : {0, 1, 2, 1, 3, 4, 5})
        list.AddItem(Item(i));
    // A null item is stored and found like any other pointer.
    list.AddItem(nullptr);

    EXPECT_EQ(list.IndexOf(Item(1)), 1);
    EXPECT_EQ(list.IndexOf(nullptr), 7);
    EXPECT_TRUE(list.Contains(Item(5)));
    EXPECT_FALSE(list.Contains(Item(9)));

    list.RemoveValue(Item(1)); // first occurrence only
    EXPECT_EQ(Items(list),
              (std::vector<void*>{Item(0), Item(2), Item(1), Item(3), Item(4), Item(5), nullptr}));
    list.RemoveValue(Item(9)); // absent: nothing
    EXPECT_EQ(list.CountItems(), 7);

    EXPECT_EQ(list.RemoveItem(0), Item(0));
    // After Item(0) goes, the null item sits at index 5, and RemoveItem returns the value it
    // removed, here null.
    EXPECT_EQ(list.RemoveItem(5), nullptr); // last item
    EXPECT_EQ(Items(list), (std::vector<void*>{Item(2), Item(1), Item(3), Item(4), Item(5)}));

    // The second argument is a count: three items from index 1 leave [2, 5].
    list.RemoveItems(1, 3);
    EXPECT_EQ(Items(list), (std::vector<void*>{Item(2), Item(5)}));
    list.RemoveItems(0, 0);
    EXPECT_EQ(list.CountItems(), 2);

    list.SetItem(1, Item(7));
    EXPECT_EQ(list.GetItem(1), Item(7));
}

TEST(KW_ArrayListTest, SetCapacityKeepsItems)
{
    KW_ArrayList list;
    for (int i = 0; i < 3; ++i)
        list.AddItem(Item(i));
    list.SetCapacity(100);
    EXPECT_EQ(list.Capacity(), 100);
    EXPECT_EQ(Items(list), (std::vector<void*>{Item(0), Item(1), Item(2)}));
    list.SetCapacity(3);
    EXPECT_EQ(list.Capacity(), 3);
    list.AddItem(Item(3));
    // Growth doubles whatever the capacity is, so 3 becomes 6 on the fourth item.
    EXPECT_EQ(list.Capacity(), 6);
    // A capacity below the count would drop items: kept at the count.
    list.SetCapacity(1);
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_EQ(list.CountItems(), 4);
    // An array emptied down to no slots still grows.
    KW_ArrayList empty;
    empty.SetCapacity(0);
    EXPECT_EQ(empty.Capacity(), 0);
    empty.AddItem(Item(0));
    EXPECT_EQ(empty.CountItems(), 1);
    EXPECT_GE(empty.Capacity(), 1);
    EXPECT_EQ(empty.GetItem(0), Item(0));
}

// Neither RemoveAllItems nor the destructor frees an item, so the malloc'd record must still be
// readable after the list is gone.
TEST(KW_ArrayListTest, ItemsOutliveTheList)
{
    int* record = static_cast<int*>(std::malloc(sizeof(int)));
    *record = 42;
    {
        KW_ArrayList list;
        list.AddItem(record);
        list.AddItem(record);
        list.RemoveAllItems();
        list.AddItem(record);
    }
    EXPECT_EQ(*record, 42); // still alive (checked by sanitizers too)
    std::free(record);
}

TEST(KW_ArrayListTest, DeleteAllItemsFreesRecordsOnce)
{
    KW_ArrayList list;
    void* a = std::malloc(16);
    void* b = std::malloc(16);
    list.AddItem(a);
    list.AddItem(b);
    list.AddItem(a); // a duplicate must not be freed twice
    list.AddItem(nullptr);
    // DeleteAllItems frees each distinct pointer once, even though a is listed twice, then leaves
    // a count of 0 with the capacity of 4 unchanged.
    list.DeleteAllItems();
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_EQ(list.Capacity(), 4);
}
