// The demonstration's pause at its end where no command interpreter provides
// one: at a terminal one key ends it, without Enter, and the terminal is left
// as it was; on redirected input it waits for one character. Every wait here
// is bounded, and a demonstration still running at the end is killed.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto patience = 10s;
const std::string prompt = "Press any key to continue . . . ";
const char* const input_lines[] = {"3 1 2 3\n", "3 4 5 6\n", "2 1.5 2.25\n"};

std::string example_dialogue() {
    std::ifstream file(NUMERIC_VECTOR_EXAMPLE_DIALOGUE, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    [[nodiscard]] int get() const { return fd; }

private:
    int fd;
};

void write_all(int fd, const std::string& text) {
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Appends what `fd` delivers to `text` until `text` holds `wanted`, the input
// ends, or the patience runs out; tells whether `wanted` arrived.
bool read_until(int fd, std::string& text, const std::string& wanted) {
    const auto deadline = Clock::now() + patience;
    while (text.find(wanted) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return false;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// The command that starts the demonstration: in a cross build, under the
// emulator that runs this test too (no binfmt_misc handler need exist).
const char* const demo_command[] = {
#ifdef NUMERIC_VECTOR_DEMO_EMULATOR
    NUMERIC_VECTOR_DEMO_EMULATOR,
#endif
    NUMERIC_VECTOR_DEMO, nullptr};

// The running demonstration; killed should it outlive the test.
class Demo {
public:
    // Starts the demonstration in a child that `prepare` sets up first (only
    // async-signal-safe calls there).
    template <typename Prepare>
    explicit Demo(Prepare prepare) : pid(fork()) {
        if (pid == 0) {
            prepare();
            (void)signal(SIGPIPE, SIG_DFL);
            // The emulator may be a bare name, to find on PATH (glibc's execvp
            // allocates nothing for that). It never writes to the array.
            execvp(demo_command[0], const_cast<char* const*>(demo_command));
            _exit(127);
        }
    }
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;
    ~Demo() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    [[nodiscard]] bool started() const { return pid > 0; }

    [[nodiscard]] bool running() {
        int raw = 0;
        if (!status && waitpid(pid, &raw, WNOHANG) == pid) status = raw;
        return !status;
    }

    // The exit status, or none should it still run when the patience runs out.
    std::optional<int> exit_status() {
        const auto deadline = Clock::now() + patience;
        while (running() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        if (!status || !WIFEXITED(*status)) return std::nullopt;
        return WEXITSTATUS(*status);
    }

private:
    pid_t pid;
    std::optional<int> status;
};

// A write to a demonstration that ended too early fails instead of killing the test.
class PauseTest : public testing::Test {
protected:
    void SetUp() override { previous = signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { (void)signal(SIGPIPE, previous); }

private:
    void (*previous)(int) = SIG_DFL;
};

TEST_F(PauseTest, AtATerminalOneKeyEndsItAndTheSettingsComeBack) {
    Descriptor master(posix_openpt(O_RDWR | O_NOCTTY));
    // Chroots and some containers mount no /dev/pts.
    if (master.get() < 0)
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?): " << std::strerror(errno);
    ASSERT_EQ(grantpt(master.get()), 0);
    ASSERT_EQ(unlockpt(master.get()), 0);
    const std::string name = ptsname(master.get());
    (void)fcntl(master.get(), F_SETFD, FD_CLOEXEC);
    // The test's own view of the terminal, to read its settings.
    Descriptor terminal(open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(terminal.get(), 0);

    termios before{};
    ASSERT_EQ(tcgetattr(terminal.get(), &before), 0);
    ASSERT_TRUE((before.c_lflag & ICANON) && (before.c_lflag & ECHO))
        << "a line-wise, echoing terminal to begin with";
    // Line ends reach the test as the program wrote them.
    before.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ASSERT_EQ(tcsetattr(terminal.get(), TCSANOW, &before), 0);

    const char* const path = name.c_str();
    Demo demo([path] {
        // The terminal becomes the controlling terminal of a new session.
        setsid();
        const int slave = open(path, O_RDWR);
        if (slave < 0) _exit(126);
        (void)ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
        if (slave > 2) close(slave);
    });
    ASSERT_TRUE(demo.started());

    // The dialogue as at a terminal: each line typed after its request, and echoed.
    std::string expected;
    std::istringstream dialogue(example_dialogue());
    std::string transcript;
    int typed = 0;
    for (std::string line; std::getline(dialogue, line);) {
        expected += line + "\n";
        if (line.rfind("Input vector", 0) == 0) {
            ASSERT_LT(typed, 3);
            ASSERT_TRUE(read_until(master.get(), transcript, expected)) << transcript;
            write_all(master.get(), input_lines[typed]);
            expected += input_lines[typed++];
        }
    }
    expected += prompt;
    ASSERT_TRUE(read_until(master.get(), transcript, prompt)) << transcript;
    EXPECT_EQ(transcript, expected);

    // The key goes once the pause has taken the terminal over, if it ever does.
    const auto deadline = Clock::now() + patience;
    termios during = before;
    while (during.c_lflag == before.c_lflag && Clock::now() < deadline && demo.running()) {
        std::this_thread::sleep_for(10ms);
        ASSERT_EQ(tcgetattr(terminal.get(), &during), 0);
    }
    EXPECT_TRUE(demo.running()) << "the pause ended before any key";
    write_all(master.get(), "k");
    ASSERT_EQ(demo.exit_status(), 0) << "one key, without Enter, ends the pause";
    (void)read_until(master.get(), transcript, prompt + "\n");
    EXPECT_EQ(transcript, expected + "\n") << "the key is not echoed; the line is ended";

    termios after{};
    ASSERT_EQ(tcgetattr(terminal.get(), &after), 0);
    EXPECT_EQ(after.c_lflag & ICANON, before.c_lflag & ICANON) << "line-wise input restored";
    EXPECT_EQ(after.c_lflag & ECHO, before.c_lflag & ECHO) << "echo restored";
}

TEST_F(PauseTest, OnAPipeItWaitsForOneCharacter) {
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    Descriptor inputRead(input[0]);
    Descriptor inputWrite(input[1]);
    ASSERT_EQ(pipe(output), 0);
    Descriptor outputRead(output[0]);
    Descriptor outputWrite(output[1]);

    Demo demo([&input, &output] {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
    });
    ASSERT_TRUE(demo.started());
    inputRead.reset();
    outputWrite.reset();

    for (const char* line : input_lines) write_all(inputWrite.get(), line);
    std::string transcript;
    ASSERT_TRUE(read_until(outputRead.get(), transcript, prompt)) << transcript;
    // The input stays open and holds nothing more: the pause must go on.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(demo.running()) << "the pause ended without a character to take";

    write_all(inputWrite.get(), "k");
    EXPECT_EQ(demo.exit_status(), 0) << "one character ends the pause";
    (void)read_until(outputRead.get(), transcript, prompt + "\n");
    EXPECT_EQ(transcript, example_dialogue() + prompt + "\n");
}

}  // namespace
