/*
 * Starts the program under test in a child process, gathers what it writes and reports how it
 * ended. RunZazoveVur connects three pipes and serves them from one poll loop, so that neither
 * side waits for the other; RunOnTerminal gives the child a pseudo-terminal and notes when each
 * piece arrived. Both read until the output ends and then reap the child. The rest manages
 * temporary folders, which are listed in one shared place and deleted at exit, and looks up paths.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// Valgrind loads its vgpreload libraries into a traced process through LD_PRELOAD.
bool UnderValgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

ProgramResult RunZazoveVur(const std::string& input, const ProgramOptions& options) {
    return RunZazoveVur(std::vector<std::string>{}, input, options);
}

ProgramResult RunZazoveVur(const std::vector<std::string>& args, const std::string& input,
                           const ProgramOptions& options) {
    // argv for the program itself, or for the shell that runs the preamble
    // first and then the program with "$@".
    std::vector<std::string> words;
    if (options.preamble.empty()) {
        words = {ZAZOVEVUR_PATH, "ZazoveVur"};
    } else {
        // After -c and the script, the next word becomes $0 and the following ones "$@", hence the
        // second "sh". exec replaces the shell, so the pid and a pending alarm carry over to the
        // program.
        words = {"/bin/sh", "sh", "-c", options.preamble + "\nexec \"" ZAZOVEVUR_PATH "\" \"$@\"", "sh"};
    }
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // words[0] is the path for execv, so argv starts at words[1]. The pointers lead into words,
    // which must not change before the exec.
    for (size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].data());
    argv.push_back(nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // the program may end before it has read all its input
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must drop its copy of in[1] too: while it holds a write end of its own input,
        // it would never see the end of that input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // _exit skips static destructors, which in the forked child would delete the temporary
        // folders the parent still uses.
        if (chdir(options.workDir.c_str()) != 0) _exit(126);
        if (options.timeoutSeconds > 0) alarm(options.timeoutSeconds);  // kept across exec
        execv(words[0].c_str(), argv.data());
        _exit(127);
    }
    // Were the parent to keep the write ends of out and err, its reads would not reach the end of
    // output after the child exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A blocking write of a large input could stall while the program itself waits for someone to
    // empty its full output pipe.
    SetNonBlocking(in[1]);
    ProgramResult result;
    size_t written = 0;
    int inFd = in[1];
    // Closing at once gives the program an immediate end of input.
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {out[0], POLLIN, 0};
        if (errOpen) fds[n++] = {err[0], POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            // A hang-up also sets revents; the read below then returns what is left, and finally
            // 0, which closes that stream.
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == inFd) {
                const ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // A failed write, such as EPIPE from a program that has ended, gives up the rest
                // of the input.
                if (w < 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buf[65536];
            const ssize_t r = read(fds[i].fd, buf, sizeof buf);
            const bool isOut = fds[i].fd == out[0];
            if (r > 0) {
                (isOut ? result.out : result.err).append(buf, static_cast<size_t>(r));
            } else {
                (isOut ? outOpen : errOpen) = false;
            }
        }
    }
    // Still open when the program closed both outputs before taking all its input.
    if (inFd >= 0) close(inFd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit code passes through; a death by signal 9 gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TerminalResult RunOnTerminal(const std::vector<std::string>& args, const TerminalOptions& options) {
    std::vector<std::string> words = {"ZazoveVur"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(options.columns);
    int terminal = -1;
    const auto start = std::chrono::steady_clock::now();
    // The child gets the new terminal as its standard input, output and error; the parent holds
    // the other end.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        if (chdir(options.workDir.c_str()) != 0) _exit(126);
        // Runs after chdir, so relative names fall in workDir. O_CLOEXEC closes the extra
        // descriptor at exec, while the copy made by dup2 stays open.
        const auto redirect = [](const std::string& file, int to) {
            if (file.empty()) return;
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || dup2(fd, to) < 0) _exit(125);
        };
        redirect(options.stdoutFile, 1);
        redirect(options.stderrFile, 2);
        if (options.timeoutSeconds > 0) alarm(options.timeoutSeconds);
        execv(ZAZOVEVUR_PATH, argv.data());
        _exit(127);
    }
    TerminalResult result;
    for (;;) {
        char buf[65536];
        const ssize_t n = read(terminal, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the program's side is closed
        const std::chrono::duration<double> at = std::chrono::steady_clock::now() - start;
        // A piece is whatever one read returned, so its bounds need not match the program's
        // writes.
        result.pieces.push_back({at.count(), std::string(buf, static_cast<size_t>(n))});
        result.bytes.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Closed only after the wait, since closing this end hangs up the terminal and could end a
    // program still running.
    close(terminal);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {

// The folders MakeTempDir made; removed when the test program ends.
struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        std::error_code ignored;
        // The error code overload keeps the destructor from throwing on a failed removal; a folder
        // WorkDir has already removed is no error.
        for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
    }
};

// Built on first use, so a static object in another source file can call MakeTempDir during its
// own construction.
TempDirs& MadeTempDirs() {
    static TempDirs dirs;
    return dirs;
}

}  // namespace

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zuvavo-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    MadeTempDirs().paths.push_back(pattern);
    return pattern;
}

WorkDir::~WorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat examines a link itself, where stat would follow it and fail if its target is gone.
    return lstat(path.c_str(), &st) == 0;
}

std::string SourcePath(const std::string& relative) { return std::string(ZUVAVO_SOURCE_DIR) + "/" + relative; }
