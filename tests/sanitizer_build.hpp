// Whether this program is built with AddressSanitizer or ThreadSanitizer:
// their allocators may be left locked in a child forked from a busy
// multi-threaded process (the child then hangs), and they keep freed memory
// in quarantine, so tests of forks under threads and of memory growth are
// skipped in such builds.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORVIK_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORVIK_UNDER_SANITIZER 1
#endif
#endif
#ifndef MORVIK_UNDER_SANITIZER
#define MORVIK_UNDER_SANITIZER 0
#endif
