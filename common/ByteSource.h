#pragma once

#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

// The bytes of a file, or of standard input for the path "-", read in large blocks (one
// system call per block; the input is never held whole). Data compressed with gzip is
// recognised by its first two bytes, whatever the file is called, and decompressed on the
// fly; files made of several gzip members one after the other (as block-compressing tools
// write them) are read through to the last member.
//
// Compressed data that break off or are damaged are a failure, never a silently shorter
// input: NextBlock() then returns nothing more and Failed() says why.
class ByteSource {
  public:
    // The path that stands for standard input.
    static constexpr const char* kStandardInput = "-";

    // Bytes read (and decompressed) per block, at least 4: large enough by default that a
    // plain file costs few system calls and zlib works on long runs.
    static constexpr std::size_t kDefaultBlockBytes = std::size_t{1} << 18;

    explicit ByteSource(const std::string& path, std::size_t blockBytes = kDefaultBlockBytes);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // False when the file could not be opened or its first read failed (a folder, say).
    bool IsOpen() const { return _open; }
    // True once a read failed after the start or the compressed data proved damaged.
    bool Failed() const { return _failed; }
    // What went wrong, when opening or reading failed.
    const std::string& Error() const { return _error; }
    bool Compressed() const { return _zstream != nullptr; }
    // The path, or "standard input".
    const std::string& Name() const { return _name; }

    // The next bytes of the (decompressed) input, empty at its end or after a failure. The
    // first block holds at least three bytes unless the whole input is shorter, so that a
    // reader can look at the start of the text in one piece. Valid until the next call.
    std::string_view NextBlock();

  private:
    // Bytes from the file; the count, 0 at the end, -1 on failure (with _error set).
    long _ReadRaw(char* into, std::size_t capacity);
    // Decompressed bytes; 0 only at the end of the input or on failure.
    std::size_t _Inflate(char* into, std::size_t capacity);
    void _Fail(std::string error);

    std::string _name;
    int _fd = -1;
    bool _ownsFd = false;
    bool _open = false;
    bool _failed = false;
    bool _ended = false;
    bool _first = true;
    std::string _error;

    // A buffer left uninitialised: it is always written before it is read, and zeroing a
    // quarter megabyte for every small file opened would cost more than reading it.
    class Block {
      public:
        explicit Block(std::size_t size = 0)
            : _bytes(std::make_unique_for_overwrite<char[]>(size)), _size(size) {}
        char* data() { return _bytes.get(); }
        std::size_t size() const { return _size; }

      private:
        std::unique_ptr<char[]> _bytes;
        std::size_t _size;
    };

    Block _raw;                // bytes as read from the file
    std::size_t _rawStart = 0; // unread raw bytes are _raw[_rawStart, _rawEnd)
    std::size_t _rawEnd = 0;
    Block _text; // decompressed bytes (compressed input only)

    std::unique_ptr<z_stream_s> _zstream;
    bool _inMember = false;          // inside a gzip member (its end not yet seen)
    bool _afterFirstMember = false;  // at least one member has ended
    unsigned long _memberOutput = 0; // bytes the current member has produced
};
