#include "foundation/kw_memoryledger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "foundation/kw_arraylist.h"
#include "foundation/kw_bitmap.h"
#include "foundation/kw_string.h"

namespace {

// The ledger counts what stands: what the work allocated, less what it
// freed, whenever and wherever that is; what others allocate is not its.
TEST(KW_MemoryLedgerTest, CountsTheBlocksItsWorkMadeUntilTheyAreFreed)
{
    KW_MemoryLedger ledger;
    EXPECT_EQ(ledger.Bytes(), 0);
    std::unique_ptr<std::vector<char>> kept;
    std::unique_ptr<int[]> other(new int[1000]); // before the charge: not the ledger's
    {
        KW_MemoryCharge charge(&ledger);
        kept = std::make_unique<std::vector<char>>(100000);
        std::vector<char> dropped(500000); // made and freed within the work
        EXPECT_GE(ledger.Bytes(), 600000);
    }
    const int64_t standing = ledger.Bytes();
    EXPECT_GE(standing, 100000);
    EXPECT_LT(standing, 100000 + 1000);
    other.reset();
    EXPECT_EQ(ledger.Bytes(), standing);
    // Freed on another thread, after the work: handed back.
    std::thread([&] { kept.reset(); }).join();
    EXPECT_EQ(ledger.Bytes(), 0);
}

// Every form of new, and the containers of the foundation that allocate
// their own buffers (texts, lists, pixels).
TEST(KW_MemoryLedgerTest, EveryFormOfAllocationIsCharged)
{
    struct alignas(64) Wide {
        char bytes[64];
    };
    const struct Case {
        const char* name;
        std::function<std::function<void()>()> make; // makes; answers how to free
        int64_t atLeast;
    } cases[] = {
        {"new[]",
         [] {
             char* p = new char[4096];
             return [p] { delete[] p; };
         },
         4096},
        {"nothrow new",
         [] {
             char* p = new (std::nothrow) char[4096];
             return [p] { delete[] p; };
         },
         4096},
        {"aligned new",
         [] {
             Wide* p = new Wide[64];
             EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
             return [p] { delete[] p; };
         },
         64 * 64},
        {"text",
         [] {
             auto* s = new KW_String();
             s->Set(std::string(100000, 'x').c_str());
             return [s] { delete s; };
         },
         100000},
        {"list",
         [] {
             auto* l = new KW_ArrayList();
             for (int i = 0; i < 10000; i++)
                 l->AddItem(l);
             return [l] { delete l; };
         },
         10000 * static_cast<int64_t>(sizeof(void*))},
        {"small pixels",
         [] {
             auto* b = new KW_BaseImage();
             EXPECT_EQ(b->Allocate(100, 100, 32), 0);
             return [b] { delete b; };
         },
         100 * 100 * 4},
        {"pixels on huge pages",
         [] {
             auto* b = new KW_BaseImage();
             EXPECT_EQ(b->Allocate(1000, 1000, 32), 0);
             EXPECT_EQ(reinterpret_cast<uintptr_t>(b->RowAddress(0)) % (2 << 20), 0u);
             return [b] { delete b; };
         },
         1000 * 1000 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KW_MemoryLedger ledger;
        std::function<void()> release;
        {
            KW_MemoryCharge charge(&ledger);
            release = c.make();
        }
        EXPECT_GE(ledger.Bytes(), c.atLeast);
        release();
        release = nullptr;
        EXPECT_EQ(ledger.Bytes(), 0);
    }
}

// Charges nest, the innermost counting; null charges none; a block may
// outlive its ledger.
TEST(KW_MemoryLedgerTest, ChargesNestAndBlocksOutliveTheirLedger)
{
    KW_MemoryLedger outer;
    std::unique_ptr<char[]> inOuter;
    std::unique_ptr<char[]> inNone;
    std::unique_ptr<char[]> survivor;
    {
        KW_MemoryCharge a(&outer);
        {
            auto inner = std::make_unique<KW_MemoryLedger>();
            {
                KW_MemoryCharge b(inner.get());
                survivor.reset(new char[1000]);
                {
                    KW_MemoryCharge none(nullptr);
                    inNone.reset(new char[1000]);
                }
            }
            EXPECT_EQ(inner->Bytes(), KW_MemoryLedger::BlockCost(1000));
        } // the ledger goes; its block stays
        inOuter.reset(new char[2000]);
    }
    EXPECT_EQ(outer.Bytes(), KW_MemoryLedger::BlockCost(2000));
    survivor.reset(); // the last block of a gone ledger: its count goes with it
    inNone.reset();
    inOuter.reset();
    EXPECT_EQ(outer.Bytes(), 0);
}

} // namespace
