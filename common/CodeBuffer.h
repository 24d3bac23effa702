#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Nucleotide codes in one block of memory that grows and shrinks through the C allocator's
// realloc. A large block (many megabytes) is then resized by remapping its pages, never by
// copying it into a second block, so that reading a long sequence takes about the memory the
// finished sequence holds rather than twice or three times that.
class CodeBuffer {
  public:
    CodeBuffer() = default;
    CodeBuffer(const CodeBuffer& other);
    CodeBuffer& operator=(const CodeBuffer& other);
    CodeBuffer(CodeBuffer&& other) noexcept;
    CodeBuffer& operator=(CodeBuffer&& other) noexcept;
    ~CodeBuffer() = default;

    std::int8_t* data() { return _codes.get(); }
    const std::int8_t* data() const { return _codes.get(); }
    std::size_t size() const { return _size; }
    std::size_t capacity() const { return _capacity; }
    std::int8_t& operator[](std::size_t i) { return _codes[i]; }
    std::int8_t operator[](std::size_t i) const { return _codes[i]; }

    // Room for at least `count` codes, growing by half again at least so that appending one
    // piece after another costs linear time; the codes held are kept. Throws std::bad_alloc
    // when the memory cannot be had.
    void Grow(std::size_t count);
    // Exactly `count` codes: the codes held up to there are kept, new ones are left unset,
    // and the room beyond is given back.
    void Resize(std::size_t count);
    // Sets the number of codes held, at most capacity(); the caller has written them.
    void SetSize(std::size_t count) { _size = count; }

  private:
    void _Reallocate(std::size_t capacity);

    struct Free {
        void operator()(std::int8_t* codes) const noexcept;
    };
    std::unique_ptr<std::int8_t[], Free> _codes;
    std::size_t _size = 0;
    std::size_t _capacity = 0;
};
