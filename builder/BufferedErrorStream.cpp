/*
 * Characters collect in a fixed 64 KiB array, and both a full array and a flush go through sync(),
 * which passes the pending bytes to std::cerr and empties the array.
 */
#include "BufferedErrorStream.h"

#include <iostream>

namespace {
constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
} // namespace

BufferedErrorStream::Buffer::Buffer() : _bytes(kBufferBytes) {
    setp(_bytes.data(), _bytes.data() + _bytes.size());
}

int BufferedErrorStream::Buffer::sync() {
    const std::streamsize pending = pptr() - pbase();
    if (pending > 0) {
        // std::cerr looked up at every flush: a caller may have redirected it meanwhile.
        std::cerr.write(pbase(), pending);
        std::cerr.flush();
    }
    setp(_bytes.data(), _bytes.data() + _bytes.size());
    return std::cerr.good() ? 0 : -1;
}

BufferedErrorStream::Buffer::int_type BufferedErrorStream::Buffer::overflow(int_type c) {
    if (sync() != 0)
        return traits_type::eof();
    // The sync() above has made room, so c fits; an eof argument carries no character to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

// The base is constructed before _buffer, so it starts with a null buffer; rdbuf() then attaches
// the real one and clears the badbit that null had set.
BufferedErrorStream::BufferedErrorStream() : std::ostream(nullptr) {
    rdbuf(&_buffer);
}

BufferedErrorStream::~BufferedErrorStream() {
    // Destroying a streambuf does not sync it, so without this the last partial buffer would be
    // lost.
    flush();
}
