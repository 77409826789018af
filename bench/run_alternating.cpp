// run_alternating RUNS [--warmup N] [--cpu [--count-also PID]...] [--spread]
//                 -- COMMAND [ARG...] [-- COMMAND [ARG...]]...
//
// Runs the commands in turn, RUNS rounds of one run each, and prints each command's median wall
// time in milliseconds, one line per command in the order given. The machine is shared, so the
// compared programs take turns within every round: a busy spell then slows all of them instead
// of one. Each round starts one command further on, so no command always follows the same one.
// N rounds of warm-up (default 1) come first and are not counted.
//
// --cpu measures CPU time (user + system, of the command and the children it waited for) instead
// of wall time: on a busy machine it varies far less, and it counts every thread. Each
// --count-also PID adds the CPU time that the running process PID spends during each run, for a
// server that works for the command without being its child (Wine's wineserver). --spread prints
// "median min max" on each line.
//
// A command's standard output goes to /dev/null; its standard error stays. A command that fails
// to start or exits with a status other than 0 ends the whole run with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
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

double ms(const timeval &tv)
{
    return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3;
}

// User + system time that process pid has used so far, in ms; negative when it cannot be read.
double processCpuMs(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return -1;
    // The name, field 2, is in parentheses and may hold spaces: count fields after its end.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // Fields 3 to 13 come first; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    if (!(fields >> user >> system))
        return -1;
    return double(user + system) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

struct Options
{
    bool cpu = false;
    std::vector<pid_t> countAlso;
};

// Wall or CPU time of one run in ms, or a negative value when the command failed.
double runOnce(const std::vector<char *> &argv, const Options &options)
{
    std::vector<double> othersBefore;
    for (const pid_t pid : options.countAlso)
        othersBefore.push_back(processCpuMs(pid));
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
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return -1;
    }
    const double elapsed = nowMs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run_alternating: %s ended with status %d\n", argv[0], status);
        return -1;
    }
    if (!options.cpu)
        return elapsed;
    double cpu = ms(usage.ru_utime) + ms(usage.ru_stime);
    for (std::size_t i = 0; i < options.countAlso.size(); ++i) {
        const double after = processCpuMs(options.countAlso[i]);
        if (othersBefore[i] < 0 || after < 0) {
            std::fprintf(stderr, "run_alternating: process %d is gone\n",
                         int(options.countAlso[i]));
            return -1;
        }
        cpu += after - othersBefore[i];
    }
    return cpu;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage()
{
    std::fputs("usage: run_alternating RUNS [--warmup N] [--cpu [--count-also PID]...] "
               "[--spread] -- COMMAND [ARG...] [-- COMMAND [ARG...]]...\n",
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
    Options options;
    bool spread = false;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc)
            warmup = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--cpu") == 0)
            options.cpu = true;
        else if (std::strcmp(argv[i], "--count-also") == 0 && i + 1 < argc)
            options.countAlso.push_back(pid_t(std::atoi(argv[++i])));
        else if (std::strcmp(argv[i], "--spread") == 0)
            spread = true;
        else
            return usage();
    }
    if (runs < 1 || warmup < 0 || i >= argc || (!options.countAlso.empty() && !options.cpu))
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
            const double elapsed = runOnce(commands[c], options);
            if (elapsed < 0)
                return 1;
            if (round >= warmup)
                times[c].push_back(elapsed);
        }
    }
    for (const std::vector<double> &t : times) {
        if (spread)
            std::printf("%.3f %.3f %.3f\n", median(t), *std::min_element(t.begin(), t.end()),
                        *std::max_element(t.begin(), t.end()));
        else
            std::printf("%.3f\n", median(t));
    }
    return 0;
}
