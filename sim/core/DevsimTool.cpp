#include "sim/DevsimTool.h"

#include <csignal>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace sim
{
namespace
{
void say (const juce::String& line)
{
    std::cout << line << std::endl;
}
}

int runSimulator (VirtualHidDevice& device, const juce::StringArray& args)
{
    // Signals are taken synchronously by this thread, so the device's threads never see them.
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    juce::File stateFolder;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();

        if (arg == "--bus" && hasValue)
            device.setBusFolder (args[++i].toStdString());
        else if (arg == "--state" && hasValue)
            stateFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (arg == "--fault" && hasValue)
        {
            if (! device.applyFaultSpec (args[++i]))
            {
                std::cerr << "unknown fault: " << args[i] << std::endl;
                return 2;
            }
        }
        else if (device.takesOption (arg) && hasValue)
            ++i;
        else if (arg.startsWith ("-"))
        {
            std::cerr << "unknown option: " << arg << std::endl;
            return 2;
        }
    }

    if (stateFolder != juce::File())
    {
        // A state that could not be kept must not look kept.
        if (const auto made = stateFolder.createDirectory(); made.failed())
        {
            std::cerr << "cannot keep the state in " << stateFolder.getFullPathName() << ": " << made.getErrorMessage()
                      << std::endl;
            return 2;
        }
        device.loadState (stateFolder);
    }

    if (! device.plug())
    {
        std::cerr << "cannot plug " << device.name() << " into " << device.busFolder() << std::endl;
        return 1;
    }
    say ("plugged " + juce::String (device.name()));

    // Standard input is read on a thread of its own so that a signal can end the program while no
    // command is coming; at the end of input the device keeps running until a signal. The thread
    // is never joined (it may wait for input until the process ends), so it shares only what it owns.
    struct Input
    {
        std::mutex lock;
        std::deque<std::string> lines;
    };
    const auto input = std::make_shared<Input>();

    std::thread ([input] {
        std::string line;
        while (std::getline (std::cin, line))
        {
            std::lock_guard<std::mutex> guard (input->lock);
            input->lines.push_back (line);
        }
    }).detach();

    const timespec tick { 0, 20 * 1000 * 1000 };
    for (;;)
    {
        if (sigtimedwait (&signals, nullptr, &tick) > 0)
            break;

        std::deque<std::string> commands;
        {
            std::lock_guard<std::mutex> guard (input->lock);
            commands.swap (input->lines);
        }

        bool quit = false;
        for (const auto& text : commands)
        {
            const auto line = juce::String::fromUTF8 (text.c_str()).trim();
            if (line.isEmpty())
                continue;
            if (line == "quit")
            {
                quit = true;
                break;
            }
            if (line == "plug")
                say (device.plug() ? "plugged" : "plug failed");
            else if (line == "unplug")
            {
                device.unplug();
                say ("unplugged");
            }
            else if (line == "dump")
                say (juce::JSON::toString (device.stateAsJson(), true));
            else if (line == "dump log")
            {
                const auto lines = device.logSummary();
                for (const auto& l : lines)
                    say (l);
                say ("end of log: " + juce::String (lines.size()) + " reports");
            }
            else if (auto answer = device.handleCommand (line))
                say (*answer);
            else
                say ("unknown command: " + line);
        }
        if (quit)
            break;
    }

    device.unplug();
    if (stateFolder != juce::File())
        device.saveState (stateFolder);
    return 0;
}
} // namespace sim
