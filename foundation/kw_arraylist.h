// KW_ArrayList: a growable array of untyped pointers. The list never owns
// its items (DeleteAllItems apart); callers cast items back to their type.
// Items may be null and may occur more than once; searches compare pointers.
//
// A new list has 4 slots; the capacity doubles whenever an item is added to a
// full array and never shrinks except through SetCapacity.
//
// Indexes are not checked: GetItem, SetItem, RemoveItem and RemoveItems take
// indexes the caller knows to be inside 0..count-1. Callers that take an index
// from outside (a script, a file) check it first.
#ifndef TAVU_FOUNDATION_KW_ARRAYLIST_H
#define TAVU_FOUNDATION_KW_ARRAYLIST_H

#include <cstdint>

class KW_ArrayList {
public:
    KW_ArrayList();
    virtual ~KW_ArrayList(); // frees the pointer array, never the items

    KW_ArrayList(const KW_ArrayList&) = delete;
    KW_ArrayList& operator=(const KW_ArrayList&) = delete;

    int32_t CountItems() const { return fCount; }
    int32_t Capacity() const { return fCapacity; }
    void* GetItem(int32_t i) const;
    void SetItem(int32_t i, void* item);
    int32_t AddItem(void* item);               // returns the new count
    int32_t InsertItem(void* item, int32_t i); // before i when 0 <= i < count, else appends
    void* RemoveItem(int32_t i);               // returns the removed item
    void RemoveItems(int32_t i, int32_t n);
    void RemoveValue(void* item); // first occurrence only
    bool Contains(void* item) const;
    int32_t IndexOf(void* item) const; // -1 when absent
    void RemoveAllItems();             // count 0, items not freed
    // Frees every item with free() (no destructor runs) and sets the count to
    // 0: only for lists of plain records allocated with malloc/calloc/realloc.
    // A pointer that occurs more than once is freed once.
    void DeleteAllItems();
    // Reallocates the array to n slots (never fewer than the count).
    void SetCapacity(int32_t n);

private:
    void Grow();

    int32_t fCount;
    int32_t fCapacity;
    void** fItems;
};

#endif
