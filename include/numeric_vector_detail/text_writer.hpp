// Writing vectors as text. The elements go out in the stream's own format,
// formatted by std::to_chars into a local chunk and written through the
// stream's buffer a chunk at a time, wherever to_chars gives the very bytes
// that the stream's insertion gives; in every other state of the stream each
// element goes through the stream's insertion. The line form writes the
// count and the shortest text of each element that reads back to its bits.

#ifndef NUMERIC_VECTOR_DETAIL_TEXT_WRITER_HPP
#define NUMERIC_VECTOR_DETAIL_TEXT_WRITER_HPP

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ios>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <type_traits>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

// Character types insert as characters and bool as a word or a digit, where
// to_chars writes numbers: they always take the stream.
template <typename T>
constexpr bool is_character = std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                              std::is_same_v<T, unsigned char> || std::is_same_v<T, wchar_t> ||
                              std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

template <typename T>
constexpr bool writes_as_integer = std::is_integral_v<T> && !is_character<T> &&
                                   !std::is_same_v<T, bool>;

// A float inserts as the double of its value; long double goes its own way
// through the C library, which differs between targets.
template <typename T>
constexpr bool writes_as_double = (std::is_same_v<T, double> ||
                                   std::is_same_v<T, float>)&&config::to_chars_floating;

// Room for the longest text of one element: a sign, 17 digits, a point and
// "e-308" for double; a 64-bit integer with its sign; and, in the line form,
// a long double of up to 36 digits with an exponent of four.
constexpr std::ptrdiff_t max_element_text = 48;

// Up to 17 digits, which tell every two doubles apart, fit the room above;
// the stream writes the longer expansions.
constexpr std::streamsize max_fast_precision = 17;

// Whether the stream formats in the classic locale. A copy of it holds the
// same implementation, which comparing the bytes finds without the library's
// call; an equal locale made apart from it takes that call.
inline bool has_classic_locale(const std::ios_base& stream) {
    static const std::locale& classic = std::locale::classic();
    const std::locale locale = stream.getloc();
    // Equal bytes are the same locale whatever a locale holds.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison,cert-exp42-c,cert-flp37-c)
    return std::memcmp(&locale, &classic, sizeof(std::locale)) == 0 || locale == classic;
}

// Whether the stream's insertion of T writes what to_chars writes: decimal
// integers, or "%.{precision}g" of finite doubles, with no sign, point, base
// or case of its own asked for, in the classic locale (its point, no
// grouping). The stream throws nothing, so that a failed write sets only
// the bits that insertion sets; unitbuf would flush after every insertion.
template <typename T>
bool writes_as_to_chars(const std::ostream& output) {
    constexpr std::ios_base::fmtflags decisive = std::ios_base::basefield |
                                                 std::ios_base::floatfield |
                                                 std::ios_base::showbase |
                                                 std::ios_base::showpoint | std::ios_base::showpos |
                                                 std::ios_base::uppercase | std::ios_base::unitbuf;
    if constexpr (!writes_as_integer<T> && !writes_as_double<T>) return false;
    if ((output.flags() & decisive) != std::ios_base::dec) return false;
    if (output.exceptions() != std::ios_base::goodbit) return false;
    if constexpr (writes_as_double<T>) {
        const std::streamsize precision = output.precision();
        if (precision < 0 || precision > max_fast_precision) return false;
    }
    return has_classic_locale(output);
}

// A write that the buffer ends with an exception puts nothing, as far as the
// stream can tell, and leaves the stream bad, as insertion does: -1 tells it
// from a buffer that refused, after which libc++'s insertion also fails.
#if NUMERIC_VECTOR_DETAIL_EXCEPTIONS
inline std::streamsize put_text(std::streambuf& buffer, const char* text, std::streamsize n) {
    try {
        return buffer.sputn(text, n);
    } catch (...) {
        return -1;
    }
}
#else
inline std::streamsize put_text(std::streambuf& buffer, const char* text, std::streamsize n) {
    return buffer.sputn(text, n);
}
#endif

// Each element, then a space, by the stream's own insertion.
template <typename T>
void insert_each(std::ostream& output, const T* first, const T* last) {
    for (; first != last; ++first) output << *first << " ";
}

// One element in the stream's default format, as writes_as_to_chars allows.
template <typename T>
char* format_element(char* p, T value, int precision) noexcept {
    if constexpr (writes_as_integer<T>) {
        return std::to_chars(p, p + max_element_text, value).ptr;
    } else {
        return std::to_chars(p, p + max_element_text, static_cast<double>(value),
                             std::chars_format::general, precision)
            .ptr;
    }
}

// A precision as the int it is once checked to be small: std::streamsize is
// int on 32-bit targets, where a cast would be a useless one.
template <typename Integer>
constexpr int as_int(Integer value) noexcept {
    if constexpr (std::is_same_v<Integer, int>) {
        return value;
    } else {
        return static_cast<int>(value);
    }
}

// Text formatted into a local chunk and written through the stream's buffer
// a chunk at a time: whenever the room left might not hold one more
// element's text, and at the end. The writer keeps the position in the
// chunk, which stays in a register so.
class Chunk {
public:
    [[nodiscard]] char* start() noexcept { return text.data(); }
    [[nodiscard]] const char* start() const noexcept { return text.data(); }

    // Whether the room before `p` might not hold one more element's text.
    [[nodiscard]] bool full(const char* p) const noexcept {
        return start() + text.size() - p <= max_element_text;
    }

    // Writes the chunk up to `p`: how many bytes the buffer took.
    std::streamsize put(std::ostream& output, const char* p) {
        const std::streamsize size = p - start();
        return size == 0 ? 0 : put_text(*output.rdbuf(), start(), size);
    }

private:
    // Written before it is read, so not zeroed: see its holders.
    std::array<char, 1024> text;
};

// Elements with their spaces, in chunks. Non-finite values take the stream's
// insertion, whose text for NaN differs between C libraries. Where the
// buffer takes less than a whole chunk, the elements are formatted again to
// find the one it failed in: from there on the stream's insertion, on a bad
// stream, sets the bits that it sets and writes nothing.
template <typename T>
class ChunkWriter {
public:
    // The chunk is written before it is read: no zeros to fill on every call.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init,hicpp-member-init)
    ChunkWriter(std::ostream& stream, int digits, const T* first, const T* last)
        : output(stream), precision(digits), pending(first), end(last) {}

    void write() {
        char* p = chunk.start();
        for (const T* element = pending; element != end; ++element) {
            if (chunk.full(p)) {
                if (!flush(p, element)) return;
                p = chunk.start();
            }
            if (!is_finite(*element)) {
                if (!flush(p, element)) return;
                p = chunk.start();
                output << *element << " ";
                pending = element + 1;
                if (!output.good()) return insert_each(output, pending, end);
                continue;
            }
            p = format_element(p, *element, precision);
            *p++ = ' ';
        }
        flush(p, end);
    }

private:
    static bool is_finite(T value) noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            return std::isfinite(value);
        } else {
            static_cast<void>(value);
            return true;
        }
    }

    // Writes the chunk, which holds pending..next; false if the buffer
    // failed, after the stream's insertion has taken the rest.
    bool flush(const char* chunkEnd, const T* next) {
        const std::streamsize size = chunkEnd - chunk.start();
        const std::streamsize put = chunk.put(output, chunkEnd);
        if (put == size) {
            pending = next;
            return true;
        }
        output.setstate(put < 0 ? std::ios_base::badbit : config::refused_insertion_state);
        // The element whose text or space holds the first byte not written.
        std::array<char, max_element_text> scratch{};
        std::streamsize start = 0;
        const T* element = pending;
        for (;; ++element) {
            const std::streamsize length = format_element(scratch.data(), *element, precision) -
                                           scratch.data();
            if (put < start + length) {
                output << " ";
                break;
            }
            if (put == start + length) break;  // in its space
            start += length + 1;
        }
        insert_each(output, element + 1, end);
        return false;
    }

    std::ostream& output;
    int precision;
    const T* pending;  // the first element not yet written
    const T* end;
    Chunk chunk;
};

// `os << v`: each element then a space, exactly as inserting them one by one
// writes, in every state of the stream. A width applies to the first element
// alone, and is spent by it: that one element takes the stream's insertion.
template <typename T>
std::ostream& write_elements(std::ostream& output, const T* first, const T* last) {
    if (first != last && output.width() != 0) {
        output << *first << " ";
        ++first;
    }
    if (first == last) return output;
    if (!writes_as_to_chars<T>(output)) {
        insert_each(output, first, last);
        return output;
    }
    const std::ostream::sentry ready(output);
    if (!ready) {
        insert_each(output, first, last);
        return output;
    }
    ChunkWriter<T> writer(output, as_int(output.precision()), first, last);
    writer.write();
    return output;
}

// Where to_chars cannot give the shortest text (long double, or a library
// without floating-point to_chars), max_digits10 significant digits read
// back to the same bits all the same: longer, and through a stream of its
// own, made for each element.
template <typename T>
char* format_by_stream(char* p, T value) {
    static_assert(std::numeric_limits<T>::max_digits10 <= 36, "the text fits max_element_text");
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(std::numeric_limits<T>::max_digits10);
    stream << value;
    const std::string text = stream.str();
    return std::copy(text.begin(), text.end(), p);
}

// One element in the shortest text that the reader reads back to its bits.
template <typename T>
char* format_exact(char* p, T value) {
    if constexpr (std::is_same_v<T, bool>) {
        *p = value ? '1' : '0';
        return p + 1;
    } else if constexpr (std::is_integral_v<T> || writes_as_double<T>) {
        return std::to_chars(p, p + max_element_text, value).ptr;
    } else {
        return format_by_stream(p, value);
    }
}

// The line form: the count, then each element after one space, then the
// line's end, whatever the stream's format; a width is spent.
template <typename T>
std::ostream& write_line(std::ostream& output, const T* first, const T* last) {
    const std::ostream::sentry ready(output);
    if (!ready) return output;
    output.width(0);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init,hicpp-member-init)
    Chunk chunk;
    char* p = std::to_chars(chunk.start(), chunk.start() + max_element_text, last - first).ptr;
    const auto flush = [&output, &chunk](const char* end) {
        const bool whole = chunk.put(output, end) == end - chunk.start();
        if (!whole) output.setstate(std::ios_base::badbit);
        return whole;
    };
    for (; first != last; ++first) {
        if (chunk.full(p)) {
            if (!flush(p)) return output;
            p = chunk.start();
        }
        *p++ = ' ';
        p = format_exact(p, *first);
    }
    *p++ = '\n';
    flush(p);
    return output;
}

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
