#include "foundation/kw_memoryledger.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kw_memory {

// The count of one ledger: the bytes charged to it that stand, and its
// references (the ledger's own and one per block charged to it).
struct Account {
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> references{1};
    // The watch (KW_MemoryLedger::Watch): read by the charged thread alone.
    int64_t limit = 0;
    void (*passed)(void* context) = nullptr;
    void* context = nullptr;
};

} // namespace kw_memory

namespace {

using kw_memory::Account;

// In front of every block: the account charged for it (null: none) and the
// size asked for. Its size keeps the default alignment of new.
struct alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) BlockHeader {
    Account* account;
    size_t size;
};
static_assert(sizeof(BlockHeader) == 16, "one header of 16 bytes");
static_assert(alignof(std::max_align_t) <= sizeof(BlockHeader), "blocks keep malloc's alignment");

// The account that the thread's allocations are charged to now. Constant
// initialised: safe from the first allocation of the process on.
thread_local Account* tCharged = nullptr;

void Release(Account* account)
{
    if (account->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        account->~Account();
        std::free(account);
    }
}

// Fills the header in front of user and charges its account.
void* Stamp(void* user, size_t size)
{
    BlockHeader* header = static_cast<BlockHeader*>(user) - 1;
    Account* account = tCharged;
    header->account = account;
    header->size = size;
    if (account != nullptr) {
        account->references.fetch_add(1, std::memory_order_relaxed);
        const int64_t cost = static_cast<int64_t>(size + sizeof(BlockHeader));
        const int64_t before = account->bytes.fetch_add(cost, std::memory_order_relaxed);
        if (account->passed != nullptr && before <= account->limit && before + cost > account->limit) {
            // The watcher's own allocations are not the ledger's.
            tCharged = nullptr;
            account->passed(account->context);
            tCharged = account;
        }
    }
    return user;
}

// Hands the block's charge back.
void Unstamp(void* user)
{
    BlockHeader* header = static_cast<BlockHeader*>(user) - 1;
    if (Account* account = header->account) {
        account->bytes.fetch_sub(static_cast<int64_t>(header->size + sizeof(BlockHeader)),
                                 std::memory_order_relaxed);
        Release(account);
    }
}

// The extra bytes in front of a block of the alignment: the header, or a
// whole alignment step that holds it.
size_t Lead(size_t alignment)
{
    return alignment > sizeof(BlockHeader) ? alignment : sizeof(BlockHeader);
}

void* TryAllocate(size_t size, size_t alignment)
{
    const size_t lead = Lead(alignment);
    if (size > SIZE_MAX - 2 * lead)
        return nullptr;
    char* base;
    if (lead == sizeof(BlockHeader)) {
        base = static_cast<char*>(std::malloc(size + lead));
    } else {
        // aligned_alloc wants a multiple of the alignment.
        const size_t total = (size + lead + alignment - 1) / alignment * alignment;
        base = static_cast<char*>(std::aligned_alloc(alignment, total));
    }
    return base != nullptr ? Stamp(base + lead, size) : nullptr;
}

// As the standard's operator new: the new-handler is called until the
// allocation succeeds; without one, nullptr (nothrow) or std::bad_alloc.
void* Allocate(size_t size, size_t alignment, bool nothrow)
{
    for (;;) {
        if (void* block = TryAllocate(size, alignment))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            if (nothrow)
                return nullptr;
            throw std::bad_alloc();
        }
        if (nothrow) {
            try {
                handler();
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        } else {
            handler();
        }
    }
}

void Free(void* user, size_t alignment)
{
    if (user == nullptr)
        return;
    Unstamp(user);
    std::free(static_cast<char*>(user) - Lead(alignment));
}

constexpr size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

size_t Aligned(std::align_val_t alignment)
{
    return static_cast<size_t>(alignment);
}

} // namespace

KW_MemoryLedger::KW_MemoryLedger()
{
    // The count outlives the ledger while charged blocks stand: it is not a
    // block of new (which would charge it to itself).
    void* memory = std::malloc(sizeof(Account));
    if (memory == nullptr)
        throw std::bad_alloc();
    fAccount = new (memory) Account();
}

KW_MemoryLedger::~KW_MemoryLedger()
{
    Release(fAccount);
}

int64_t KW_MemoryLedger::Bytes() const
{
    return fAccount->bytes.load(std::memory_order_relaxed);
}

int64_t KW_MemoryLedger::BlockCost(int64_t size)
{
    return size + static_cast<int64_t>(sizeof(BlockHeader));
}

void KW_MemoryLedger::Watch(int64_t limit, void (*passed)(void* context), void* context)
{
    fAccount->limit = limit;
    fAccount->passed = passed;
    fAccount->context = context;
}

KW_MemoryCharge::KW_MemoryCharge(KW_MemoryLedger* ledger) : fFormer(tCharged)
{
    tCharged = ledger != nullptr ? ledger->fAccount : nullptr;
}

KW_MemoryCharge::~KW_MemoryCharge()
{
    tCharged = fFormer;
}

// --- The program's allocation functions ------------------------------------

void* operator new(size_t size)
{
    return Allocate(size, kPlain, false);
}

void* operator new[](size_t size)
{
    return Allocate(size, kPlain, false);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, kPlain, true);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, kPlain, true);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return Allocate(size, Aligned(alignment), false);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return Allocate(size, Aligned(alignment), false);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, Aligned(alignment), true);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, Aligned(alignment), true);
}

void operator delete(void* block) noexcept
{
    Free(block, kPlain);
}

void operator delete[](void* block) noexcept
{
    Free(block, kPlain);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Free(block, kPlain);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Free(block, kPlain);
}

void operator delete(void* block, size_t) noexcept
{
    Free(block, kPlain);
}

void operator delete[](void* block, size_t) noexcept
{
    Free(block, kPlain);
}

void operator delete(void* block, std::align_val_t alignment) noexcept
{
    Free(block, Aligned(alignment));
}

void operator delete[](void* block, std::align_val_t alignment) noexcept
{
    Free(block, Aligned(alignment));
}

void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    Free(block, Aligned(alignment));
}

void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    Free(block, Aligned(alignment));
}

void operator delete(void* block, size_t, std::align_val_t alignment) noexcept
{
    Free(block, Aligned(alignment));
}

void operator delete[](void* block, size_t, std::align_val_t alignment) noexcept
{
    Free(block, Aligned(alignment));
}
