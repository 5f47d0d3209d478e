/*
 * Tests ScopedAllocationCounter by running code with a known amount of heap traffic inside a
 * counter's scope. The cases cover the forms of operator new and delete, the C allocation
 * functions, JUCE and standard containers, code that must not allocate, allocations made on
 * another thread, nested counters, and what happens once no counter exists. Each test copies the
 * counts into locals while the counter still exists and checks them only after its scope ends, so
 * the checks' own allocations are never counted.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using kelvara::test::ScopedAllocationCounter;

namespace
{
    // Keeps the optimiser from removing an allocation whose result is never used.
    void* volatile sink = nullptr;

    template <typename T>
    void keep (T* p)
    {
        // The double cast drops const, so a pointer to a const type still fits the void* sink.
        sink = const_cast<void*> (static_cast<const void*> (p));
    }

    // Its alignment exceeds the default new alignment, so new and delete of this type go through
    // the std::align_val_t overloads, which the counter must see as well.
    struct alignas (64) OverAligned
    {
        char bytes[64];
    };
}

TEST (AllocationCounter, CountsEveryFormOfOperatorNewAndDelete)
{
    std::int64_t allocations = 0, deallocations = 0;
    {
        ScopedAllocationCounter counter;

        auto* one = new int (1);                     keep (one);  delete one;
        auto* many = new int[4];                     keep (many); delete[] many;
        auto* quiet = new (std::nothrow) int (2);    keep (quiet); delete quiet;
        auto* quietMany = new (std::nothrow) int[3]; keep (quietMany); delete[] quietMany;
        auto* aligned = new OverAligned();           keep (aligned); delete aligned;
        auto* alignedMany = new OverAligned[2];      keep (alignedMany); delete[] alignedMany;
        auto* alignedQuiet = new (std::nothrow) OverAligned(); keep (alignedQuiet); delete alignedQuiet;

        allocations = counter.getNumAllocations();
        deallocations = counter.getNumDeallocations();
    }
    // There are seven pairs: single, array, nothrow single and nothrow array of int, then single,
    // array and nothrow single of the over-aligned type, with one allocation and one release each.
    EXPECT_EQ (allocations, 7);
    EXPECT_EQ (deallocations, 7);
}

TEST (AllocationCounter, CountsTheCAllocatorThatJuceContainersUse)
{
    std::int64_t allocations = 0, deallocations = 0;
    {
        ScopedAllocationCounter counter;

        // Each block escapes through the volatile sink: an optimiser may otherwise drop a
        // malloc and free pair whose memory is never used (gcc does at -O2).
        void* a = std::malloc (16);       keep (a);
        a = std::realloc (a, 4096);       keep (a);
        std::free (a);
        void* b = std::calloc (4, 8);     keep (b);
        std::free (b);
        void* c = nullptr;
        // The call returns 0 on success. On failure nothing is freed, and the counts would stop at
        // 4 and fail the checks below.
        if (posix_memalign (&c, 64, 128) == 0)
        {
            keep (c);
            std::free (c);
        }
        // The size of 128 is a multiple of the alignment of 64, as aligned_alloc requires.
        void* d = aligned_alloc (64, 128); keep (d);
        std::free (d);

        allocations = counter.getNumAllocations();
        deallocations = counter.getNumDeallocations();
    }
    EXPECT_EQ (allocations, 5);   // malloc, realloc, calloc, posix_memalign, aligned_alloc
    EXPECT_EQ (deallocations, 5); // realloc gave back the first block, then four frees
}

TEST (AllocationCounter, SeesJuceArrayGrowthAndStandardContainers)
{
    std::int64_t juceAllocations = 0, stdAllocations = 0;
    {
        juce::Array<int> array;
        ScopedAllocationCounter counter;
        // A hundred adds make the Array grow its storage at least once. The exact count depends on
        // its growth policy, so only a count above zero is checked.
        for (int i = 0; i < 100; ++i)
            array.add (i);
        juceAllocations = counter.getNumAllocations();
    }
    {
        // The empty vector is built before the counter exists, so the one allocation counted is
        // the buffer that the first push_back makes.
        std::vector<int> vector;
        ScopedAllocationCounter counter;
        vector.push_back (1);
        stdAllocations = counter.getNumAllocations();
    }
    EXPECT_GT (juceAllocations, 0);
    EXPECT_EQ (stdAllocations, 1);
}

TEST (AllocationCounter, CountsNothingForCodeThatDoesNotAllocate)
{
    // The capacity is reserved before counting starts, so 64 push_backs fit and clear keeps the
    // buffer. Both allocations and releases must then stay at 0.
    std::vector<int> reserved;
    reserved.reserve (64);
    std::int64_t operations = -1;
    {
        ScopedAllocationCounter counter;
        for (int i = 0; i < 64; ++i)
            reserved.push_back (i);
        reserved.clear();
        operations = counter.getNumHeapOperations();
    }
    EXPECT_EQ (operations, 0);
}

TEST (AllocationCounter, IgnoresOtherThreads)
{
    std::int64_t countedWhileOtherThreadRan = -1;
    {
        ScopedAllocationCounter counter;
        std::thread other ([] { auto p = std::make_unique<std::vector<int>> (1000); keep (p.get()); });
        // Creating the thread may allocate on this thread, so the baseline is taken after the
        // start and only the difference is checked.
        const auto afterStart = counter.getNumHeapOperations();   // starting a thread allocates here
        other.join();
        countedWhileOtherThreadRan = counter.getNumHeapOperations() - afterStart;
    }
    EXPECT_EQ (countedWhileOtherThreadRan, 0);
}

TEST (AllocationCounter, NestedCountersBothSeeInnerTraffic)
{
    std::int64_t outerCount = 0, innerCount = 0;
    {
        ScopedAllocationCounter outer;
        auto* a = new int (1); keep (a); delete a;
        {
            ScopedAllocationCounter inner;
            auto* b = new int (2); keep (b); delete b;
            innerCount = inner.getNumAllocations();
        }
        outerCount = outer.getNumAllocations();
    }
    EXPECT_EQ (innerCount, 1);
    // The outer counter sees both a and b, so it reports 2, while the inner counter reports only
    // b.
    EXPECT_EQ (outerCount, 2);
}

TEST (AllocationCounter, StopsCountingWhenTheLastCounterEnds)
{
    std::int64_t start = 0;
    {
        ScopedAllocationCounter counter;
        start = counter.getNumAllocations();
    }
    auto* p = new int (3); keep (p); delete p;   // not counted: no counter is active
    // This counter starts after p was freed, so it begins at 0, and nothing counted earlier
    // carries over.
    ScopedAllocationCounter later;
    EXPECT_EQ (later.getNumAllocations(), 0);
    EXPECT_EQ (start, 0);
}
