// vant-devsim: runs one device simulator on the virtual HID bus as a process.
//
//   vant-devsim SIMULATOR [ARGS] [--bus DIR] [--state DIR] [--fault SPEC]...
//
// Commands on standard input: plug, unplug, dump, quit, fault SPEC, and the simulator's own.

#include "sim/ConsoleSimulator.h"
#include "sim/DevsimTool.h"
#include "sim/EchoDevice.h"
#include "sim/RadioModuleDevice.h"
#include "sim/UsbProductDevice.h"

#include <functional>
#include <iostream>

namespace
{
struct Simulator
{
    const char* name;
    const char* arguments;
    // Makes the device from the arguments after the simulator's name; null when they are wrong.
    std::function<std::unique_ptr<sim::VirtualHidDevice> (const juce::StringArray&)> make;
};

const Simulator simulators[] = {
    { "echo", "", [] (const juce::StringArray&) { return std::make_unique<sim::EchoDevice>(); } },
    { "console", "[0x0011|0x0019] [demo]", [] (const juce::StringArray& a) -> std::unique_ptr<sim::VirtualHidDevice> {
          // The words before the options: the identity and "demo", the content a new user sees.
          // A state saved with --state replaces that content.
          juce::StringArray words;
          for (const auto& word : a)
          {
              if (word.startsWith ("--"))
                  break;
              words.add (word);
          }
          const bool demo = words.contains ("demo");
          words.removeString ("demo");
          const auto id = words.isEmpty() ? sim::ConsoleSimulator::normalProductId : words[0].getHexValue32();
          if (words.size() > 1 || (id != sim::ConsoleSimulator::normalProductId && id != sim::ConsoleSimulator::alternateProductId))
              return nullptr;
          auto console = std::make_unique<sim::ConsoleSimulator> ((std::uint16_t) id);
          if (demo)
              console->loadDemoContent();
          return console; } },
    { "product", sim::UsbProductDevice::usage(),
      [] (const juce::StringArray& args) -> std::unique_ptr<sim::VirtualHidDevice> {
          if (auto options = sim::UsbProductDevice::parseOptions (args))
              return std::make_unique<sim::UsbProductDevice> (*options);
          return nullptr;
      } },
    { "radio", sim::RadioModuleDevice::usage(), [] (const juce::StringArray& args) -> std::unique_ptr<sim::VirtualHidDevice> {
          if (auto options = sim::RadioModuleDevice::parseOptions (args))
              return std::make_unique<sim::RadioModuleDevice> (*options);
          return nullptr;
      } },
};

void printUsage (std::ostream& out)
{
    out << "usage: vant-devsim SIMULATOR [ARGS] [--bus DIR] [--state DIR] [--fault SPEC]...\n";
    for (const auto& s : simulators)
        out << "  vant-devsim " << s.name << (*s.arguments != 0 ? " " : "") << s.arguments << "\n";
}

int usage()
{
    printUsage (std::cerr);
    return 2;
}

// "--help" as an option, not as the value of one (a state folder may bear any name).
bool asksForHelp (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--help" || arg == "-h")
            return true;
        if (i >= 2 && (arg == "--bus" || arg == "--state" || arg == "--fault"))
            ++i;
    }
    return false;
}
}

int main (int argc, char** argv)
{
    if (asksForHelp (argc, argv))
    {
        printUsage (std::cout);
        return 0;
    }

    juce::StringArray args;
    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (argc < 2)
        return usage();

    for (const auto& s : simulators)
    {
        if (juce::String (argv[1]) != s.name)
            continue;

        auto device = s.make (args);
        if (device == nullptr)
            return usage();
        return sim::runSimulator (*device, args);
    }

    return usage();
}
