/*
 * Implements KW_ArrayList as a raw block of pointer slots plus a count and a capacity. Adding to a
 * full block calls Grow, which copies the items into a block twice the size, while SetCapacity
 * reallocates to an exact size. Removals shift the tail down with memmove and never shrink the
 * block. Items are compared as pointers throughout, and only DeleteAllItems frees them.
 */
#include "foundation/kw_arraylist.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace {

const int32_t kInitialCapacity = 4;

void** NewArray(int32_t slots)
{
    // At least one slot, so that an empty array is a block too; through new,
    // so that the memory ledger (kw_memoryledger.h) sees the arrays.
    size_t size = sizeof(void*) * static_cast<size_t>(slots > 0 ? slots : 1);
    // Nothrow new followed by abort means callers never see a null block.
    void** items = static_cast<void**>(::operator new(size, std::nothrow));
    if (items == nullptr)
        std::abort(); // out of memory
    return items;
}

} // namespace

KW_ArrayList::KW_ArrayList() : fCount(0), fCapacity(kInitialCapacity), fItems(NewArray(kInitialCapacity)) {}

KW_ArrayList::~KW_ArrayList()
{
    ::operator delete(fItems);
}

void KW_ArrayList::Grow()
{
    // Doubling; an array emptied to 0 slots by SetCapacity starts again at 4.
    int32_t capacity = fCapacity > 0 ? fCapacity * 2 : kInitialCapacity;
    void** items = NewArray(capacity);
    if (fCount > 0)
        std::memcpy(items, fItems, sizeof(void*) * static_cast<size_t>(fCount));
    ::operator delete(fItems);
    fItems = items;
    fCapacity = capacity;
}

void* KW_ArrayList::GetItem(int32_t i) const
{
    assert(i >= 0 && i < fCount);
    return fItems[i];
}

void KW_ArrayList::SetItem(int32_t i, void* item)
{
    assert(i >= 0 && i < fCount);
    fItems[i] = item;
}

int32_t KW_ArrayList::AddItem(void* item)
{
    if (fCount == fCapacity)
        Grow();
    fItems[fCount++] = item;
    // This is the count after the add, not the new index: the first add returns 1.
    return fCount;
}

int32_t KW_ArrayList::InsertItem(void* item, int32_t i)
{
    // An index that is negative, equal to the count or beyond it appends instead of failing.
    if (i < 0 || i >= fCount)
        return AddItem(item);
    if (fCount == fCapacity)
        Grow();
    // Moves the count - i slots from i upward by one. Example: with count 3 and i 1, items 1 and 2
    // move to slots 2 and 3.
    std::memmove(fItems + i + 1, fItems + i, sizeof(void*) * static_cast<size_t>(fCount - i));
    fItems[i] = item;
    return ++fCount;
}

void* KW_ArrayList::RemoveItem(int32_t i)
{
    assert(i >= 0 && i < fCount);
    void* item = fItems[i];
    // Moves the fCount - i - 1 items after i down by one; removing the last item moves zero bytes.
    std::memmove(fItems + i, fItems + i + 1, sizeof(void*) * static_cast<size_t>(fCount - i - 1));
    --fCount;
    return item;
}

void KW_ArrayList::RemoveItems(int32_t i, int32_t n)
{
    assert(i >= 0 && n >= 0 && i + n <= fCount);
    // When assert is compiled out, a negative n also returns here with nothing changed.
    if (n <= 0)
        return;
    std::memmove(fItems + i, fItems + i + n, sizeof(void*) * static_cast<size_t>(fCount - i - n));
    fCount -= n;
}

void KW_ArrayList::RemoveValue(void* item)
{
    int32_t i = IndexOf(item);
    if (i >= 0)
        RemoveItem(i);
}

bool KW_ArrayList::Contains(void* item) const
{
    return IndexOf(item) >= 0;
}

int32_t KW_ArrayList::IndexOf(void* item) const
{
    for (int32_t i = 0; i < fCount; ++i)
        if (fItems[i] == item)
            return i;
    return -1;
}

void KW_ArrayList::RemoveAllItems()
{
    // The capacity and the block are kept as they are.
    fCount = 0;
}

void KW_ArrayList::DeleteAllItems()
{
    // An item may occur more than once: free each pointer only once.
    std::vector<void*> items(fItems, fItems + fCount);
    // Sorting brings equal pointers next to each other so that std::unique can drop the repeats;
    // std::less gives a total order even for unrelated pointers.
    std::sort(items.begin(), items.end(), std::less<void*>());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (void* item : items)
        std::free(item);
    fCount = 0;
}

void KW_ArrayList::SetCapacity(int32_t n)
{
    // Example: with count 5, SetCapacity(2) gives capacity 5. On an empty list SetCapacity(0)
    // gives capacity 0 backed by a one-slot block, and the next add makes Grow restart at 4.
    if (n < fCount)
        n = fCount; // never drop items
    void** items = NewArray(n);
    if (fCount > 0)
        std::memcpy(items, fItems, sizeof(void*) * static_cast<size_t>(fCount));
    ::operator delete(fItems);
    fItems = items;
    fCapacity = n;
}
