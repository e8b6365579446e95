// An allocator for values that are written before they are read.
#pragma once

#include <memory>
#include <new>
#include <utility>

// Leaves the values it makes as they come: clearing a large part's flash, or
// an index of its words, would cost more than listing a small file.
template <class T>
struct LeftAsTheyCome : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = LeftAsTheyCome<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
