// Runs one command and prints what it cost: wall seconds, CPU seconds (user
// plus system) and peak resident memory in KiB, then its exit status.
//
//   bench_measure [-i STDIN_FILE] [-o STDOUT_FILE] [-C DIR] -- COMMAND ARGS...
//
// The line on stdout is "wall=0.123456 cpu=0.120000 maxrss_kb=12345 status=0".
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Returns false with errno set by open if the file cannot be opened; after dup2 the target keeps
// the file open, so fd can be closed.
bool Redirect(const char* path, int target, int flags) {
    const int fd = open(path, flags, 0644);
    if (fd < 0) return false;
    const bool ok = dup2(fd, target) >= 0;
    close(fd);
    return ok;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

}  // namespace

int main(int argc, char** argv) {
    const char* in = nullptr;
    const char* out = nullptr;
    const char* dir = nullptr;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc) break;
        if (std::strcmp(argv[i], "-i") == 0)
            in = argv[++i];
        else if (std::strcmp(argv[i], "-o") == 0)
            out = argv[++i];
        else if (std::strcmp(argv[i], "-C") == 0)
            dir = argv[++i];
        else
            break;
    }
    // Catches every early break above, since i then rests on a word other than "--", and also a
    // "--" with no command after it.
    if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc) {
        std::fprintf(stderr, "usage: bench_measure [-i STDIN] [-o STDOUT] [-C DIR] -- COMMAND ARGS...\n");
        return 2;
    }
    // argv ends in a null pointer, so its tail already is the terminated array execvp needs.
    char** command = argv + i + 1;

    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        // Only the child is redirected, so the result line still reaches the parent's stdout.
        // chdir runs first, so relative -i and -o paths resolve inside DIR.
        if ((dir && chdir(dir) != 0) || (in && !Redirect(in, STDIN_FILENO, O_RDONLY)) ||
            (out && !Redirect(out, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC))) {
            std::perror("bench_measure");
            _exit(127);
        }
        execvp(command[0], command);
        std::perror(command[0]);
        // Reached only if execvp fails; the parent then reports status=127 and itself returns 0.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    // The nanosecond difference may be negative: from 1.9 s to 3.1 s gives 2 - 0.8 = 1.2.
    const double wall =
        static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
    // Death by a signal is folded into the status as shells do, so signal 9 gives 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("wall=%.6f cpu=%.6f maxrss_kb=%ld status=%d\n", wall, Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
                usage.ru_maxrss, code);
    return 0;
}
