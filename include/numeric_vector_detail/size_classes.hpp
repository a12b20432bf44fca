// The sizes that blocks come in, so that a freed block can serve a later
// request of a size near its own, and the bins that hold a thread's freed
// small blocks by class.

#ifndef NUMERIC_VECTOR_DETAIL_SIZE_CLASSES_HPP
#define NUMERIC_VECTOR_DETAIL_SIZE_CLASSES_HPP

#include <array>
#include <cstddef>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::blocks {

// Small classes: 64 bytes, then four a doubling (80, 96, 112, 128, 160, ...)
// up to 16 KiB, so that a block serves requests down to about a quarter less.
constexpr int smallest_class_log = 6;
constexpr int largest_class_log = 14;
constexpr std::size_t cached_bytes_limit = std::size_t{1} << largest_class_log;
constexpr int class_count = 1 + 4 * (largest_class_log - smallest_class_log);

constexpr std::size_t class_bytes_of(int index) noexcept {
    if (index == 0) return std::size_t{1} << smallest_class_log;
    const int shift = smallest_class_log - 2 + (index - 1) / 4;
    return static_cast<std::size_t>(5 + (index - 1) % 4) << shift;
}

// Every class boundary is a multiple of 16 bytes, so a table by 16-byte
// steps gives a request's class in one look-up, where computing it took
// more than the rest of a release.
constexpr std::size_t class_step = 16;

struct ClassTables {
    std::array<unsigned char, cached_bytes_limit / class_step> classes{};
    std::array<std::size_t, class_count> bytes{};
};

constexpr ClassTables make_class_tables() noexcept {
    ClassTables tables;
    int index = 0;
    std::size_t stepEnd = class_step;
    for (unsigned char& entry : tables.classes) {
        while (class_bytes_of(index) < stepEnd) ++index;
        entry = static_cast<unsigned char>(index);
        stepEnd += class_step;
    }
    for (int i = 0; i < class_count; ++i) *(tables.bytes.data() + i) = class_bytes_of(i);
    return tables;
}

inline constexpr ClassTables class_tables = make_class_tables();

// The class of the smallest blocks that hold `bytes`, 1 to
// cached_bytes_limit.
inline int class_of(std::size_t bytes) noexcept {
    return *(class_tables.classes.data() + (bytes - 1) / class_step);
}

inline std::size_t class_bytes(int index) noexcept { return *(class_tables.bytes.data() + index); }

// Large classes, above cached_bytes_limit: eight a doubling (18, 20, 22, 24,
// 26, 28, 30, 32 KiB, 36 KiB, ...), so that a block serves requests down to
// an eighth less, and a vector whose size changes by a few elements from
// one turn to the next finds the block its last one freed. `bytes` is at
// most PTRDIFF_MAX, whose class still fits a std::size_t.
inline std::size_t large_class_bytes(std::size_t bytes) noexcept {
    int power = largest_class_log;  // of the largest power of two below bytes
    while (((bytes - 1) >> (power + 1)) != 0) ++power;
    const std::size_t step = std::size_t{1} << (power - 3);
    return (bytes + step - 1) & ~(step - 1);
}

// A free small block holds the next one of its class.
struct FreeBlock {
    FreeBlock* next;
};

struct Bin {
    FreeBlock* head;
    unsigned char blocks;
};

// A thread's bins hold at most four blocks a class, 256 KiB in all: a limit
// per class keeps blocks of one size, freed in a burst, from taking the room
// of every other.
constexpr int blocks_per_class = 4;
constexpr std::size_t held_bytes_limit = std::size_t{256} << 10;

}  // namespace detail::blocks
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
