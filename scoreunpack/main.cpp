// ScoreUnpack: starts the compression tool to unpack scoreboard.bin in the current folder and
// ends at once, leaving the tool to finish on its own. (On Windows the tool was shown in a
// minimized window; here it is a console program without a window, so there is nothing to
// minimize.)

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const char kTool[] = "zlib2.dll";

// The folder that holds this program, or an empty string when the system cannot tell.
std::string ownFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0)
            return {};
        if (std::size_t(length) < buffer.size()) {
            const std::string path(buffer.data(), std::size_t(length));
            const std::size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The current folder, or an empty string when it cannot be named.
std::string currentFolder()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool isFile(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Starts `tool` on scoreboard.bin in the current folder without waiting for it. Returns 0 or an
// errno value. The caller ends right away; the orphaned tool is then adopted and reaped by init
// (or the nearest subreaper), so it never lingers as a zombie of ours.
int startDetached(const std::string &tool)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);

    // Its own session, so a Ctrl+C or a closed terminal after we have ended does not cut the
    // tool off halfway; signal state is reset to what a freshly started program expects.
    sigset_t none;
    sigset_t reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD})
        sigaddset(&reset, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &reset);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The tool must not hold on to a caller's input or output pipe after we have ended, or a
    // caller reading our output would wait for the tool after all. Its error line still reaches
    // a terminal through the inherited stderr.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char> program(tool.begin(), tool.end());
    program.push_back('\0');
    char scoreboard[] = "scoreboard.bin";
    char decompress[] = "-d";
    char *const arguments[] = {program.data(), scoreboard, decompress, nullptr};
    pid_t child = 0;
    const int result =
        posix_spawn(&child, program.data(), &actions, &attributes, arguments, environ);

    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return result;
}

} // namespace

int main()
{
    const std::string own = ownFolder();
    const std::string here = currentFolder();
    const std::string ownTool = own.empty() ? std::string() : own + "/" + kTool;
    // A relative path still finds the tool when the current folder cannot be named.
    const std::string hereTool = (here.empty() ? std::string(".") : here) + "/" + kTool;

    for (const std::string &tool : {ownTool, hereTool}) {
        if (tool.empty() || !isFile(tool))
            continue;
        const int error = startDetached(tool);
        if (error == 0)
            return 0;
        std::fprintf(stderr,
                     "ScoreUnpack: cannot start '%s' (%s); make sure it is the compression tool "
                     "and may be executed\n",
                     tool.c_str(), std::strerror(error));
        return 1;
    }
    std::fprintf(stderr,
                 "ScoreUnpack: %s not found; looked for '%s' and '%s'. Put %s next to "
                 "ScoreUnpack or in the current folder\n",
                 kTool, ownTool.empty() ? "(own folder unknown)" : ownTool.c_str(),
                 hereTool.c_str(), kTool);
    return 1;
}
