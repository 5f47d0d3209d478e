/*
 * Implements the per-thread heap counter declared in the header. The counts live in one plain
 * thread-local struct: a depth that each ScopedAllocationCounter raises and lowers, and running
 * totals that grow only while depth is above zero. Each counter snapshots the totals at
 * construction and reports the differences. In AddressSanitizer builds, the sanitizer's malloc and
 * free hooks bump the totals. Otherwise the C allocator and every form of operator new and delete
 * are replaced, each counting once and passing the request to glibc's __libc_ entry points.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined (__SANITIZE_ADDRESS__)
 // Set when GCC reports AddressSanitizer through __SANITIZE_ADDRESS__, or Clang through
 // __has_feature. Otherwise it stays undefined and the #if tests read it as 0.
 #define KELVARA_ADDRESS_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define KELVARA_ADDRESS_SANITIZER 1
 #endif
#endif

#if KELVARA_ADDRESS_SANITIZER
// From the sanitizers' allocator interface (GCC does not ship its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
#else
/*
    The replacements forward to glibc's own allocator entry points (__libc_malloc and friends),
    so replacing malloc does not recurse and operator new is not counted twice through malloc.
    glibc documents replacing malloc this way; memory from either door is released by either.
*/
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}
#endif

namespace
{
    // Plain data only: a thread-local with a constructor would itself allocate on first use.
    struct ThreadCounts
    {
        // Number of live counters on this thread. Counting happens only while it is positive,
        // which is how nested counters all see the inner traffic.
        int depth;
        std::int64_t allocations;
        std::int64_t deallocations;
    };

    // The initial-exec model reaches the variable at a fixed offset, avoiding the dynamic TLS
    // lookup that may allocate. Reading the counts from inside malloc therefore cannot recurse
    // into malloc.
    thread_local ThreadCounts threadCounts __attribute__ ((tls_model ("initial-exec"))) {};

    inline void noteAllocation() noexcept
    {
        if (threadCounts.depth > 0)
            ++threadCounts.allocations;
    }

    // Null releases are not counted, as free(nullptr) and deleting null release nothing.
    inline void noteDeallocation (void* p) noexcept
    {
        if (p != nullptr && threadCounts.depth > 0)
            ++threadCounts.deallocations;
    }

   #if KELVARA_ADDRESS_SANITIZER
    /*  AddressSanitizer's allocator has to serve every allocation (a replaced malloc would hand
        the program memory that it cannot watch, and free what it gave out): its hooks, which it
        calls on every allocation and release, count instead. */
    void countAllocation (const volatile void*, std::size_t) { noteAllocation(); }
    // The cast only adapts the hook's const volatile pointer to noteDeallocation, which just
    // compares it with null.
    void countRelease (const volatile void* p) { noteDeallocation (const_cast<void*> (p)); }

    // Initialising a namespace-scope constant installs the hooks during static initialisation,
    // before main runs.
    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, countRelease);
   #else
    // Counts once up front, so new-handler retries do not add extra counts. Then it follows
    // operator new's rules: size 0 becomes 1 so a distinct non-null pointer returns. On failure
    // the new-handler runs and the loop retries, or std::bad_alloc is thrown when no handler is
    // installed.
    void* allocateOrThrow (std::size_t size)
    {
        noteAllocation();

        for (;;)
        {
            if (auto* p = __libc_malloc (size == 0 ? 1 : size))
                return p;

            if (auto handler = std::get_new_handler())
                handler();
            else
                throw std::bad_alloc();
        }
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        noteAllocation();

        for (;;)
        {
            // __libc_memalign takes the alignment first, so the align_val_t is converted to its
            // numeric value.
            if (auto* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
                return p;

            if (auto handler = std::get_new_handler())
                handler();
            else
                throw std::bad_alloc();
        }
    }

    // The nothrow forms reuse the throwing path and turn bad_alloc, or anything a new-handler
    // throws, into nullptr.
    void* allocateOrNull (std::size_t size) noexcept
    {
        try { return allocateOrThrow (size); }
        catch (...) { return nullptr; }
    }

    void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
    {
        try { return allocateAlignedOrThrow (size, alignment); }
        catch (...) { return nullptr; }
    }

    // free and every delete form go through here, so the C and C++ routes count releases the same
    // way.
    void release (void* p) noexcept
    {
        noteDeallocation (p);
        __libc_free (p);
    }
   #endif
}

namespace kelvara::test
{
    // Snapshots the totals before raising depth, so this counter reports only traffic after its
    // own construction. An outer counter keeps counting, since the totals are shared.
    ScopedAllocationCounter::ScopedAllocationCounter() noexcept
        : allocationsAtStart (threadCounts.allocations),
          deallocationsAtStart (threadCounts.deallocations)
    {
        ++threadCounts.depth;
    }

    ScopedAllocationCounter::~ScopedAllocationCounter()
    {
        --threadCounts.depth;
    }

    std::int64_t ScopedAllocationCounter::getNumAllocations() const noexcept
    {
        return threadCounts.allocations - allocationsAtStart;
    }

    std::int64_t ScopedAllocationCounter::getNumDeallocations() const noexcept
    {
        return threadCounts.deallocations - deallocationsAtStart;
    }
}

#if ! KELVARA_ADDRESS_SANITIZER
//==============================================================================
// C allocator

extern "C"
{
    // Calls __libc_malloc directly rather than another replaced function, so each request is
    // counted exactly once.
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // realloc(null, n) counts as an allocation, and realloc(p, 0) counts as a release. Resizing a
    // live block counts as both: an earlier 0 then becomes 1 allocation and 1 deallocation.
    void* realloc (void* p, std::size_t size) noexcept
    {
        if (p == nullptr)
        {
            noteAllocation();
        }
        else if (size == 0)
        {
            noteDeallocation (p);
        }
        else
        {
            noteAllocation();
            noteDeallocation (p);
        }

        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        release (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    // Alignment 24 fails the power-of-two test, and 4 on a 64-bit build fails the pointer-size
    // test; both return EINVAL uncounted. An allocation failure returns ENOMEM and leaves *result
    // unwritten.
    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;

        if (! powerOfTwo || alignment % sizeof (void*) != 0)
            return EINVAL;

        noteAllocation();

        if (auto* p = __libc_memalign (alignment, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }
}

//==============================================================================
// C++ allocator

void* operator new (std::size_t size)                                            { return allocateOrThrow (size); }
// Array and scalar forms share the same helpers, so the counts do not tell them apart.
void* operator new[] (std::size_t size)                                          { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept            { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept          { return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t a)                        { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                      { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocateAlignedOrNull (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, a); }

// Every delete form, whether sized, aligned or nothrow, ends in release, since __libc_free takes
// memory from __libc_malloc and __libc_memalign alike.
void operator delete (void* p) noexcept                                          { release (p); }
void operator delete[] (void* p) noexcept                                        { release (p); }
void operator delete (void* p, std::size_t) noexcept                             { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                           { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                   { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                 { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                        { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                      { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept           { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept         { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
#endif
