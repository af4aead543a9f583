#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport
{
/** Polls condition every pollMs; true as soon as it holds, false after timeoutMs. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs, int pollMs = 5)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
    }

    return true;
}

/** Milliseconds taken by f. */
inline double millisecondsFor (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace testsupport
