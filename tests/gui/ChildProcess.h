#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace guitest
{
/** A program run by a test: its standard output and error are collected, its standard input can
    take lines. It inherits the test's environment. */
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool start (const std::vector<std::string>& arguments);

    /** Sends one line to the program's standard input. */
    void send (const std::string& line);

    /** Everything the program printed so far (output and error together). */
    std::string output() const;

    bool isRunning();

    long processId() const noexcept { return (long) pid; }

    /** Waits for the program to end; false when it still runs after the time. */
    bool waitForExit (int timeoutMs);

    /** The exit code once ended (a signal gives 128 + its number). */
    int exitCode() const { return status; }

    /** Sends a signal, waits up to timeoutMs for the end, then kills. */
    void stop (int signal, int timeoutMs);

private:
    pid_t pid = -1;
    int input = -1;
    int status = -1;
    bool ended = false;
    std::thread reader;
    mutable std::mutex lock;
    std::string collected;
};
}
