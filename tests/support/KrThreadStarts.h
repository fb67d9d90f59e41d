#pragma once
// Counts the threads a program starts: every thread starts through
// pthread_create, which this puts itself before. Included by one source
// file of a test or benchmark program (it defines the function).

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>

namespace krtest {

inline std::atomic<int> &threadsStarted()
{
    static std::atomic<int> count{0};
    return count;
}

} // namespace krtest

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                              void *argument)
{
    using Call = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto system = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "pthread_create"));
    ++krtest::threadsStarted();
    return system(thread, attributes, start, argument);
}
