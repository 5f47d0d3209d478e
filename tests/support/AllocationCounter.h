#pragma once

#include <cstdint>
#include <thread>

/*
    Counting heap traffic on one thread, for tests that prove real-time code allocates nothing.

    The test executable replaces the global operator new and delete (every form: plain, array,
    sized, aligned and nothrow) and the C allocator entry points (malloc, calloc, realloc, free
    and the aligned variants). JUCE's containers and MIDI buffers allocate through the C
    allocator, not through operator new, so both doors have to be watched. In an AddressSanitizer
    build nothing is replaced: the sanitizer's allocator hooks count the same traffic.

    Counting is per thread: only allocations made by the thread that owns an active
    ScopedAllocationCounter are counted; other threads (the message thread, JUCE's timers) are
    never seen. Without an active counter the replacement costs one thread-local test.

        {
            ScopedAllocationCounter counter;
            processor.processBlock (audio, midi);
            allocations = counter.getNumAllocations();
        }
        EXPECT_EQ (allocations, 0);

    Counters nest: an inner counter's traffic is also counted by the outer one. Assert after the
    counted section: a failing gtest assertion allocates, and would count itself.
*/
namespace kelvara::test
{
    class ScopedAllocationCounter
    {
    public:
        ScopedAllocationCounter() noexcept;
        ~ScopedAllocationCounter();

        ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
        ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

        /** Allocations (new, new[], malloc, calloc, realloc, aligned forms) on this thread so far. */
        std::int64_t getNumAllocations() const noexcept;

        /** Releases (delete, delete[], free, realloc of a live block) on this thread so far. */
        std::int64_t getNumDeallocations() const noexcept;

        /** Both together: what a real-time section must keep at zero. */
        std::int64_t getNumHeapOperations() const noexcept { return getNumAllocations() + getNumDeallocations(); }

    private:
        std::int64_t allocationsAtStart = 0;
        std::int64_t deallocationsAtStart = 0;
    };

    /** Runs `work` on a fresh thread standing in for the audio thread and returns the heap
        operations it caused there. */
    template <typename Work>
    std::int64_t heapOperationsOnAudioThread (Work&& work)
    {
        std::int64_t operations = -1;
        std::thread audioThread ([&]
        {
            ScopedAllocationCounter counter;
            work();
            operations = counter.getNumHeapOperations();
        });
        audioThread.join();
        return operations;
    }
}
