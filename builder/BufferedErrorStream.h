#pragma once

#include <ostream>
#include <streambuf>
#include <vector>

// Standard error is unbuffered: a builder that writes a progress line for each of hundreds
// of thousands of records would spend most of its time in system calls. This stream
// gathers what is written and hands it to std::cerr in large pieces: when its buffer is
// full, on every flush (std::endl, std::flush) and when it is destroyed. Bytes and order
// are those of writing to std::cerr directly; only the number of writes changes. Lines
// that must appear at once (warnings, errors) end with std::endl.
class BufferedErrorStream : public std::ostream {
  public:
    BufferedErrorStream();
    ~BufferedErrorStream() override;
    BufferedErrorStream(const BufferedErrorStream&) = delete;
    BufferedErrorStream& operator=(const BufferedErrorStream&) = delete;

  private:
    class Buffer : public std::streambuf {
      public:
        Buffer();
        int sync() override;
        int_type overflow(int_type c) override;

      private:
        std::vector<char> _bytes;
    };
    Buffer _buffer;
};
