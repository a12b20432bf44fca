// The storage that vectors share: one block holds the elements, followed by
// an atomic reference count of the vectors that hold it. Vectors keep the
// block's own address, so leak checkers see every block from operator new as
// owned.

#ifndef NUMERIC_VECTOR_DETAIL_SHARED_STORAGE_HPP
#define NUMERIC_VECTOR_DETAIL_SHARED_STORAGE_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "allocation.hpp"
#include "block_cache.hpp"
#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

template <typename T>
struct SharedStorage {
    using Owners = std::atomic<std::size_t>;

    static std::size_t owners_offset(int capacity) noexcept {
        const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(T);
        return (bytes + alignof(Owners) - 1) / alignof(Owners) * alignof(Owners);
    }

    static std::size_t block_bytes(int capacity) noexcept {
        return owners_offset(capacity) + sizeof(Owners);
    }

    // Room for `capacity` elements, left uninitialised, with one owner; the
    // caller writes every element a user can see before it is seen.
    static T* acquire(int capacity) {
        const auto bytes = (static_cast<std::uint64_t>(capacity) * sizeof(T) + alignof(Owners)) +
                           sizeof(Owners);
        // Checked before block_bytes, whose size_t arithmetic would wrap.
        if (!addressable(bytes))
            fail_unmet_request(static_cast<std::uint64_t>(capacity), sizeof(T), bytes);
        void* block = blocks::obtain(block_bytes(capacity));
        if (block == nullptr)
            fail_unmet_request(static_cast<std::uint64_t>(capacity), sizeof(T), bytes);
        ::new (static_cast<unsigned char*>(block) + owners_offset(capacity)) Owners(1);
        return static_cast<T*>(block);
    }

    static Owners& owners_of(T* elements, int capacity) noexcept {
        return *std::launder(reinterpret_cast<Owners*>(reinterpret_cast<unsigned char*>(elements) +
                                                       owners_offset(capacity)));
    }

    static void share(T* elements, int capacity) noexcept {
        owners_of(elements, capacity).fetch_add(1, std::memory_order_relaxed);
    }

    static void release(T* elements, int capacity) noexcept {
        Owners& owners = owners_of(elements, capacity);
        // A sole owner has no one to race with, which saves the locked
        // decrement in the common case.
        if (owners.load(std::memory_order_acquire) == 1 ||
            owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            owners.~Owners();
            blocks::give_back(elements, block_bytes(capacity));
        }
    }
};

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
