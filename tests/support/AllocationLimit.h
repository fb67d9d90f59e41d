#pragma once
// A cap on single allocations through operator new, for tests of readers that
// must check what a file claims before they allocate for it.
//
// While an AllocationLimit lives, a request larger than its limit throws
// std::bad_alloc (as a failing allocation would on a smaller machine) and is
// counted, so a test fails cleanly instead of taking gigabytes of memory.
//
// The header replaces the global operator new and delete: include it in
// exactly one source file of a test program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace krtest {

class AllocationLimit
{
public:
    explicit AllocationLimit(std::size_t bytes)
    {
        refusedCount().store(0);
        largestRefused().store(0);
        limit().store(bytes);
    }
    ~AllocationLimit() { limit().store(0); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

    // Requests refused since the limit was set, and the largest of them.
    static int refused() { return refusedCount().load(); }
    static std::size_t largest() { return largestRefused().load(); }

    // 0: no limit.
    static std::atomic<std::size_t> &limit()
    {
        static std::atomic<std::size_t> value{0};
        return value;
    }
    static std::atomic<int> &refusedCount()
    {
        static std::atomic<int> value{0};
        return value;
    }
    static std::atomic<std::size_t> &largestRefused()
    {
        static std::atomic<std::size_t> value{0};
        return value;
    }

    static void *allocate(std::size_t size) noexcept
    {
        const std::size_t cap = limit().load(std::memory_order_relaxed);
        if (cap != 0 && size > cap) {
            refusedCount().fetch_add(1);
            std::size_t seen = largestRefused().load();
            while (seen < size && !largestRefused().compare_exchange_weak(seen, size)) {
            }
            return nullptr;
        }
        return std::malloc(size ? size : 1);
    }
};

} // namespace krtest

void *operator new(std::size_t size)
{
    if (void *p = krtest::AllocationLimit::allocate(size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    if (void *p = krtest::AllocationLimit::allocate(size))
        return p;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return krtest::AllocationLimit::allocate(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return krtest::AllocationLimit::allocate(size);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}
