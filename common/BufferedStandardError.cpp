/*
 * Gathers what is written to std::cerr in memory while a BufferedStandardError exists. A full
 * buffer or a flush passes the bytes to the previous stream buffer, and destruction puts that
 * buffer and the stream's flags back.
 */
#include "BufferedStandardError.h"

#include <iostream>

namespace {
constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
} // namespace

BufferedStandardError::Buffer::Buffer(std::streambuf* target)
    : _target(target), _bytes(kBufferBytes) {
    setp(_bytes.data(), _bytes.data() + _bytes.size());
}

int BufferedStandardError::Buffer::sync() {
    const std::streamsize pending = pptr() - pbase();
    const bool written = pending == 0 || _target->sputn(pbase(), pending) == pending;
    // Emptied even after a failed write: the pending bytes are dropped, but overflow has room
    // again.
    setp(_bytes.data(), _bytes.data() + _bytes.size());
    return written && _target->pubsync() == 0 ? 0 : -1;
}

BufferedStandardError::Buffer::int_type BufferedStandardError::Buffer::overflow(int_type c) {
    if (sync() != 0)
        return traits_type::eof();
    // An end-of-file argument asks only for the flush; there is no character to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

BufferedStandardError::BufferedStandardError()
    : _buffer(std::cerr.rdbuf()), _previous(std::cerr.rdbuf()), _previousFlags(std::cerr.flags()) {
    // Text already pending in the old buffer goes out before anything gathered here.
    std::cerr.flush();
    std::cerr.rdbuf(&_buffer);
    // Without this every insertion would flush, and nothing would be gathered.
    std::cerr.unsetf(std::ios_base::unitbuf);
}

BufferedStandardError::~BufferedStandardError() {
    // Must precede the switch back, or the gathered text would stay behind in _buffer.
    std::cerr.flush();
    std::cerr.rdbuf(_previous);
    std::cerr.flags(_previousFlags);
}
