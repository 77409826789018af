// run_alternating RUNS [--warmup N] -- COMMAND [ARG...] [-- COMMAND [ARG...]]...
//
// Runs the commands in turn, RUNS rounds of one run each, and prints each command's median wall
// time in milliseconds, one line per command in the order given. The machine is shared, so the
// compared programs take turns within every round: a busy spell then slows all of them instead
// of one. Each round starts one command further on, so no command always follows the same one.
// N rounds of warm-up (default 1) come first and are not counted.
//
// A command's standard output goes to /dev/null; its standard error stays. A command that fails
// to start or exits with a status other than 0 ends the whole run with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char **environ;

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall time of one run in ms, or a negative value when the command failed.
double runOnce(const std::vector<char *> &argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double start = nowMs();
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        std::fprintf(stderr, "run_alternating: cannot start %s: %s\n", argv[0],
                     std::strerror(spawnError));
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    const double elapsed = nowMs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run_alternating: %s ended with status %d\n", argv[0], status);
        return -1;
    }
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage()
{
    std::fputs("usage: run_alternating RUNS [--warmup N] -- COMMAND [ARG...] "
               "[-- COMMAND [ARG...]]...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return usage();
    const int runs = std::atoi(argv[1]);
    int warmup = 1;
    int i = 2;
    if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) {
        warmup = std::atoi(argv[i + 1]);
        i += 2;
    }
    if (runs < 1 || warmup < 0 || i >= argc || std::strcmp(argv[i], "--") != 0)
        return usage();

    // Each "--" begins a command; each command is its argument list, ended by the null pointer
    // that posix_spawn wants.
    std::vector<std::vector<char *>> commands;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            commands.emplace_back();
        else
            commands.back().push_back(argv[i]);
    }
    for (std::vector<char *> &command : commands) {
        if (command.empty())
            return usage();
        command.push_back(nullptr);
    }

    const std::size_t count = commands.size();
    std::vector<std::vector<double>> times(count);
    for (int round = 0; round < warmup + runs; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t c = (std::size_t(round) + k) % count;
            const double elapsed = runOnce(commands[c]);
            if (elapsed < 0)
                return 1;
            if (round >= warmup)
                times[c].push_back(elapsed);
        }
    }
    for (const std::vector<double> &t : times)
        std::printf("%.3f\n", median(t));
    return 0;
}
