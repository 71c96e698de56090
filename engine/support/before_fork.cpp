// Handlers before a fork, through pthread_atfork. The C library forgets the
// handlers of a shared library when it is unloaded.
#include "engine/support/before_fork.hpp"

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace morvik {

void at_fork(void (*prepare)(), void (*parent)(), void (*child)()) {
#if defined(_WIN32)
    (void)prepare;
    (void)parent;
    (void)child;
#else
    pthread_atfork(prepare, parent, child);
#endif
}

}  // namespace morvik
