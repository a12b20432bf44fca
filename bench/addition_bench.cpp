// Element-wise addition, `s = a + b` and `a += b`, for int and double at
// 1,000, 100,000 and 2,000,000 elements: numeric_vector::Vector against Eigen,
// std::valarray and the ceiling (hand-written vector code, ceiling.hpp), all
// in one process, interleaved round by round (harness.hpp).
//
//     taskset -c 2 numeric_vector_addition_bench [--rounds N] [--quick] [--markdown]
//         [--seed N] [--ceiling avx2|sse2|plain] [--elements N]...
//
// Every sum contender allocates its result anew, as `s = a + b` does. Before a
// case is timed, every contender's result is compared with the exact one.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <valarray>
#include <vector>

#include <Eigen/Core>

#include <numeric_vector>

#include "ceiling.hpp"
#include "harness.hpp"

namespace {

const char* const usage =
    "Usage: taskset -c 2 numeric_vector_addition_bench [--rounds N] [--quick] [--markdown]\n"
    "           [--seed N] [--ceiling avx2|sse2|plain] [--elements N]...\n"
    "Times s = a + b and a += b of numeric_vector::Vector against Eigen, std::valarray and\n"
    "hand-written vector code (the ceiling), interleaved in shuffled order every round,\n"
    "and prints each one's median time and the ratios. Pin it to one CPU with taskset.\n"
    "  --rounds N     rounds per case (default 201)\n"
    "  --quick        three short rounds, to see that it runs and agrees (CI)\n"
    "  --markdown     print the README's table\n"
    "  --seed N       seed of the shuffled orders and the operands' layouts (default 1)\n"
    "  --ceiling S    the ceiling's instruction set (default: the best this CPU has)\n"
    "  --elements N   only this size (repeatable; default 1000, 100000 and 2000000)\n";

// `a` spans -500..499 (halved for double); `b` is -1, 0 or 1 (halved), so that
// a billion `a += b` keep `a` within int, and every double sum is exact.
template <typename T>
constexpr T value_scale = std::is_integral_v<T> ? 1 : 2;

template <typename T>
std::vector<T> lhs_values(std::size_t n) {
    std::vector<T> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<T>(static_cast<int>(i % 1000) - 500) / value_scale<T>;
    return values;
}

template <typename T>
std::vector<T> rhs_values(std::size_t n) {
    std::vector<T> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<T>(static_cast<int>(i * 7 % 3) - 1) / value_scale<T>;
    return values;
}

// How many `a += b` may accumulate before `a` is set back (untimed).
constexpr std::size_t accumulation_limit = 1000000000;

template <typename T>
void expect_exact(const std::string& contender, const T* actual, const std::vector<T>& expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!(actual[i] == expected[i])) {
            std::fprintf(stderr, "%s: element %zu is wrong\n", contender.c_str(), i);
            std::exit(1);
        }
    }
}

// The library contenders: how to build one from values, set it back to them,
// and read its elements for the check; their operations are the same code.
template <typename T>
struct VectorKind {
    using Type = numeric_vector::Vector<T>;
    static constexpr const char* name = "Vector";
    static Type make(const std::vector<T>& values) {
        Type vector;
        vector.allocate(static_cast<int>(values.size()));
        for (const T& value : values) vector.append(value);
        return vector;
    }
    static void set(Type& vector, const std::vector<T>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) vector[static_cast<int>(i)] = values[i];
    }
    static const T* data(const Type& vector) { return &vector[0]; }
};

template <typename T>
struct EigenKind {
    using Type = Eigen::Matrix<T, Eigen::Dynamic, 1>;
    static constexpr const char* name = "Eigen";
    static Type make(const std::vector<T>& values) {
        return Eigen::Map<const Type>(values.data(), static_cast<Eigen::Index>(values.size()));
    }
    static void set(Type& vector, const std::vector<T>& values) { vector = make(values); }
    static const T* data(const Type& vector) { return vector.data(); }
};

template <typename T>
struct ValarrayKind {
    using Type = std::valarray<T>;
    static constexpr const char* name = "valarray";
    static Type make(const std::vector<T>& values) { return Type(values.data(), values.size()); }
    static void set(Type& vector, const std::vector<T>& values) { vector = make(values); }
    static const T* data(const Type& vector) { return &vector[0]; }
};

template <typename T>
struct CeilingKind {
    using Type = ceiling::AlignedArray<T>;
    static Type make(const std::vector<T>& values) { return Type(values.data(), values.size()); }
    static void set(Type& array, const std::vector<T>& values) {
        std::copy(values.begin(), values.end(), array.data());
    }
};

template <typename Type>
struct Operands {
    Type a;
    Type b;
};

// Several copies of a contender's operands, each at another place in the heap;
// every batch takes the next one.
template <typename Type>
class OperandCopies {
public:
    void add(std::unique_ptr<Operands<Type>> operands) { copies.push_back(std::move(operands)); }
    Operands<Type>& current() { return *copies[index]; }
    Operands<Type>& first() { return *copies.front(); }
    void next() { index = (index + 1) % copies.size(); }
    std::vector<std::unique_ptr<Operands<Type>>>& all() { return copies; }

private:
    std::vector<std::unique_ptr<Operands<Type>>> copies;
    std::size_t index = 0;
};

// Before each batch: the next copy, and all set back where the calls since
// the last reset could drive `a` out of range.
template <typename Copies, typename Reset>
std::function<void(std::size_t)> switch_copies(Copies& copies, Reset reset) {
    return [&copies, reset, accumulated = std::size_t{0}](std::size_t calls) mutable {
        copies.next();
        accumulated += calls;
        if (accumulated > accumulation_limit) {
            for (auto& operands : copies.all()) reset(operands->a);
            accumulated = calls;
        }
    };
}

enum class Operation { sum, add };

// The contenders of one case, each on copies of its own of the same values.
template <typename T>
class AdditionCase {
public:
    AdditionCase(std::size_t size, ceiling::Isa ceilingIsa, std::uint32_t seed)
        : n(size),
          isa(ceilingIsa),
          lhs(lhs_values<T>(n)),
          rhs(rhs_values<T>(n)),
          exactSum(n),
          scatter(seed) {
        for (std::size_t i = 0; i < n; ++i) exactSum[i] = ceiling::add_wrapping(lhs[i], rhs[i]);
        for (std::size_t copy = 0; copy < copy_count(); ++copy) {
            add_copy<VectorKind<T>>(vectors);
            add_copy<EigenKind<T>>(eigens);
            add_copy<ValarrayKind<T>>(valarrays);
            add_copy<CeilingKind<T>>(aligned);
        }
    }

    std::vector<bench::Contender> contenders(Operation operation) {
        std::vector<bench::Contender> all;
        if (operation == Operation::sum) {
            add_sum_contender<VectorKind<T>>(all, vectors);
            add_sum_contender<EigenKind<T>>(all, eigens);
            add_sum_contender<ValarrayKind<T>>(all, valarrays);
        } else {
            add_add_contender<VectorKind<T>>(all, vectors);
            add_add_contender<EigenKind<T>>(all, eigens);
            add_add_contender<ValarrayKind<T>>(all, valarrays);
        }
        for (const bool streaming : streaming_choices()) {
            if (operation == Operation::sum)
                add_ceiling_sum(all, streaming);
            else
                add_ceiling_add(all, streaming);
        }
        return all;
    }

private:
    // Copies enough to vary the layout, within about 256 MiB for the case.
    std::size_t copy_count() const {
        const std::size_t bytesPerCopy = n * sizeof(T) * 2 * 4;
        return std::clamp<std::size_t>((std::size_t{256} << 20) / bytesPerCopy, 2, 16);
    }

    template <typename Kind>
    void add_copy(OperandCopies<typename Kind::Type>& copies) {
        using Type = typename Kind::Type;
        scatter.gap();
        Type a = Kind::make(lhs);
        scatter.gap();
        Type b = Kind::make(rhs);
        // Moved, each keeps its storage where it was allocated.
        copies.add(std::make_unique<Operands<Type>>(Operands<Type>{std::move(a), std::move(b)}));
    }

    template <typename Kind>
    void add_sum_contender(std::vector<bench::Contender>& all,
                           OperandCopies<typename Kind::Type>& copies) {
        {
            const typename Kind::Type s = copies.first().a + copies.first().b;
            expect_exact(Kind::name, Kind::data(s), exactSum);
        }
        all.emplace_back(Kind::name, [&copies] {
            const Operands<typename Kind::Type>& operands = copies.current();
            const typename Kind::Type s = operands.a + operands.b;
            bench::escape(&s);
        });
        all.back().before_each_batch(switch_copies(copies, [](typename Kind::Type&) {}));
    }

    template <typename Kind>
    void add_add_contender(std::vector<bench::Contender>& all,
                           OperandCopies<typename Kind::Type>& copies) {
        copies.first().a += copies.first().b;
        expect_exact(Kind::name, Kind::data(copies.first().a), exactSum);
        Kind::set(copies.first().a, lhs);
        all.emplace_back(Kind::name, [&copies] {
            Operands<typename Kind::Type>& operands = copies.current();
            operands.a += operands.b;
            bench::escape(&operands.a);
        });
        all.back().before_each_batch(
            switch_copies(copies, [this](typename Kind::Type& a) { Kind::set(a, lhs); }));
    }

    void add_ceiling_sum(std::vector<bench::Contender>& all, bool streaming) {
        const auto kernel = ceiling::sum_kernel<T>(isa, streaming);
        {
            ceiling::AlignedArray<T> s(n);
            kernel(s.data(), aligned.first().a.data(), aligned.first().b.data(), n);
            expect_exact(ceiling_name(streaming), s.data(), exactSum);
        }
        all.emplace_back(ceiling_name(streaming), [this, kernel] {
            const auto& operands = aligned.current();
            ceiling::AlignedArray<T> s(n);
            kernel(s.data(), operands.a.data(), operands.b.data(), n);
            bench::escape(s.data());
        });
        all.back().before_each_batch(switch_copies(aligned, [](auto&) {}));
    }

    void add_ceiling_add(std::vector<bench::Contender>& all, bool streaming) {
        const auto kernel = ceiling::add_kernel<T>(isa, streaming);
        kernel(aligned.first().a.data(), aligned.first().b.data(), n);
        expect_exact(ceiling_name(streaming), aligned.first().a.data(), exactSum);
        CeilingKind<T>::set(aligned.first().a, lhs);
        all.emplace_back(ceiling_name(streaming), [this, kernel] {
            auto& operands = aligned.current();
            kernel(operands.a.data(), operands.b.data(), n);
            bench::escape(operands.a.data());
        });
        all.back().before_each_batch(switch_copies(
            aligned, [this](ceiling::AlignedArray<T>& a) { CeilingKind<T>::set(a, lhs); }));
    }

    std::vector<bool> streaming_choices() const {
        if (ceiling::can_stream(isa)) return {false, true};
        return {false};
    }

    std::string ceiling_name(bool streaming) const {
        return std::string("ceiling ") + ceiling::name(isa) + (streaming ? ", streaming" : "");
    }

    std::size_t n;
    ceiling::Isa isa;
    std::vector<T> lhs;
    std::vector<T> rhs;
    std::vector<T> exactSum;
    bench::HeapScatter scatter;
    OperandCopies<typename VectorKind<T>::Type> vectors;
    OperandCopies<typename EigenKind<T>::Type> eigens;
    OperandCopies<typename ValarrayKind<T>::Type> valarrays;
    OperandCopies<ceiling::AlignedArray<T>> aligned;
};

struct CaseResult {
    std::string label;
    std::size_t n = 0;
    std::vector<bench::Measurement> measurements;
};

template <typename T>
CaseResult run_case(Operation operation, const char* type, std::size_t n, ceiling::Isa isa,
                    const bench::Options& options, std::mt19937& random) {
    AdditionCase<T> additionCase(n, isa, static_cast<std::uint32_t>(random()));
    std::vector<bench::Contender> contenders = additionCase.contenders(operation);
    CaseResult result;
    result.label = std::string(operation == Operation::sum ? "`s = a + b`" : "`a += b`") + ", `" +
                   type + "`";
    result.n = n;
    result.measurements = bench::measure(contenders, options, random);
    return result;
}

// The ceiling's kernels at every length up to a few of their stretches, so
// that each of their loops ends early and late; the cases' sizes alone leave
// the element loop out.
template <typename T>
void check_ceiling_lengths(ceiling::Isa isa) {
    const std::size_t longest = 3 * ceiling::stretch_bytes / sizeof(T) + 7;
    const std::vector<T> lhs = lhs_values<T>(longest);
    const std::vector<T> rhs = rhs_values<T>(longest);
    for (std::size_t n = 0; n <= longest; ++n) {
        std::vector<T> exact(n);
        for (std::size_t i = 0; i < n; ++i) exact[i] = ceiling::add_wrapping(lhs[i], rhs[i]);
        for (const bool streaming : {false, true}) {
            if (streaming && !ceiling::can_stream(isa)) continue;
            const std::string name = std::string("ceiling ") + ceiling::name(isa) +
                                     (streaming ? ", streaming" : "") + ", " + std::to_string(n) +
                                     " elements";
            const ceiling::AlignedArray<T> a(lhs.data(), n);
            const ceiling::AlignedArray<T> b(rhs.data(), n);
            ceiling::AlignedArray<T> s(n);
            ceiling::sum_kernel<T>(isa, streaming)(s.data(), a.data(), b.data(), n);
            expect_exact(name + ", s = a + b", s.data(), exact);
            ceiling::AlignedArray<T> target(lhs.data(), n);
            ceiling::add_kernel<T>(isa, streaming)(target.data(), b.data(), n);
            expect_exact(name + ", a += b", target.data(), exact);
        }
    }
}

const bench::Measurement& find(const CaseResult& result, const std::string& name) {
    for (const auto& measurement : result.measurements)
        if (measurement.name == name) return measurement;
    std::fprintf(stderr, "no contender %s\n", name.c_str());
    std::exit(1);
}

bool is_ceiling(const bench::Measurement& measurement) {
    return measurement.name.rfind("ceiling", 0) == 0;
}

// The faster of the ceiling's store variants.
const bench::Measurement& ceiling_of(const CaseResult& result) {
    const bench::Measurement* best = nullptr;
    for (const auto& measurement : result.measurements)
        if (is_ceiling(measurement) && (best == nullptr || measurement.secondsPerCall.median() <
                                                               best->secondsPerCall.median()))
            best = &measurement;
    return *best;
}

std::string with_thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

std::string ratio(const bench::Measurement& numerator, const bench::Measurement& denominator) {
    return bench::format("%.2f",
                         numerator.secondsPerCall.median() / denominator.secondsPerCall.median());
}

// The ratio of the medians, then the quartiles of the ratios within each round.
std::string ratio_with_spread(const bench::Measurement& numerator,
                              const bench::Measurement& denominator) {
    const bench::Samples perRound = bench::round_ratios(numerator, denominator);
    return ratio(numerator, denominator) + " (" + bench::format("%.2f", perRound.quantile(0.25)) +
           "-" + bench::format("%.2f", perRound.quantile(0.75)) + ")";
}

std::string median_time(const bench::Measurement& measurement) {
    return bench::format_duration(measurement.secondsPerCall.median());
}

void print_text(const std::vector<CaseResult>& results, const bench::Options& options) {
    std::printf("%s\n", bench::conditions(options).c_str());
    std::printf(
        "Median time per operation; ratios of the medians, with the quartiles of the ratio "
        "within a round.\n\n");
    bench::Table table(
        {"case", "elements", "Vector", "Eigen", "valarray", "ceiling", "ceiling, streaming",
         "Vector / Eigen", "Vector / ceiling", "Vector / valarray"},
        "lrrrrrrrrr");
    for (const CaseResult& result : results) {
        const auto& vector = find(result, "Vector");
        const auto& best = ceiling_of(result);
        std::string regularTime;
        std::string streamingTime = "-";
        for (const auto& measurement : result.measurements) {
            if (!is_ceiling(measurement)) continue;
            const bool streaming = measurement.name.find("streaming") != std::string::npos;
            (streaming ? streamingTime : regularTime) = median_time(measurement) +
                                                        (&measurement == &best ? " *" : "");
        }
        table.add_row({result.label, with_thousands(result.n), median_time(vector),
                       median_time(find(result, "Eigen")), median_time(find(result, "valarray")),
                       regularTime, streamingTime, ratio_with_spread(vector, find(result, "Eigen")),
                       ratio_with_spread(vector, best),
                       ratio_with_spread(vector, find(result, "valarray"))});
    }
    table.print_text();
    std::printf(
        "\n* the faster of the ceiling's variants, which the ratio to the ceiling takes.\n");
}

void print_markdown(const std::vector<CaseResult>& results, const bench::Options& options) {
    std::printf("%s\n\n", bench::conditions(options).c_str());
    bench::Table table({"case", "elements", "`Vector` / Eigen", "`Vector` / ceiling", "ceiling",
                        "`Vector` / `valarray`"},
                       "lrrrlr");
    std::string previousLabel;
    for (const CaseResult& result : results) {
        const auto& vector = find(result, "Vector");
        const auto& best = ceiling_of(result);
        table.add_row({result.label == previousLabel ? "" : result.label, with_thousands(result.n),
                       ratio(vector, find(result, "Eigen")), ratio(vector, best),
                       best.name.substr(std::string("ceiling ").size()),
                       ratio(vector, find(result, "valarray"))});
        previousLabel = result.label;
    }
    table.print_markdown();
}

ceiling::Isa parse_isa(const std::string& text) {
    for (const ceiling::Isa isa : {ceiling::Isa::avx2, ceiling::Isa::sse2, ceiling::Isa::plain}) {
        std::string name = ceiling::name(isa);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!text.empty() && name.rfind(text, 0) == 0) {
            if (!ceiling::available(isa)) {
                std::fprintf(stderr, "this CPU has no %s\n", ceiling::name(isa));
                std::exit(2);
            }
            return isa;
        }
    }
    std::fprintf(stderr, "unknown ceiling %s\n\n%s", text.c_str(), usage);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    ceiling::Isa isa = ceiling::best_available();
    std::vector<std::size_t> sizes;
    const bench::Options options = bench::parse_options(argc, argv, 201, usage, [&](int& i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc || (argument != "--ceiling" && argument != "--elements")) return false;
        const std::string value = argv[++i];
        if (argument == "--ceiling") {
            isa = parse_isa(value);
        } else {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
            if (*end != '\0' || n < 1 || n > 100000000) {
                std::fprintf(stderr, "--elements takes 1 to 100000000, not %s\n", value.c_str());
                std::exit(2);
            }
            sizes.push_back(static_cast<std::size_t>(n));
        }
        return true;
    });
    if (sizes.empty()) sizes = {1000, 100000, 2000000};
    check_ceiling_lengths<int>(isa);
    check_ceiling_lengths<double>(isa);
    std::mt19937 random(options.seed);

    std::vector<CaseResult> results;
    for (const std::size_t n : sizes)
        results.push_back(run_case<int>(Operation::sum, "int", n, isa, options, random));
    for (const std::size_t n : sizes)
        results.push_back(run_case<int>(Operation::add, "int", n, isa, options, random));
    for (const std::size_t n : sizes)
        results.push_back(run_case<double>(Operation::sum, "double", n, isa, options, random));
    for (const std::size_t n : sizes)
        results.push_back(run_case<double>(Operation::add, "double", n, isa, options, random));

    if (options.markdown)
        print_markdown(results, options);
    else
        print_text(results, options);
    return 0;
}
