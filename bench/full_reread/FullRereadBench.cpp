// bench_full_reread [--idle-seconds N]
//
// 1. The full re-read (392 jobs, 456 command exchanges) through PodcastComms, DeviceManager and
//    MixdeckDevice, against `vant-devsim console` running as its own process, beside a raw
//    ping-pong of the same 456 frame/reply pairs written straight to the bus; printed as a ratio
//    (target: at most 1.5). The raw pairs go to a second simulated console (the second USB
//    identity, which the application does not open while the first is present), so that both
//    measurements can alternate round by round and see the same machine load.
// 2. The idle cost: this process connected and polling every 250 ms, as the application does,
//    for N seconds (default 20) in five windows; CPU time of the process (getrusage, microsecond
//    resolution) against wall time, as a percentage of one core, for the quietest window and the
//    median one (target: under 0.3%). Each wake-up of an idle thread costs far more on a busy
//    machine, whose other work has emptied the caches, than the work it does: the quietest window
//    is what the program costs when nothing else gets in the way.

#include "../support/BenchSupport.h"
#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "platform/Hid.h"
#include "platform/VendorId.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
using benchsupport::median;

using Clock = std::chrono::steady_clock;
// A round lasts a few milliseconds, so one scheduling hiccup moves it by half: the median of many
// rounds is what holds from one run to the next.
constexpr int rounds = 41;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The frames of the full re-read: command id and argument, in the order the jobs send them. */
std::vector<std::pair<int, int>> rereadFrames()
{
    std::vector<std::pair<int, int>> frames;

    for (int bank = 0; bank < 8; ++bank)
    {
        for (int pad = 0; pad < 8; ++pad)
            for (int command : { 0, 1, 2, 7, 14, 7, 16 })
                frames.emplace_back (command, bank * 8 + pad);

        frames.emplace_back (17, bank);
    }

    return frames;
}

std::string findConsolePath (std::uint16_t productId)
{
    const auto match = platform::hid::matchText (platform::vantVendorId, productId);

    for (const auto& info : platform::hid::enumerateInterfaces())
        if (info.path.find (match) != std::string::npos)
            return info.path;

    return {};
}

/** The same report pairs as the re-read, written and read straight on the bus. */
double rawPingPong (platform::hid::Handle& handle)
{
    const auto frames = rereadFrames();
    std::vector<std::uint8_t> report (2049), reply (2049);
    const auto start = Clock::now();

    for (const auto& [command, argument] : frames)
    {
        std::fill (report.begin(), report.end(), 0);
        report[0] = 5;
        const std::array<std::uint8_t, 12> header { 0x4F, 0x0E, 0xB0, 0x3E, 1, 3, 1, 0,
                                                    (std::uint8_t) command, (std::uint8_t) argument, 0, 0 };
        std::copy (header.begin(), header.end(), report.begin() + 1);

        if (handle.write (report.data(), report.size(), 2000) != platform::hid::IoResult::done)
            return -1;

        do
        {
            if (handle.read (reply.data(), reply.size(), 2000) != platform::hid::IoResult::done)
                return -1;
        } while (reply[0] != 4);
    }

    return millisecondsSince (start);
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! done())
    {
        if (Clock::now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** User plus system CPU time of this process, in seconds. */
double processCpuSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** Queues a poll job every 250 ms, as the main component's timer does. */
class PollTimer : public juce::Timer
{
public:
    explicit PollTimer (PodcastComms& c) : comms (c) {}
    void timerCallback() override { comms.pollDevice(); }

private:
    PodcastComms& comms;
};

} // namespace

int main (int argc, char** argv)
{
    int idleSeconds = 20;
    if (argc == 3 && std::string (argv[1]) == "--idle-seconds")
        idleSeconds = std::max (1, std::atoi (argv[2]));

    char pattern[] = "/tmp/vbus-XXXXXX";
    const std::string bus = ::mkdtemp (pattern);
    ::setenv ("VANT_HID_BUS", bus.c_str(), 1);

    // The consoles run as processes of their own so that only the host side is measured below.
    const auto devsim = std::string (VANT_DEVSIM) + " console ";
    const auto options = " --bus " + bus + " > /dev/null";
    FILE* console = ::popen ((devsim + "0x0011" + options).c_str(), "w");
    FILE* rawConsole = ::popen ((devsim + "0x0019" + options).c_str(), "w");
    if (console == nullptr || rawConsole == nullptr)
        return 1;

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        std::string rawPath;
        pumpUntil ([&] { rawPath = findConsolePath (0x0019); return ! rawPath.empty() && ! findConsolePath (0x0011).empty(); }, 10000);
        auto rawHandle = rawPath.empty() ? nullptr : platform::hid::open (rawPath);

        auto* manager = DeviceManager::getInstance();
        manager->startThread();

        if (rawHandle == nullptr || ! pumpUntil ([&] { return manager->isConnected(); }, 10000))
        {
            std::cerr << "the simulated consoles did not answer\n";
            status = 1;
        }
        else
        {
            auto comms = std::make_unique<PodcastComms>();
            std::vector<double> rawTimes, rereadTimes;
            const auto slipsBefore = manager->getDevice().getSlips();

            for (int i = 0; i < rounds; ++i)
            {
                rawTimes.push_back (rawPingPong (*rawHandle));

                const auto start = Clock::now();
                comms->requestAllPadData();
                comms->waitUntilIdle();
                rereadTimes.push_back (millisecondsSince (start));
            }

            const double raw = median (rawTimes), reread = median (rereadTimes);
            const auto slips = manager->getDevice().getSlips() - slipsBefore;
            std::printf ("full re-read (392 jobs, 456 exchanges): %.1f ms (median of %d)\n", reread, rounds);
            std::printf ("raw bus ping-pong (456 report pairs):   %.1f ms (median of %d)\n", raw, rounds);

            // The fault-free path is what is measured: a round that met a fault would time its
            // handling.
            std::printf ("slips in the rounds: %llu\n", (unsigned long long) slips);

            if (raw <= 0 || slips != 0)
                status = 1;
            else
                std::printf ("ratio re-read / raw: %.2f (target <= 1.5)\n", reread / raw);

            PollTimer poll (*comms);
            poll.startTimer (250);
            // The blocking dispatch loop, as the application runs it; runDispatchLoopUntil would
            // measure its own 1 ms sleep loop instead.
            constexpr int windows = 5;
            const int windowMs = idleSeconds * 1000 / windows;
            std::vector<double> shares;
            double cpuMark = processCpuSeconds();
            auto wallMark = Clock::now();

            std::function<void()> endWindow = [&]
            {
                const double cpu = processCpuSeconds();
                shares.push_back (100.0 * (cpu - cpuMark) / (millisecondsSince (wallMark) / 1000.0));
                cpuMark = cpu;
                wallMark = Clock::now();

                if ((int) shares.size() < windows)
                    juce::Timer::callAfterDelay (windowMs, endWindow);
                else
                    juce::MessageManager::getInstance()->stopDispatchLoop();
            };

            juce::Timer::callAfterDelay (windowMs, endWindow);
            juce::MessageManager::getInstance()->runDispatchLoop();
            poll.stopTimer();
            comms->waitUntilIdle();

            std::printf ("idle, connected and polling, %d windows of %.1f s: quietest %.2f%%, median %.2f%% of one core"
                         " (target < 0.3%%)\n", windows, windowMs / 1000.0,
                         *std::min_element (shares.begin(), shares.end()), median (shares));
            comms.reset();
        }

        rawHandle.reset();
        juce::DeletedAtShutdown::deleteAll();
    }

    for (auto* process : { console, rawConsole })
    {
        std::fputs ("quit\n", process);
        ::pclose (process);
    }

    std::error_code ignored;
    std::filesystem::remove_all (bus, ignored);
    return status;
}
