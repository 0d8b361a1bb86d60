// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process.h"

#include "support/temp_dir.h"
#include <cstdlib>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavrin::test {

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        // Close-on-exec keeps the original descriptors out of the child, which gets just the
        // copies made by dup2. Otherwise it would hold a write end of its own stdin and never see
        // the end of its input.
        if (::pipe2(fd, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int i) {
        if (fd[i] >= 0)
            ::close(fd[i]);
        // The -1 marks the end as closed, so closing it again, as the destructor does, has no
        // effect and cannot hit a reused descriptor number.
        fd[i] = -1;
    }
};

std::string envName(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// The state folder of the programs the tests run (the undo journal goes there): one temporary
// folder for the test program, removed when it ends, never the user's ~/.local/state.
const std::string& testStateHome() {
    // Created on first use and shared by later runs, so state left by one program is there for the
    // next.
    static const TempDir dir;
    return dir.path();
}

// The caller's entries replace ours instead of standing beside them: with A=0 and B=2 in our
// environment and "A=1" in options.env, the result holds the state folder, B=2 and A=1.
std::vector<std::string> buildEnvironment(const ProcessOptions& options) {
    std::vector<std::string> env;
    bool stateGiven = false;
    for (const auto& e : options.env)
        stateGiven = stateGiven || envName(e) == "XDG_STATE_HOME";
    if (!stateGiven)
        env.push_back("XDG_STATE_HOME=" + testStateHome());
    auto overridden = [&](const std::string& name) {
        for (const auto& e : options.env)
            if (envName(e) == name)
                return true;
        for (const auto& n : options.unsetEnv)
            if (n == name)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        if (!overridden(envName(entry)) && envName(entry) != "XDG_STATE_HOME")
            env.push_back(entry);
    }
    env.insert(env.end(), options.env.begin(), options.env.end());
    return env;
}

// The pointers lead into the strings themselves, so the vector must outlive the result and stay
// unchanged. The final null ends the list, as the spawn call requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (argv.empty())
        throw std::invalid_argument("RunProcess: no program");
    Pipe in, out, err;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());

    std::vector<std::string> args = argv;
    std::vector<std::string> env = buildEnvironment(options);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);
    pid_t pid = -1;
    // The error number comes back as the return value, not in errno.
    int rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    // While we hold a write end of stdout or stderr, reading it never reports the end, and the
    // loop below would not finish.
    in.closeEnd(0);
    out.closeEnd(1);
    err.closeEnd(1);

    // A program that exits early must not kill us with SIGPIPE while we feed its stdin.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);

    ProcessResult result;
    size_t written = 0;
    if (options.input.empty())
        in.closeEnd(1);
    // Ends when both outputs are closed, even if some input is still unwritten.
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        pollfd fds[3];
        int n = 0;
        // Positions in fds, or -1 for a pipe already closed. With stdout closed and the others
        // open, stderr takes 0 and stdin 1.
        int outAt = -1, errAt = -1, inAt = -1;
        if (out.fd[0] >= 0)
            fds[outAt = n++] = {out.fd[0], POLLIN, 0};
        if (err.fd[0] >= 0)
            fds[errAt = n++] = {err.fd[0], POLLIN, 0};
        if (in.fd[1] >= 0)
            fds[inAt = n++] = {in.fd[1], POLLOUT, 0};
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char buf[65536];
        // A hang-up also leads to a read, because the end of output may arrive without POLLIN; a
        // read of 0 bytes then closes the pipe.
        auto drain = [&](int at, Pipe& p, std::string& into) {
            if (at < 0 || !(fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
                return;
            ssize_t r = ::read(p.fd[0], buf, sizeof buf);
            if (r > 0)
                into.append(buf, static_cast<size_t>(r));
            else if (r == 0 || errno != EINTR)
                p.closeEnd(0);
        };
        drain(outAt, out, result.out);
        drain(errAt, err, result.err);
        if (inAt >= 0 && (fds[inAt].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w =
                ::write(in.fd[1], options.input.data() + written, options.input.size() - written);
            if (w > 0)
                written += static_cast<size_t>(w);
            // With SIGPIPE ignored, a program that has stopped reading shows up here as a failed
            // write, and the rest of the input is dropped.
            if ((w < 0 && errno != EINTR) || written == options.input.size())
                in.closeEnd(1);
        }
    }
    in.closeEnd(1);
    ::sigaction(SIGPIPE, &old, nullptr);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    }
    // An exit code is passed on as it is; an end by signal 9 gives 137.
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitStatus = 128 + WTERMSIG(status);
    return result;
}

std::string TavrinCliPath() {
    if (const char* p = std::getenv("TAVRIN_CLI"); p && *p)
        return p;
#ifdef TAVRIN_CLI_PATH
    return TAVRIN_CLI_PATH;
#else
    return "tavrin-cli";
#endif
}

} // namespace tavrin::test
