// The console jobs and the posters that queue them. Every job runs on the one job thread, in the
// order queued; each command operation takes the device lock for its own exchange.

#include "device/PodcastComms.h"

#include "device/ConsoleName.h"
#include "device/DeviceManager.h"
#include "device/HidTransport.h"
#include "device/SoundKey.h"

namespace
{
// The device object, or none once the manager is gone at shut-down; a job without a device
// behaves as one whose exchange failed.
MixdeckDevice* getDevice()
{
    auto* manager = DeviceManager::getInstanceWithoutCreating();
    return manager != nullptr ? &manager->getDevice() : nullptr;
}

bool isConsoleConnected()
{
    auto* manager = DeviceManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isConnected();
}

std::uint8_t toPadByte (int pad)
{
    return (std::uint8_t) PadIndex::mask (pad);
}
} // namespace

//==============================================================================
void PodcastComms::pollDevice()
{
    const auto ticket = ++pollTickets;

    if (juce::uint64 none = 0; ! queuedPoll.compare_exchange_strong (none, ticket))
        return;

    addJob ([this, ticket]
    {
        runPoll();

        auto own = ticket;
        queuedPoll.compare_exchange_strong (own, 0);
    });
}

void PodcastComms::runPoll()
{
    if (! refreshRequested.load())
    {
        if (auto* device = getDevice())
        {
            const juce::ScopedLock sl (device->getLock());
            refreshRequested.store (device->getContentChanged());
        }
    }

    if (! refreshRequested.load())
        return;

    const auto mark = queueSlipMark();
    requestBankCount();
    requestFreeMemory (true);
    requestAllPadData();
    queueReadCheck (mark, ReadsFor::pages, [this]
    {
        if (isConsoleConnected())
            readBankCount();

        readFreeMemory (true);
        readAllPadData();
    });
    addJob ([this] { notify (notifyData); });   // the finish job
    refreshRequested.store (false);
}

void PodcastComms::queueNotifyAll()
{
    addJob ([this] { notify (notifyAll); });
}

void PodcastComms::resyncAll()
{
    // The loader takes sound keys from this re-read: it is checked, as the connection's is.
    const auto mark = queueSlipMark();
    requestAllPadData();
    queueReadCheck (mark, ReadsFor::operation, [this] { readAllPadData(); });
    addJob ([this] { notify (notifyData); });
}

void PodcastComms::requestAllPadData()
{
    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
    {
        for (int pad = 0; pad < PadIndex::padsPerBank; ++pad)
        {
            const int index = PadIndex::make (bank, pad);
            requestPadColour (index);
            requestPadPlayStyle (index);
            requestPadName (index);
            requestPadSize (index);
            requestPadCrc (index);
            requestPadNormalise (index);
        }

        requestBankName (bank);
    }
}

void PodcastComms::readAllPadData()
{
    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
    {
        for (int pad = 0; pad < PadIndex::padsPerBank; ++pad)
        {
            const int index = PadIndex::make (bank, pad);
            readPadColour (index);
            readPadPlayStyle (index);
            readPadName (index);
            readPadSize (index);
            readPadCrc (index);
            readPadNormalise (index);
        }

        readBankName (bank);
    }
}

std::shared_ptr<std::uint64_t> PodcastComms::queueSlipMark()
{
    auto mark = std::make_shared<std::uint64_t> (0);

    addJob ([mark]
    {
        if (auto* device = getDevice())
            *mark = device->getSlips();
    });

    return mark;
}

void PodcastComms::queueReadCheck (std::shared_ptr<std::uint64_t> mark, ReadsFor readsFor, std::function<void()> readAgain)
{
    addConsoleJob ([mark = std::move (mark), readsFor, readAgain = std::move (readAgain)]
    {
        auto* device = getDevice();

        if (device == nullptr)
            return;

        // Every check waits for the line to fall quiet: a reply that came twice can shift each
        // later read onto the reply of the frame before it, and nothing shows that until the last
        // frame's own reply arrives after the reads.
        if (device->endsClean (*mark))
        {
            // What slipped before the reads began was read again by them: the next poll need not.
            device->settleSlips (*mark);
            return;
        }

        const auto outcome = device->runClean (readAgain);

        if (outcome == ConsoleOutcome::repliesAstray && readsFor == ReadsFor::operation)
            device->giveUp (ConsoleOutcome::repliesAstray);
        else if (outcome == ConsoleOutcome::whole && ! isAskedToStop())
            device->settleSlips (device->getSlips());   // its last run ended clean: nothing slipped since it began
    });
}

//==============================================================================
// Read jobs.

void PodcastComms::requestFreeMemory (bool notifyMemoryChange)
{
    addConsoleJob ([this, notifyMemoryChange] { readFreeMemory (notifyMemoryChange); });
}

void PodcastComms::requestPadSize (int pad)
{
    addConsoleJob ([this, pad] { readPadSize (pad); });
}

void PodcastComms::requestPadColour (int pad)
{
    addConsoleJob ([this, pad] { readPadColour (pad); });
}

void PodcastComms::requestPadPlayStyle (int pad)
{
    addConsoleJob ([this, pad] { readPadPlayStyle (pad); });
}

void PodcastComms::requestPadName (int pad)
{
    addConsoleJob ([this, pad] { readPadName (pad); });
}

void PodcastComms::requestPadNormalise (int pad)
{
    addConsoleJob ([this, pad] { readPadNormalise (pad); });
}

void PodcastComms::requestPadCrc (int pad)
{
    addConsoleJob ([this, pad] { readPadCrc (pad); });
}

void PodcastComms::requestBankName (int bank)
{
    if (! PadIndex::isValidBank (bank))
    {
        jassertfalse;
        return;
    }

    addConsoleJob ([this, bank] { readBankName (bank); });
}

void PodcastComms::requestBankCount()
{
    if (! isConsoleConnected())
        return;

    addConsoleJob ([this] { readBankCount(); });
}

void PodcastComms::readFreeMemory (bool notifyMemoryChange)
{
    auto* device = getDevice();
    showData.setFreeMemory (device != nullptr ? device->getFreeMemory() : 0);

    if (notifyMemoryChange)
        notify (notifyMemory);
}

void PodcastComms::readPadSize (int pad)
{
    auto* device = getDevice();
    showData.setPadJingleSize (pad, device != nullptr ? (int) device->getPadSize (toPadByte (pad)) : 0);
}

void PodcastComms::readPadColour (int pad)
{
    std::uint8_t red = 0, green = 0, blue = 0;

    if (auto* device = getDevice())
        if (device->getPadColour (toPadByte (pad), red, green, blue))
            showData.setPadColour (pad, 0xff000000u | ((juce::uint32) red << 16) | ((juce::uint32) green << 8) | blue);
}

void PodcastComms::readPadPlayStyle (int pad)
{
    std::uint8_t style = 0;

    if (auto* device = getDevice())
        if (device->getPadPlayStyle (toPadByte (pad), style))
            showData.setPadPlayStyle (pad, style);
}

void PodcastComms::readPadName (int pad)
{
    juce::String name;

    if (auto* device = getDevice())
        if (device->getPadName (toPadByte (pad), name))
            showData.setPadName (pad, name);
}

void PodcastComms::readPadNormalise (int pad)
{
    auto* device = getDevice();
    showData.setPadNormalise (pad, device != nullptr && device->getPadNormalise (toPadByte (pad)));
}

void PodcastComms::readPadCrc (int pad)
{
    juce::uint32 checksum = 0, size = 0;

    if (auto* device = getDevice())
    {
        checksum = device->getPadCrc (toPadByte (pad));
        size = device->getPadSize (toPadByte (pad));
    }

    showData.setPadCrc (pad, makeSoundKey (checksum, size));
}

void PodcastComms::readBankName (int bank)
{
    juce::String name;

    if (auto* device = getDevice())
        if (device->getBankName ((std::uint8_t) bank, name))
            showData.setBankName (bank, name);
}

void PodcastComms::readBankCount()
{
    auto* device = getDevice();
    showData.setLastBankIndex (device != nullptr ? device->getLastBankIndex() : 0);
}

//==============================================================================
// Write jobs: the model changes only once the console accepted the write.

void PodcastComms::setPadColour (int pad, juce::Colour colour, bool notifyChange)
{
    addConsoleJob ([this, pad, colour, notifyChange]
    {
        auto* device = getDevice();

        if (device == nullptr || ! device->setPadColour (toPadByte (pad), colour.getRed(), colour.getGreen(), colour.getBlue()))
            return;

        showData.setPadColour (pad, colour.withAlpha ((juce::uint8) 0xff).getARGB());

        if (notifyChange)
            notify (notifyData);
    });
}

void PodcastComms::setPadPlayStyle (int pad, int style, bool notifyChange)
{
    addConsoleJob ([this, pad, style, notifyChange]
    {
        // A quick second change must not let the pages redraw from the first one in between.
        cancelPendingUpdate();

        auto* device = getDevice();

        if (device != nullptr && device->setPadPlayStyle (toPadByte (pad), (std::uint8_t) style))
        {
            showData.setPadPlayStyle (pad, style);

            if (notifyChange)
            {
                notify (notifyData);
                return;
            }
        }

        // The delivery cancelled above belonged to an earlier job; it must still happen.
        if (pendingNotification.load() != notifyNothing)
            triggerAsyncUpdate();
    });
}

void PodcastComms::setPadName (int pad, const juce::String& newName)
{
    // The console keeps only the start of a long name; the model holds what the console holds.
    addConsoleJob ([this, pad, name = ConsoleName::fit (newName)]
    {
        if (auto* device = getDevice())
            if (device->setPadName (toPadByte (pad), name))
                showData.setPadName (pad, name);
    });
}

void PodcastComms::setBankName (int bank, const juce::String& newName)
{
    if (! PadIndex::isValidBank (bank))
    {
        jassertfalse;
        return;
    }

    addConsoleJob ([this, bank, name = ConsoleName::fit (newName)]
    {
        if (auto* device = getDevice())
            if (device->setBankName ((std::uint8_t) bank, name))
                showData.setBankName (bank, name);
    });
}

void PodcastComms::giveBankDefaultName (int bank, const juce::String& defaultName)
{
    if (! PadIndex::isValidBank (bank))
    {
        jassertfalse;
        return;
    }

    addConsoleJob ([this, bank, name = ConsoleName::fit (defaultName)]
    {
        auto* device = getDevice();

        if (device == nullptr)
            return;

        // The name decides a write the user never asked for: it is read again until no reply went
        // astray meanwhile (a late copy of the reply before would pass for it), or nothing is
        // written.
        juce::String held;
        bool read = false;

        if (device->runClean ([&] { read = device->getBankName ((std::uint8_t) bank, held); }) != ConsoleOutcome::whole || ! read)
            return;

        if (held.isEmpty() || (held.startsWith ("Bank") && held != name))
        {
            if (device->setBankName ((std::uint8_t) bank, name))
                showData.setBankName (bank, name);

            return;
        }

        if (held != showData.getBankName (bank))
        {
            showData.setBankName (bank, held);
            notify (notifyData);
        }
    });
}

void PodcastComms::clearPad (int pad, bool notifyChange, std::function<void (ConsoleOutcome)> whenCutShort)
{
    if (showData.getPad (pad).jingleSize == 0)
        return;

    addConsoleJob ([this, pad, notifyChange, whenCutShort = std::move (whenCutShort)]
    {
        // Without a device the program is shutting down, and nobody is left to tell.
        auto outcome = ConsoleOutcome::cancelled;

        if (auto* device = getDevice())
        {
            {
                // Command 3 relies on its caller holding the device lock.
                const juce::ScopedLock sl (device->getLock());
                outcome = ConsoleOutcome::whole;

                // A write that failed with no cause on the line failed to reach the console.
                if (! device->beginPadUpload (toPadByte (pad), 0, 0, {}))
                    if (outcome = device->getLineOutcome(); outcome == ConsoleOutcome::whole)
                        outcome = ConsoleOutcome::consoleGone;
            }

            // Nothing re-reads the console after a clearing, and the console need not report it
            // as a change: the model takes what the console now holds, and the free memory that
            // only the console knows (what a sound occupies is its own reckoning).
            if (outcome == ConsoleOutcome::whole)
            {
                showData.emptyPad (pad);
                readFreeMemory (false);
            }
        }

        // The pages are told whatever the outcome.
        if (notifyChange)
            notify (notifyAll);

        if (whenCutShort != nullptr && outcome != ConsoleOutcome::whole && outcome != ConsoleOutcome::cancelled)
            juce::MessageManager::callAsync ([whenCutShort, outcome] { whenCutShort (outcome); });
    });
}

void PodcastComms::clearBank (int bank)
{
    if (! PadIndex::isValidBank (bank))
    {
        jassertfalse;
        return;
    }

    addConsoleJob ([bank]
    {
        if (auto* device = getDevice())
            device->clearBank ((std::uint8_t) bank);
    });
}

void PodcastComms::syncDeviceTime()
{
    addConsoleJob ([]
    {
        if (auto* device = getDevice())
            device->setDateTime();
    });
}

void PodcastComms::cancelDeviceTransfer()
{
    addConsoleJob ([]
    {
        if (auto* device = getDevice())
            device->cancelTransfer();
    });
}

//==============================================================================
void PodcastComms::onConnectionChanged (bool connected)
{
    if (! connected)
    {
        notify (notifyAll);
        return;
    }

    // What the pages show and what a show save takes is read whole or read again.
    const auto mark = queueSlipMark();
    requestBankCount();
    requestAllPadData();
    requestFreeMemory (false);
    requestBankCount();
    queueReadCheck (mark, ReadsFor::operation, [this]
    {
        const bool connected = isConsoleConnected();

        if (connected)
            readBankCount();

        readAllPadData();
        readFreeMemory (false);

        if (connected)
            readBankCount();
    });
    queueNotifyAll();
}

void PodcastComms::clearAllBanks()
{
    for (int bank = PadIndex::numBanks - 1; bank >= 0; --bank)
        clearBank (bank);

    showData.resetAllPads();
    notify (notifyData);
}
