/*
 * Keeps one stream pointer per thread, null meaning standard error; redirections nest, and each
 * must end before the one around it.
 */
#include "Log.h"

#include <iostream>

namespace {
thread_local std::ostream* threadStream = nullptr;
} // namespace

std::ostream& Log::Stream() {
    return threadStream != nullptr ? *threadStream : std::cerr;
}

Log::Redirect::Redirect(std::ostream& target) : _previous(threadStream) {
    threadStream = &target;
}

Log::Redirect::~Redirect() {
    threadStream = _previous;
}

std::ostream& Log::Discard() {
    // A stream without a buffer fails every write before formatting anything.
    thread_local std::ostream discard(nullptr);
    return discard;
}

std::ostream& Log::Errors() {
    std::ostream& stream = Stream();
    // Comparing addresses is enough, since Discard returns the same object throughout a thread.
    return &stream == &Discard() ? std::cerr : stream;
}
