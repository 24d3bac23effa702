/*
 * Owns a block from the C allocator, with _size codes in use out of _capacity. Grow, Resize and
 * the copy constructor change the block only through _Reallocate, which keeps pointer and capacity
 * in step; _size is left to its callers.
 */
#include "CodeBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

void CodeBuffer::Free::operator()(std::int8_t* codes) const noexcept {
    std::free(codes);
}

CodeBuffer::CodeBuffer(const CodeBuffer& other) {
    _Reallocate(other._size);
    if (other._size > 0)
        std::memcpy(_codes.get(), other._codes.get(), other._size);
    _size = other._size;
}

CodeBuffer& CodeBuffer::operator=(const CodeBuffer& other) {
    if (this != &other) {
        // Copying first means that a failed allocation leaves this buffer as it was.
        CodeBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CodeBuffer::CodeBuffer(CodeBuffer&& other) noexcept
    : _codes(std::move(other._codes)), _size(std::exchange(other._size, 0)),
      _capacity(std::exchange(other._capacity, 0)) {}

CodeBuffer& CodeBuffer::operator=(CodeBuffer&& other) noexcept {
    _codes = std::move(other._codes);
    _size = std::exchange(other._size, 0);
    _capacity = std::exchange(other._capacity, 0);
    return *this;
}

void CodeBuffer::_Reallocate(std::size_t capacity) {
    if (capacity == 0) {
        _codes.reset();
        _capacity = 0;
        return;
    }
    void* moved = std::realloc(_codes.get(), capacity);
    // After a failed realloc the old block is still valid and still owned by _codes.
    if (moved == nullptr)
        throw std::bad_alloc();
    (void)_codes.release(); // realloc has freed or kept the old block
    _codes.reset(static_cast<std::int8_t*>(moved));
    _capacity = capacity;
}

void CodeBuffer::Grow(std::size_t count) {
    if (count <= _capacity)
        return;
    constexpr std::size_t kSmallest = 256;
    // From a capacity of 1000, a count of 1001 gives 1500 and a count of 4000 gives 4000.
    std::size_t capacity = _capacity + _capacity / 2;
    if (capacity < count)
        capacity = count;
    if (capacity < kSmallest)
        capacity = kSmallest;
    _Reallocate(capacity);
}

void CodeBuffer::Resize(std::size_t count) {
    // Compared with the capacity, not the size, so that spare room is given back even when the
    // size stays the same.
    if (count != _capacity)
        _Reallocate(count);
    _size = count;
}
