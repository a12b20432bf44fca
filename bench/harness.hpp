#ifndef NUMERIC_VECTOR_BENCH_HARNESS_HPP
#define NUMERIC_VECTOR_BENCH_HARNESS_HPP

// The benchmarks' harness. The contenders of one case run interleaved: every
// round times one batch of calls of each contender (std::chrono::steady_clock),
// in an order shuffled anew each round from a fixed seed, so that drifts of
// clock speed, caches and neighbours' load spread over all of them alike. A
// batch's size is calibrated once per contender to take about 2 ms; an untimed
// call precedes each batch, and the first round is a warm-up. A contender's
// result is its median time per call over the rounds. HeapScatter and
// keep_blocks_in_heap() keep the heap's layout from deciding the result.
//
// Every benchmark built on it takes
//     --rounds N   rounds per case (default: the benchmark's own)
//     --quick      a few short rounds: does it build, start and agree (CI)
//     --markdown   print the Markdown tables of the README instead
//     --seed N     seed of the shuffles (default 1)
//     --default-heap  leave glibc's heap as it is (see keep_blocks_in_heap)
// Pinning is the caller's: run it as `taskset -c 2 <benchmark>`.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#ifdef __linux__
#include <sched.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#ifndef NUMERIC_VECTOR_BENCH_FLAGS
#define NUMERIC_VECTOR_BENCH_FLAGS "(unknown flags)"
#endif

namespace bench {

// Makes the compiler assume that `pointer`, and all memory reachable through
// it, is read and written here, so that computing it cannot be left out.
template <typename T>
inline void escape(T* pointer) {
#if defined(__GNUC__) || defined(__clang__)
    asm volatile("" : : "g"(pointer) : "memory");
#else
    static void* volatile sink;
    sink = const_cast<void*>(static_cast<const void*>(pointer));
#endif
}

struct Options {
    int rounds = 0;
    double batchSeconds = 2e-3;
    bool markdown = false;
    bool quick = false;
    bool keepBlocksInHeap = true;
    std::uint32_t seed = 1;
};

// glibc maps each block above a threshold (at first 128 KiB) from the system,
// at the start of a page, until a release raises the threshold, and returns
// the heap's free end to the system once it exceeds twice that. Then every
// read of a long line, whose blocks add up to more, pays for mapping its
// memory anew: a third of the reader's time on one virtual machine. Kept in
// the heap instead, large blocks are placed like small ones (see HeapScatter),
// and a freed block is reused, as a program's steady state would reuse it;
// the timings are those of the code rather than of the system's paging.
inline bool keep_blocks_in_heap() {
#ifdef __GLIBC__
    return mallopt(M_MMAP_MAX, 0) == 1 &&
           mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()) == 1;
#else
    return false;
#endif
}

// Parses the common options; `extraOption` takes the benchmark's own (it
// returns whether it knew the argument, and may consume the next one through
// the index). Prints the usage and exits on --help or a wrong argument.
inline Options parse_options(int argc, char** argv, int defaultRounds, const char* usage,
                             const std::function<bool(int& index)>& extraOption = {}) {
    Options options;
    options.rounds = defaultRounds;
    auto fail = [&](const char* message, const char* argument) {
        std::fprintf(stderr, "%s: %s %s\n\n%s", argv[0], message, argument, usage);
        std::exit(2);
    };
    auto count = [&](int& index) -> long {
        if (index + 1 >= argc) fail("missing value after", argv[index]);
        char* end = nullptr;
        const long value = std::strtol(argv[index + 1], &end, 10);
        if (*end != '\0' || value < 1) fail("expected a positive number after", argv[index]);
        ++index;
        return value;
    };
    bool roundsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds") {
            options.rounds = static_cast<int>(count(i));
            roundsGiven = true;
        } else if (argument == "--seed") {
            options.seed = static_cast<std::uint32_t>(count(i));
        } else if (argument == "--quick") {
            options.quick = true;
        } else if (argument == "--markdown") {
            options.markdown = true;
        } else if (argument == "--default-heap") {
            options.keepBlocksInHeap = false;
        } else if (argument == "--help" || argument == "-h") {
            std::printf("%s", usage);
            std::exit(0);
        } else if (!extraOption || !extraOption(i)) {
            fail("unknown argument", argv[i]);
        }
    }
    if (options.quick) {
        options.batchSeconds = 1e-4;
        if (!roundsGiven) options.rounds = 3;
    }
    if (options.keepBlocksInHeap) options.keepBlocksInHeap = keep_blocks_in_heap();
    return options;
}

class Contender {
public:
    // `call` is one operation as a user writes it; a batch runs it `calls` times.
    template <typename Call>
    Contender(std::string contenderName, Call call)
        : name(std::move(contenderName)), batch([call](std::size_t calls) mutable {
              for (std::size_t i = 0; i < calls; ++i) call();
          }) {}

    // Runs before each batch, untimed, with the number of calls the batch
    // makes, its untimed first call included: room to switch to other
    // operands, or to bring an accumulating operand back into range.
    Contender& before_each_batch(std::function<void(std::size_t calls)> prepare) {
        beforeBatch = std::move(prepare);
        return *this;
    }

    // Seconds for `calls` calls, after one untimed call that brings the
    // operands into the caches as far as they fit.
    double time_batch(std::size_t calls) {
        if (beforeBatch) beforeBatch(calls + 1);
        batch(1);
        const auto start = std::chrono::steady_clock::now();
        batch(calls);
        const auto stop = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(stop - start).count();
    }

    std::string name;

private:
    std::function<void(std::size_t)> batch;
    std::function<void(std::size_t)> beforeBatch;
};

// One value per round, of which the median stands for the case.
class Samples {
public:
    void reserve(std::size_t count) { values.reserve(count); }
    void add(double value) { values.push_back(value); }
    [[nodiscard]] const std::vector<double>& all() const { return values; }

    // The q-quantile, 0 <= q <= 1, interpolated between order statistics.
    [[nodiscard]] double quantile(double q) const {
        if (values.empty()) return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const double position = q * static_cast<double>(sorted.size() - 1);
        const auto below = static_cast<std::size_t>(position);
        const std::size_t above = std::min(below + 1, sorted.size() - 1);
        const double weight = position - static_cast<double>(below);
        return sorted[below] * (1 - weight) + sorted[above] * weight;
    }
    [[nodiscard]] double median() const { return quantile(0.5); }

private:
    std::vector<double> values;
};

struct Measurement {
    std::string name;
    std::size_t callsPerBatch = 0;
    Samples secondsPerCall;  // one per round, in the order of the rounds
};

// The calls that take about `seconds`, found once.
inline std::size_t calibrate(Contender& contender, double seconds) {
    std::size_t calls = 1;
    for (;;) {
        const double elapsed = contender.time_batch(calls);
        if (elapsed >= seconds / 8 || calls >= std::numeric_limits<std::size_t>::max() / 8)
            return std::max<std::size_t>(
                1, static_cast<std::size_t>(static_cast<double>(calls) * seconds / elapsed));
        calls *= 8;
    }
}

// Where two arrays lie relative to each other changes the time of a loop over
// them: a load from an address that agrees with a pending store's in its low
// 12 bits waits for that store, which doubles the time of a sum of 1,000
// doubles in the worst layouts. So a benchmark builds several copies of its
// operands, each behind a block of random size, and its contenders use
// another copy each round: their medians hold over layouts, instead of one
// lucky or unlucky layout that any allocation elsewhere could change.
class HeapScatter {
public:
    explicit HeapScatter(std::uint32_t seed) : random(seed) {}

    // Allocates, and keeps until the end, a block of 16 to 4096 bytes.
    void gap() {
        const std::size_t bytes = 16 * std::uniform_int_distribution<std::size_t>(1, 256)(random);
        blocks.push_back(std::make_unique<unsigned char[]>(bytes));
    }

private:
    std::mt19937 random;
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
};

// Times the contenders of one case against each other.
inline std::vector<Measurement> measure(std::vector<Contender>& contenders, const Options& options,
                                        std::mt19937& random) {
    std::vector<Measurement> measurements(contenders.size());
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        measurements[i].name = contenders[i].name;
        measurements[i].callsPerBatch = calibrate(contenders[i], options.batchSeconds);
        // Nothing allocates between the batches, which would move the heap under them.
        measurements[i].secondsPerCall.reserve(static_cast<std::size_t>(options.rounds));
    }
    std::vector<std::size_t> order(contenders.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int round = -1; round < options.rounds; ++round) {  // round -1 warms up
        std::shuffle(order.begin(), order.end(), random);
        for (const std::size_t i : order) {
            const std::size_t calls = measurements[i].callsPerBatch;
            const double seconds = contenders[i].time_batch(calls);
            if (round >= 0)
                measurements[i].secondsPerCall.add(seconds / static_cast<double>(calls));
        }
    }
    return measurements;
}

// The ratio of two contenders' times within each round: its spread shows how
// far one median ratio can be trusted.
inline Samples round_ratios(const Measurement& numerator, const Measurement& denominator) {
    Samples ratios;
    const auto& top = numerator.secondsPerCall.all();
    const auto& bottom = denominator.secondsPerCall.all();
    for (std::size_t i = 0; i < top.size() && i < bottom.size(); ++i)
        ratios.add(top[i] / bottom[i]);
    return ratios;
}

inline std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Nanoseconds, or micro- or milliseconds where those read better.
inline std::string format_duration(double seconds) {
    if (seconds < 1e-6) return format("%.1f ns", seconds * 1e9);
    if (seconds < 1e-3) return format("%.2f us", seconds * 1e6);
    return format("%.3f ms", seconds * 1e3);
}

// A table printed aligned for reading, or as Markdown. `alignments` holds one
// 'l' or 'r' per column.
class Table {
public:
    Table(std::vector<std::string> columnHeadings, std::string columnAlignments)
        : headings(std::move(columnHeadings)), alignments(std::move(columnAlignments)) {}

    void add_row(std::vector<std::string> cells) { rows.push_back(std::move(cells)); }

    void print_text() const {
        std::vector<std::size_t> widths(headings.size());
        for (std::size_t c = 0; c < headings.size(); ++c) widths[c] = headings[c].size();
        for (const auto& row : rows)
            for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
                widths[c] = std::max(widths[c], row[c].size());
        auto line = [&](const std::vector<std::string>& cells) {
            std::string text;
            for (std::size_t c = 0; c < widths.size(); ++c) {
                const std::string cell = c < cells.size() ? cells[c] : "";
                const std::string padding(widths[c] - cell.size(), ' ');
                text += alignments[c] == 'r' ? padding + cell : cell + padding;
                if (c + 1 < widths.size()) text += "  ";
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            std::printf("%s\n", text.c_str());
        };
        line(headings);
        std::size_t total = 0;
        for (const std::size_t width : widths) total += width + 2;
        std::printf("%s\n", std::string(total - 2, '-').c_str());
        for (const auto& row : rows) line(row);
    }

    void print_markdown() const {
        auto line = [&](const std::vector<std::string>& cells) {
            std::string text = "|";
            for (std::size_t c = 0; c < headings.size(); ++c)
                text += " " + (c < cells.size() ? cells[c] : std::string()) + " |";
            std::printf("%s\n", text.c_str());
        };
        line(headings);
        std::string rule = "|";
        for (const char alignment : alignments) rule += alignment == 'r' ? "---:|" : "---|";
        std::printf("%s\n", rule.c_str());
        for (const auto& row : rows) line(row);
    }

private:
    std::vector<std::string> headings;
    std::string alignments;
    std::vector<std::vector<std::string>> rows;
};

namespace detail {

inline std::string trim(std::string text) {
    const auto first = text.find_first_not_of(" \t\n");
    const auto last = text.find_last_not_of(" \t\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

inline std::string cpu_model() {
    if (std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r")) {
        char line[512];
        std::string model;
        while (model.empty() && std::fgets(line, sizeof line, cpuinfo) != nullptr)
            if (std::strncmp(line, "model name", 10) == 0 && std::strchr(line, ':') != nullptr)
                model = trim(std::strchr(line, ':') + 1);
        std::fclose(cpuinfo);
        if (!model.empty()) return model;
    }
#if defined(__x86_64__) || defined(__i386__)
    unsigned int registers[12] = {};
    bool complete = true;
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
        complete = complete &&
                   __get_cpuid(0x80000002U + leaf, &registers[4 * leaf], &registers[4 * leaf + 1],
                               &registers[4 * leaf + 2], &registers[4 * leaf + 3]) != 0;
    if (complete) {
        char brand[sizeof registers + 1] = {};
        std::memcpy(brand, registers, sizeof registers);
        return trim(brand);
    }
#endif
    return "an unknown CPU";
}

inline bool under_hypervisor() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1U << 31)) != 0;
#else
    return false;
#endif
}

inline std::string compiler() {
#if defined(__clang__)
    return __VERSION__;
#elif defined(__GNUC__)
    // Some builds name their version otherwise ("12-posix" for MinGW-w64's).
    return std::string("GCC ") + __VERSION__;
#else
    return "an unknown compiler";
#endif
}

inline std::string target() {
#if defined(_WIN32) && defined(__i386__) && defined(__MINGW32__)
    std::string text = "32-bit Windows (MinGW-w64 i686)";
#elif defined(_WIN32) && defined(__i386__)
    std::string text = "32-bit Windows (i686)";
#elif defined(_WIN32)
    std::string text = "Windows";
#elif defined(__linux__) && defined(__x86_64__)
    std::string text = "x86-64 Linux";
#elif defined(__linux__) && defined(__i386__)
    std::string text = "32-bit x86 Linux";
#else
    std::string text = "this system";
#endif
#ifdef _WIN32
    using WineVersion = const char*(__cdecl*)();
    if (HMODULE ntdll = GetModuleHandleA("ntdll.dll")) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the documented way
        const auto wineVersion = reinterpret_cast<WineVersion>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
        if (wineVersion != nullptr) text += std::string(" under wine ") + wineVersion();
    }
#endif
    return text;
}

// "pinned to CPU n" where the process may run on one CPU only.
inline std::string pinning() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        if (CPU_COUNT(&allowed) != 1) return "not pinned to one CPU";
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) return "pinned to CPU " + std::to_string(cpu);
    }
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0 &&
        (process & (process - 1)) == 0) {
        int cpu = 0;
        while ((process >> cpu) != 1) ++cpu;
        return "pinned to CPU " + std::to_string(cpu);
    }
#endif
    return "";
}

inline std::string today() {
    const std::time_t now = std::time(nullptr);
    char date[32] = "an unknown date";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(date, sizeof date, "%Y-%m-%d", local);
    return date;
}

}  // namespace detail

// One sentence on where, how and when the figures were measured.
inline std::string conditions(const Options& options) {
    std::string machine = detail::cpu_model();
    std::string details = detail::under_hypervisor() ? "a virtual machine" : "";
#ifndef _WIN32
    // Wine counts only the CPUs the process may run on.
    if (const unsigned cpus = std::thread::hardware_concurrency(); cpus > 1)
        details += (details.empty() ? "" : ", ") + std::to_string(cpus) + " logical CPUs";
#endif
    if (!details.empty()) machine += " (" + details + ")";
    const std::string pinned = detail::pinning();
    return "Measured on " + detail::today() + " on " + machine +
           (pinned.empty() ? "" : ", " + pinned) + "; " + detail::target() + ", " +
           detail::compiler() + ", flags `" + detail::trim(NUMERIC_VECTOR_BENCH_FLAGS) +
           "`; medians of " + std::to_string(options.rounds) + " rounds" +
           (options.quick ? " (quick run)" : "") + ".";
}

}  // namespace bench

#endif
