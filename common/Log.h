#pragma once

#include <ostream>

// Where the library writes its progress lines and warnings: standard error, unless the
// calling thread has redirected them. Searches that run side by side on several threads
// each send their lines to a stream of their own, so that nothing interleaves and the
// program can print them (or a summary) in a fixed order afterwards.
class Log {
  public:
    // The stream of the calling thread.
    static std::ostream& Stream();

    // Redirects the calling thread's lines to target for the lifetime of the object.
    class Redirect {
      public:
        explicit Redirect(std::ostream& target);
        ~Redirect();
        Redirect(const Redirect&) = delete;
        Redirect& operator=(const Redirect&) = delete;

      private:
        std::ostream* _previous;
    };

    // A stream that discards everything written to it (cheaply: nothing is formatted).
    static std::ostream& Discard();

    // Where errors and warnings go: the calling thread's stream, or standard error when that
    // stream discards everything (-q silences progress, never the reason of a refusal).
    static std::ostream& Errors();
};
