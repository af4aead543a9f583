/*
 * Runs a program in a forked child whose standard input comes from one pipe and whose output and
 * error both go into another. A reader thread drains that second pipe into a mutex-guarded string
 * until end of file. waitForExit polls waitpid and records the exit status. stop sends a signal
 * and escalates to SIGKILL if the child outlives the timeout.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace guitest
{
ChildProcess::~ChildProcess()
{
    // The child is killed before the reader is joined: its death closes the write end of the
    // output pipe, so the reader reaches end of file and the join returns.
    if (pid > 0 && ! ended)
        stop (SIGKILL, 5000);

    if (input >= 0)
        ::close (input);

    if (reader.joinable())
        reader.join();
}

bool ChildProcess::start (const std::vector<std::string>& arguments)
{
    int in[2], out[2];

    // The new descriptors are close-on-exec, so only the dup2 copies reach the exec'd program,
    // since dup2 clears that flag.
    if (::pipe2 (in, O_CLOEXEC) != 0)
        return false;

    if (::pipe2 (out, O_CLOEXEC) != 0)
    {
        ::close (in[0]);
        ::close (in[1]);
        return false;
    }

    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    pid = ::fork();

    if (pid == 0)
    {
        // A test that dies (a crash, a time-out) takes its programs with it.
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        ::dup2 (in[0], 0);
        ::dup2 (out[1], 1);
        ::dup2 (out[1], 2);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    ::close (in[0]);
    ::close (out[1]);

    if (pid < 0)
    {
        ::close (in[1]);
        ::close (out[0]);
        return false;
    }

    input = in[1];
    reader = std::thread ([this, fd = out[0]]
    {
        char buffer[4096];

        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));

            if (n < 0 && errno == EINTR)
                continue;

            // A read of zero means end of file, which happens once every writer has closed.
            if (n <= 0)
                break;

            const std::lock_guard<std::mutex> guard (lock);
            collected.append (buffer, (size_t) n);
        }

        ::close (fd);
    });

    return true;
}

void ChildProcess::send (const std::string& line)
{
    const auto text = line + "\n";
    [[maybe_unused]] const auto written = ::write (input, text.data(), text.size());
}

std::string ChildProcess::output() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return collected;
}

bool ChildProcess::isRunning()
{
    return ! waitForExit (0);
}

bool ChildProcess::waitForExit (int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! ended)
    {
        int raw = 0;
        const auto result = ::waitpid (pid, &raw, WNOHANG);

        if (result == pid)
        {
            ended = true;
            // A child killed by SIGKILL gives 128 + 9 = 137.
            status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
            break;
        }

        // With a timeout of 0, as isRunning uses, there is one waitpid check and then false.
        if (std::chrono::steady_clock::now() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

void ChildProcess::stop (int signal, int timeoutMs)
{
    if (pid <= 0 || ended)
        return;

    ::kill (pid, signal);

    if (! waitForExit (timeoutMs))
    {
        ::kill (pid, SIGKILL);
        waitForExit (5000);
    }
}
}
