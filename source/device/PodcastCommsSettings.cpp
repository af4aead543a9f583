// The console settings transfer: two jobs that move the console's settings block between the
// console and a console settings file. Neither changes the model nor notifies anyone.

#include "device/PodcastComms.h"

#include "device/ConsoleSettingsFile.h"
#include "device/DeviceManager.h"

namespace
{
MixdeckDevice* getDevice()
{
    auto* manager = DeviceManager::getInstanceWithoutCreating();
    return manager != nullptr ? &manager->getDevice() : nullptr;
}
}

void PodcastComms::saveDeviceSettings (const juce::File& file, std::function<void()> whenWritten)
{
    addConsoleJob ([file, whenWritten = std::move (whenWritten)]
    {
        auto* device = getDevice();

        if (device == nullptr)
            return;

        std::uint32_t size = 0;
        MixdeckDevice::Block block {};
        bool received = false;

        // The size and the block are asked again until no reply went astray meanwhile: a size
        // taken from another frame's reply would write the wrong number of bytes.
        const auto outcome = device->runClean ([&]
        {
            received = false;

            // Without a size there is nothing to write: an older file stays as it was.
            if (! device->getSettingsSize (size) || size == 0)
                return;

            // The block follows command 21 with no exchange in between: nothing else may reach the
            // console until it has arrived.
            const MixdeckDevice::ScopedLockUnlessStopping held (*device);

            received = held.isLocked() && device->isOpen() && device->beginSettingsDownload()
                       && device->AwaitHidReport3 (block.data());
        });

        // A block that came whole counts, even from a console that went away right after it.
        if (outcome == ConsoleOutcome::repliesAstray)
        {
            device->giveUp (outcome);
            return;
        }

        // A console may report more than one bulk block holds; the file never takes bytes from
        // beyond the block received.
        if (received && ConsoleSettingsFile::write (file, block.data(), juce::jmin ((std::size_t) size, block.size()))
            && whenWritten != nullptr)
            whenWritten();
    });
}

void PodcastComms::loadDeviceSettings (const juce::File& file)
{
    addConsoleJob ([file]
    {
        // The file is checked before the console hears of it: a console told to expect a block
        // must get a whole one.
        const auto settings = ConsoleSettingsFile::readUploadBlock (file);
        auto* device = getDevice();

        if (! settings.has_value() || device == nullptr)
            return;

        MixdeckDevice::Block block {};
        std::copy (settings->begin(), settings->end(), block.begin());

        // Sent again, the same block, while a reply went astray meanwhile: a size taken from
        // another frame's reply would leave the console's settings as they were.
        const auto outcome = device->runClean ([&]
        {
            std::uint32_t size = 0;

            if (! device->getSettingsSize (size) || size != (std::uint32_t) ConsoleSettingsFile::uploadBlockSize)
                return;

            const MixdeckDevice::ScopedLockUnlessStopping held (*device);

            if (held.isLocked() && device->isOpen() && device->beginSettingsUpload())
                device->writeBlock (block.data());
        });

        if (outcome == ConsoleOutcome::repliesAstray)
            device->giveUp (outcome);
    });
}
