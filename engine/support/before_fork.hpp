// Work the forking thread finishes before fork(), so that a child never
// inherits it half done. A child has only the thread that forked: if
// another thread was building one of the objects the library builds once
// per process, the child would find that object's first use begun and wait
// for its end for ever.
#pragma once

namespace morvik {

// Has `prepare` called on the forking thread before every fork() of the
// process, and `parent` and `child` (each may be null) in the two processes
// after it; none of them may throw. POSIX only: elsewhere there is no fork
// and nothing is registered.
void at_fork(void (*prepare)(), void (*parent)(), void (*child)());

// Has the function First called before every fork(). First is the accessor
// of an object built on first use: it builds the object if no thread has,
// or waits for the thread that is building it. What it throws is dropped
// (the child then makes that first use itself). Returns true, to initialise
// a namespace-scope constant beside the accessor, so that it is registered
// when the library is loaded:
//   const bool table_before_fork = complete_before_fork<&table>();
template <auto First>
bool complete_before_fork() {
    at_fork(
        [] {
            try {
                First();
            } catch (...) {
            }
        },
        nullptr, nullptr);
    return true;
}

}  // namespace morvik
