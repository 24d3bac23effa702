#pragma once

#include <ios>
#include <streambuf>
#include <vector>

// Standard error is unbuffered, and std::cerr flushes after every insertion: a search that
// prints a progress line per iteration and sequence makes tens of thousands of small system
// calls. While an object of this class lives, std::cerr gathers what is written in a buffer
// of its own and hands it on in large pieces: when the buffer is full, on every flush
// (std::endl, std::flush) and when the object ends. Everything written to std::cerr, by the
// program or the library, takes the same path, so the bytes and their order are those of
// writing unbuffered; only the number of writes changes.
//
// std::cerr is shared by all threads: use it where one thread writes to std::cerr (threads
// of their own write through Log::Redirect).
class BufferedStandardError {
  public:
    BufferedStandardError();
    ~BufferedStandardError();
    BufferedStandardError(const BufferedStandardError&) = delete;
    BufferedStandardError& operator=(const BufferedStandardError&) = delete;

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(std::streambuf* target);
        int sync() override;
        int_type overflow(int_type c) override;

      private:
        std::streambuf* _target;
        std::vector<char> _bytes;
    };
    Buffer _buffer;
    std::streambuf* _previous;
    std::ios_base::fmtflags _previousFlags;
};
