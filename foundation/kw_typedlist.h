// Typed forms of KW_ArrayList, so that the type of a list says what it holds
// and who frees it, and callers never cast.
//
// KW_TypedList<T>: a KW_ArrayList of T*. The same operations and contract as
// the base (unchecked indexes, items may repeat, searches compare
// pointers), typed; it owns nothing. For lists that only point at objects
// owned elsewhere (a drawing order over a stacking list, say).
//
// KW_OwnedList<T, Deleter>: a KW_TypedList that owns its items. Adding an
// item hands it to the list; the destructor and DeleteAllItems free every
// item with the deleter (delete by default; lists of handles from a C
// library pass that library's destroy function). RemoveItem hands the item
// back as a unique_ptr; RemoveValue gives up the list's ownership of an
// item whose pointer the caller already holds. An item must occur once.
// RemoveAllItems, which would drop items without freeing them, is not
// available.
//
// Both are a KW_ArrayList, so code that takes the untyped list takes them
// too. Range-for walks the items in index order; a loop that adds or
// removes items while it walks keeps to indexes.
#ifndef TAVU_FOUNDATION_KW_TYPEDLIST_H
#define TAVU_FOUNDATION_KW_TYPEDLIST_H

#include <cstdint>
#include <memory>

#include "foundation/kw_arraylist.h"

template <class T> class KW_TypedList : public KW_ArrayList {
public:
    KW_TypedList() = default;

    T* GetItem(int32_t i) const { return static_cast<T*>(KW_ArrayList::GetItem(i)); }
    void SetItem(int32_t i, T* item) { KW_ArrayList::SetItem(i, item); }
    int32_t AddItem(T* item) { return KW_ArrayList::AddItem(item); }
    int32_t InsertItem(T* item, int32_t i) { return KW_ArrayList::InsertItem(item, i); }
    T* RemoveItem(int32_t i) { return static_cast<T*>(KW_ArrayList::RemoveItem(i)); }
    void RemoveValue(const T* item) { KW_ArrayList::RemoveValue(const_cast<T*>(item)); }
    bool Contains(const T* item) const { return KW_ArrayList::Contains(const_cast<T*>(item)); }
    int32_t IndexOf(const T* item) const { return KW_ArrayList::IndexOf(const_cast<T*>(item)); }

    // Exchanges the items at two indexes.
    void SwapItems(int32_t i, int32_t j)
    {
        T* a = GetItem(i);
        SetItem(i, GetItem(j));
        SetItem(j, a);
    }

    class Iterator {
    public:
        Iterator(const KW_TypedList* list, int32_t i) : fList(list), fIndex(i) {}
        T* operator*() const { return fList->GetItem(fIndex); }
        Iterator& operator++()
        {
            fIndex++;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return fIndex != other.fIndex; }

    private:
        const KW_TypedList* fList;
        int32_t fIndex;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, CountItems()); }
};

template <class T, class Deleter = std::default_delete<T>> class KW_OwnedList : public KW_TypedList<T> {
public:
    using Owned = std::unique_ptr<T, Deleter>;

    KW_OwnedList() = default;
    ~KW_OwnedList() override { DeleteAllItems(); }

    // Takes ownership of item.
    int32_t AddItem(T* item) { return KW_TypedList<T>::AddItem(item); }
    int32_t AddItem(Owned item) { return KW_TypedList<T>::AddItem(item.release()); }
    // Takes ownership of item: before i when 0 <= i < count, else appended.
    int32_t InsertItem(T* item, int32_t i) { return KW_TypedList<T>::InsertItem(item, i); }

    // Removes item i and hands it to the caller.
    [[nodiscard]] Owned RemoveItem(int32_t i) { return Owned(KW_TypedList<T>::RemoveItem(i)); }
    // Removes item i and frees it.
    void DeleteItem(int32_t i) { Deleter()(KW_TypedList<T>::RemoveItem(i)); }
    // Frees every item, last first; the count becomes 0.
    void DeleteAllItems()
    {
        for (int32_t i = this->CountItems() - 1; i >= 0; i--)
            DeleteItem(i);
    }
    void RemoveAllItems() = delete;
};

#endif
