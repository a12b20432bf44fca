// The storage that vectors share: one allocation holds the elements, followed
// by an atomic reference count of the vectors that hold it. Vectors keep the
// allocation's own address, so leak checkers see every block as owned. The
// elements start on a cache line, where whole vector registers load and store
// them without a split.

#ifndef NUMERIC_VECTOR_DETAIL_SHARED_STORAGE_HPP
#define NUMERIC_VECTOR_DETAIL_SHARED_STORAGE_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "allocation.hpp"
#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

template <typename T>
struct SharedStorage {
    using Owners = std::atomic<std::size_t>;
    static constexpr std::align_val_t alignment{64};

    static std::size_t owners_offset(int capacity) noexcept {
        const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(T);
        return (bytes + alignof(Owners) - 1) / alignof(Owners) * alignof(Owners);
    }

    // Room for `capacity` elements, left uninitialised, with one owner; the
    // caller writes every element a user can see before it is seen.
    static T* acquire(int capacity) {
        const auto bytes = (static_cast<std::uint64_t>(capacity) * sizeof(T) + alignof(Owners)) +
                           sizeof(Owners);
        void* block =
            obtain_bytes(bytes, alignment, static_cast<std::uint64_t>(capacity), sizeof(T));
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
            ::operator delete(static_cast<void*>(elements), alignment);
        }
    }
};

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
