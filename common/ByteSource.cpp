/*
 * Turns a file descriptor into a series of blocks, with one path for plain input and one for gzip.
 * The constructor reads the opening bytes into _raw and picks the path from them; those bytes are
 * not read again, so they must be served first. Plain blocks are views of _raw itself, while
 * compressed ones are inflated from _raw into _text. Errors of read() are kept in _error, and once
 * _failed or _ended is set, NextBlock() returns nothing more.
 */
#include "ByteSource.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// gzip's two magic bytes.
bool IsGzip(const char* bytes, std::size_t count) {
    return count >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

} // namespace

// The minimum of 4 leaves room in each read of the gathering loop: a read into zero bytes would
// return 0 and pass for the end of the input.
ByteSource::ByteSource(const std::string& path, std::size_t blockBytes)
    : _raw(std::max<std::size_t>(blockBytes, 4)) {
    if (path == kStandardInput) {
        _name = "standard input";
        _fd = STDIN_FILENO;
    } else {
        _name = path;
        _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (_fd < 0) {
            _error = std::strerror(errno);
            return;
        }
        _ownsFd = true;
    }
    // A pipe may deliver a few bytes per read: gather at least three before looking at
    // them. A folder opens but fails here, and counts as a file that cannot be read.
    while (_rawEnd < 3) {
        const long got = _ReadRaw(_raw.data() + _rawEnd, _raw.size() - _rawEnd);
        if (got < 0) {
            if (_ownsFd)
                ::close(_fd);
            // Keeps the destructor from closing the descriptor a second time.
            _fd = -1;
            return;
        }
        if (got == 0)
            break;
        _rawEnd += static_cast<std::size_t>(got);
    }
    _open = true;
    if (IsGzip(_raw.data(), _rawEnd)) {
        _zstream = std::make_unique<z_stream>();
        // 16 + 15: gzip wrapping only, the largest window.
        if (inflateInit2(_zstream.get(), 16 + 15) != Z_OK) {
            // inflateEnd must only see a stream that was set up, so the destructor has to find no
            // stream here.
            _zstream.reset();
            _Fail("the decompressor could not be set up");
            return;
        }
        _inMember = true;
        _text = Block(_raw.size());
    }
}

ByteSource::~ByteSource() {
    if (_zstream)
        inflateEnd(_zstream.get());
    if (_ownsFd && _fd >= 0)
        ::close(_fd);
}

void ByteSource::_Fail(std::string error) {
    _failed = true;
    _error = std::move(error);
}

long ByteSource::_ReadRaw(char* into, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(_fd, into, capacity);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno == EINTR)
            continue;
        _error = std::strerror(errno);
        return -1;
    }
}

// Returns as soon as one pass yields output, so a result shorter than capacity does not mean the
// end.
std::size_t ByteSource::_Inflate(char* into, std::size_t capacity) {
    z_stream& zs = *_zstream;
    zs.next_out = reinterpret_cast<Bytef*>(into);
    zs.avail_out = static_cast<uInt>(capacity);
    // Until something is produced: a run of compressed input may yield no output at all.
    while (zs.avail_out == capacity) {
        if (_rawStart == _rawEnd) {
            const long got = _ReadRaw(_raw.data(), _raw.size());
            if (got < 0) {
                _Fail(_error);
                return 0;
            }
            if (got == 0) {
                // Running out of bytes is the normal end only between members.
                if (_inMember)
                    _Fail("the gzip-compressed data end before their end mark: the file is "
                          "truncated");
                else
                    _ended = true;
                return 0;
            }
            _rawStart = 0;
            _rawEnd = static_cast<std::size_t>(got);
        }
        // The reset waits until further bytes are known to exist; a file that stops after its last
        // member thus ends with _inMember false.
        const bool afterMember = !_inMember;
        if (afterMember) {
            // More bytes after the end of a member: the next member of the file.
            if (inflateReset(&zs) != Z_OK) {
                _Fail("the decompressor could not be reset");
                return 0;
            }
            _inMember = true;
            _memberOutput = 0;
        }
        zs.next_in = reinterpret_cast<Bytef*>(_raw.data() + _rawStart);
        zs.avail_in = static_cast<uInt>(_rawEnd - _rawStart);
        const uInt roomBefore = zs.avail_out;
        const int status = inflate(&zs, Z_NO_FLUSH);
        // inflate stops at the end of a member, perhaps in mid-buffer: with _rawEnd 1000 and 300
        // bytes left over, the next member starts at 700.
        _rawStart = _rawEnd - zs.avail_in;
        _memberOutput += roomBefore - zs.avail_out;
        if (status == Z_STREAM_END) {
            _inMember = false;
            _afterFirstMember = true;
            continue;
        }
        // Z_BUF_ERROR with no input left only asks for more bytes, which the next round reads.
        if (status == Z_OK || (status == Z_BUF_ERROR && zs.avail_in == 0))
            continue;
        // A later member that fails before its first byte of output is taken for foreign bytes
        // after the data, not for damage.
        if (_afterFirstMember && _memberOutput == 0 && status == Z_DATA_ERROR)
            _Fail("bytes that are not gzip data follow the end of the compressed data");
        else
            _Fail(std::string("the gzip-compressed data are damaged (") +
                  (zs.msg != nullptr ? zs.msg : "no detail") + ")");
        return 0;
    }
    return capacity - zs.avail_out;
}

std::string_view ByteSource::NextBlock() {
    if (!_open || _failed || _ended)
        return {};
    if (!_zstream) {
        if (_first) {
            _first = false;
            // An empty input falls through to another read, which returns 0 and sets _ended.
            if (_rawEnd > 0) {
                _rawStart = _rawEnd;
                return {_raw.data(), _rawEnd};
            }
        }
        const long got = _ReadRaw(_raw.data(), _raw.size());
        if (got < 0) {
            _Fail(_error);
            return {};
        }
        if (got == 0) {
            _ended = true;
            return {};
        }
        return {_raw.data(), static_cast<std::size_t>(got)};
    }
    std::size_t produced = _Inflate(_text.data(), _text.size());
    if (_first) {
        _first = false;
        // Small members can make the first block too short: if one yields 1 byte and the next 5,
        // the second call writes from offset 1 and the block holds 6.
        while (produced > 0 && produced < 3 && !_failed && !_ended)
            produced += _Inflate(_text.data() + produced, _text.size() - produced);
    }
    if (_failed)
        return {};
    return {_text.data(), produced};
}
