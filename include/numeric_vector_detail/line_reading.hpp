// What reading a line (`>>`, token_reader.hpp) does to its vector's storage.

#ifndef NUMERIC_VECTOR_DETAIL_LINE_READING_HPP
#define NUMERIC_VECTOR_DETAIL_LINE_READING_HPP

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE

template <typename T>
class Vector;

namespace detail {

// What reading a line does to its vector's storage, as allocate(n) and
// append would, with no zeros for elements that the line then writes.
struct LineReading {
    // Fresh storage of `n` elements for a vector that counts at most `n`:
    // its counted elements read as zero, the rest are the caller's to write.
    template <typename T>
    static T* fresh_storage(Vector<T>& vector, int n) {
        return vector.replace_storage(n, vector.count);
    }

    template <typename T>
    static void set_count(Vector<T>& vector, int count) noexcept {
        vector.count = count;
    }
};

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
