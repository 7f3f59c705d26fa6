// KW_MemoryLedger: the native memory that a piece of work allocated and that
// still stands, whoever holds it now.
//
// While a KW_MemoryCharge lives on a thread, every block that the thread
// allocates through operator new (every form: arrays, aligned, nothrow) is
// charged to the charge's ledger: its size plus the header that names the
// ledger. The block is handed back when it is freed, whenever that is and on
// whichever thread. So a ledger shows, at any time, the bytes that the work
// done under its charges made and did not give back: what it added to a
// document, the objects it made for itself, caches it filled; what it
// allocated and freed again in between costs nothing. Memory that C
// libraries take with malloc is not seen.
//
// The program's operator new and delete are replaced to do this (in this
// file's source; the linker takes them with the first use of a ledger): every
// block carries a 16-byte header in front of it that names its ledger, or
// none. A block allocated outside every charge names none and costs one null
// test more when freed.
//
// A ledger's count lives as long as the ledger or the last block charged to
// it, whichever goes last; its counters are atomic, so blocks may be freed on
// any thread. A charge is the calling thread's own and nests: the innermost
// one counts, and its end puts the former one back.
#ifndef TAVU_FOUNDATION_KW_MEMORYLEDGER_H
#define TAVU_FOUNDATION_KW_MEMORYLEDGER_H

#include <cstdint>

namespace kw_memory {
struct Account;
}

class KW_MemoryLedger {
public:
    KW_MemoryLedger();
    ~KW_MemoryLedger();

    KW_MemoryLedger(const KW_MemoryLedger&) = delete;
    KW_MemoryLedger& operator=(const KW_MemoryLedger&) = delete;

    // Bytes of the blocks charged to the ledger that stand now, their
    // headers included.
    int64_t Bytes() const;

    // What a block of size bytes costs the ledger that it is charged to.
    static int64_t BlockCost(int64_t size);

    // Calls passed(context) from the allocation that takes the ledger past
    // limit bytes, on the thread that allocates, at once (before the block
    // is handed back to its caller): the work can then be stopped at its
    // next step however much one step allocates. 0 and null: no watch. Set
    // while no charge of the ledger runs.
    void Watch(int64_t limit, void (*passed)(void* context), void* context);

private:
    friend class KW_MemoryCharge;
    kw_memory::Account* fAccount; // shared with the blocks charged to it
};

// Charges the calling thread's allocations to the ledger while it lives
// (null: to none).
class KW_MemoryCharge {
public:
    explicit KW_MemoryCharge(KW_MemoryLedger* ledger);
    ~KW_MemoryCharge();

    KW_MemoryCharge(const KW_MemoryCharge&) = delete;
    KW_MemoryCharge& operator=(const KW_MemoryCharge&) = delete;

private:
    kw_memory::Account* fFormer;
};

#endif
