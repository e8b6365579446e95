// A search for one value among elements of a byte each (the lines' roles), which
// memchr runs many bytes at a time: the passes skip long stretches of lines
// that they have nothing to do with.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

// The index of the first element from `from` on that is `value`, or the size.
template <class E>
std::size_t FindByte(std::span<const E> elements, std::size_t from, E value) {
    static_assert(sizeof(E) == 1);
    if (from >= elements.size()) return elements.size();
    const void* found =
        std::memchr(elements.data() + from, static_cast<int>(value), elements.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const E*>(found) - elements.data())
                 : elements.size();
}
