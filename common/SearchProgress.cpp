/*
 * Holds one listener pointer per thread, not owned: a listener must outlive its Listen object, and
 * nested ones must end innermost first.
 */
#include "SearchProgress.h"

namespace {
thread_local SearchProgress* threadListener = nullptr;
} // namespace

SearchProgress& SearchProgress::Current() {
    // The base class ignores every event.
    thread_local SearchProgress nobody;
    return threadListener != nullptr ? *threadListener : nobody;
}

SearchProgress::Listen::Listen(SearchProgress& listener) : _previous(threadListener) {
    threadListener = &listener;
}

SearchProgress::Listen::~Listen() {
    threadListener = _previous;
}
