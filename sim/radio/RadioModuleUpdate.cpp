// The simulated radio module's side of the firmware update: the handshake, the announcement of its
// devices, and for each device asked for the checking pass, the blocks that differ, the verifying
// pass and the completion; then the restart. Everything runs on the device's thread.

#include "sim/RadioModuleDevice.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim
{
namespace
{
constexpr std::uint8_t updateProgramId = 1, resetProgramId = 0;
constexpr std::uint32_t blockSize = 4096;
constexpr int crcsPerRequest = 4;

enum : std::uint16_t
{
    enableRequest = 0x4F00,
    enableConfirm = 0x4F01,
    deviceNotify = 0x4F02,
    updateRequest = 0x4F03,
    updateIndication = 0x4F05,
    updateResponse = 0x4F06,
    getBlockIndication = 0x4F07,
    getBlockResponse = 0x4F08,
    getCrcIndication = 0x4F09,
    getCrcResponse = 0x4F0A,
    completeIndication = 0x4F0B,
    statusIndication = 0x4F0C,
    multiCrcIndication = 0x4F0D,
    multiCrcResponse = 0x4F0E,
    setFeaturesRequest = 0x4F10,
    setFeaturesConfirm = 0x4F11,
    targetResetIndication = 0xF0F4
};

// Status codes the module reports per device.
constexpr std::uint8_t statusPending = 17, statusBusy = 18, statusIdle = 0;

std::uint16_t get16 (const std::vector<std::uint8_t>& m, std::size_t at)
{
    return static_cast<std::uint16_t> (m[at] | m[at + 1] << 8);
}

std::uint32_t get32 (const std::vector<std::uint8_t>& m, std::size_t at)
{
    return static_cast<std::uint32_t> (get16 (m, at)) | static_cast<std::uint32_t> (get16 (m, at + 2)) << 16;
}

/** One outgoing mail, field by field. */
struct MailOut
{
    explicit MailOut (std::uint16_t primitive) { put16 (primitive); }

    MailOut& put8 (std::uint8_t v)
    {
        bytes.push_back (v);
        return *this;
    }
    MailOut& put16 (std::uint16_t v) { return put8 (static_cast<std::uint8_t> (v)).put8 (static_cast<std::uint8_t> (v >> 8)); }
    MailOut& put32 (std::uint32_t v) { return put16 (static_cast<std::uint16_t> (v)).put16 (static_cast<std::uint16_t> (v >> 16)); }
    MailOut& putDate (const std::array<std::uint8_t, 5>& date)
    {
        bytes.insert (bytes.end(), date.begin(), date.end());
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};

// The fields a device announcement and an update indication share, from DeviceId on.
void putDevice (MailOut& out, const RadioModuleDevice::Device& device)
{
    const auto& r = *device.recipe;
    out.put32 (r.deviceId).put32 (r.targetData).put8 (1).putDate (device.linkDate).put32 (r.rangeStart).put32 (r.rangeSize);
}
}

void RadioModuleDevice::muteHardwareTest()
{
    std::lock_guard<std::mutex> guard (moduleLock);
    hwTestMuted = true;
}

void RadioModuleDevice::answerHardwareTestFor (int item)
{
    std::lock_guard<std::mutex> guard (moduleLock);
    hwTestItem = item;
}

void RadioModuleDevice::rejectFeatures()
{
    std::lock_guard<std::mutex> guard (moduleLock);
    featuresRejected = true;
}

void RadioModuleDevice::stallAfterRequests (int count)
{
    std::lock_guard<std::mutex> guard (moduleLock);
    stallAfter = count;
}

void RadioModuleDevice::vanishAfterBlocks (int count)
{
    std::lock_guard<std::mutex> guard (moduleLock);
    vanishAfter = count;
}

void RadioModuleDevice::slowFlash (int milliseconds)
{
    std::lock_guard<std::mutex> guard (moduleLock);
    flashDelayMs = milliseconds;
}

void RadioModuleDevice::sendUpdateMail (const std::vector<std::uint8_t>& mail)
{
    sendMail (updateProgramId, mail);
}

std::optional<std::size_t> RadioModuleDevice::deviceIndex (std::uint16_t deviceNr) const
{
    for (std::size_t i = 0; i < moduleDevices.size(); ++i)
        if (moduleDevices[i].recipe->deviceNr == deviceNr)
            return i;
    return std::nullopt;
}

void RadioModuleDevice::handleUpdateMail (const std::vector<std::uint8_t>& mail)
{
    if (mail.size() < 2)
        return;

    std::unique_lock<std::mutex> guard (moduleLock);
    const auto primitive = get16 (mail, 0);

    if (primitive == setFeaturesRequest && mail.size() >= 3)
        sendUpdateMail (MailOut (setFeaturesConfirm).put8 (featuresRejected ? 1 : 0).put8 (mail[2]).bytes);
    else if (primitive == enableRequest && mail.size() >= 4)
    {
        // A new handshake ends whatever update ran.
        update.reset();
        queued.clear();
        sendUpdateMail (MailOut (enableConfirm).put8 (0).bytes);
        fwuEnabled = mail[2] == 1;
        if (fwuEnabled)
            announceDevices();
    }
    else if (primitive == updateRequest && mail.size() >= 5 && fwuEnabled)
    {
        const auto index = deviceIndex (get16 (mail, 2));
        if (index && mail[4] == 1 && std::find (queued.begin(), queued.end(), *index) == queued.end()
            && ! (update && update->device == *index))
        {
            queued.push_back (*index);
            if (! update)
                startNextUpdate();
        }
    }
    else if (primitive == updateResponse && mail.size() >= 17 && update && update->prvContext == 0)
    {
        const auto count = get32 (mail, 13);
        if (count == 0 || mail.size() < 17 + 8 * static_cast<std::size_t> (count))
        {
            // No ranges: this device is not updated.
            update.reset();
            startNextUpdate();
            return;
        }
        std::copy_n (mail.begin() + 4, 5, update->linkDate.begin());
        update->prvContext = get32 (mail, 9);
        requestCrcs();
    }
    else if (primitive == getCrcResponse && mail.size() >= 18 && update && get32 (mail, 4) == update->prvContext)
    {
        const auto length = get32 (mail, 12);
        if (length == 0)
            return passEnded();
        blockCompared (get32 (mail, 8), length, get16 (mail, 16));
        requestCrcs();
    }
    else if (primitive == multiCrcResponse && mail.size() >= 13 && update && get32 (mail, 4) == update->prvContext)
    {
        auto address = get32 (mail, 8);
        const std::size_t count = std::min<std::size_t> (mail[12], (mail.size() - 13) / 4);
        std::uint32_t taken = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto length = get16 (mail, 13 + 4 * i);
            blockCompared (address, length, get16 (mail, 15 + 4 * i));
            address += length;
            taken += length;
        }
        if (taken == 0)
            return passEnded();
        requestCrcs();
    }
    else if (primitive == getBlockResponse && mail.size() >= 16 && update && get32 (mail, 4) == update->prvContext
             && update->phase == Update::writing && update->blocksAsked > 0)
    {
        const auto address = get32 (mail, 8);
        const auto length = std::min<std::size_t> (get32 (mail, 12), mail.size() - 16);
        auto& device = moduleDevices[update->device];
        const auto start = device.recipe->rangeStart;
        if (address >= start && address - start + length <= device.flash.size())
            std::copy_n (mail.begin() + 16, length, device.flash.begin() + static_cast<long> (address - start));
        if (--update->blocksAsked == 0)
            requestBlock();

        // Writing the flash keeps a slow module from reading anything for a while.
        if (const auto delay = flashDelayMs; delay > 0)
        {
            guard.unlock();
            std::this_thread::sleep_for (std::chrono::milliseconds (delay));
        }
    }
}

void RadioModuleDevice::announceDevices()
{
    for (const auto& device : moduleDevices)
    {
        MailOut out (deviceNotify);
        out.put8 (1).put16 (device.recipe->deviceNr);
        putDevice (out, device);
        sendUpdateMail (out.bytes);
    }
}

// Starting again, the module runs its main device's image if that was written whole and verified,
// else what it ran before.
void RadioModuleDevice::restart()
{
    if (verifiedVersion)
        runningVersion = *verifiedVersion;
    verifiedVersion.reset();
    update.reset();
    queued.clear();
    fwuEnabled = false;
}

void RadioModuleDevice::startNextUpdate()
{
    if (queued.empty())
    {
        // Every device asked for is done: the module restarts with its new firmware.
        restart();
        sendMail (resetProgramId, MailOut (targetResetIndication).bytes);
        return;
    }

    // Assigned rather than emplaced: clang takes a nested class with member initialisers for not
    // default-constructible while its enclosing class is being defined, and optional keeps that.
    update = Update {};
    update->device = queued.front();
    queued.pop_front();
    blockRequests = 0;

    MailOut status (statusIndication);
    status.put16 (moduleDevices[update->device].recipe->deviceNr).put8 (static_cast<std::uint8_t> (moduleDevices.size()));
    for (std::size_t i = 0; i < moduleDevices.size(); ++i)
    {
        const bool waiting = std::find (queued.begin(), queued.end(), i) != queued.end();
        status.put8 (i == update->device ? statusBusy : waiting ? statusPending : statusIdle);
    }
    sendUpdateMail (status.bytes);

    const auto& device = moduleDevices[update->device];
    MailOut indication (updateIndication);
    indication.put16 (device.recipe->deviceNr);
    putDevice (indication, device);
    sendUpdateMail (indication.bytes);
}

bool RadioModuleDevice::mayAsk()
{
    return ! stallAfter || update->requests++ < *stallAfter;
}

// Single and multiple CRC requests take turns; the first of a pass asks from address 0.
void RadioModuleDevice::requestCrcs()
{
    if (! mayAsk())
        return;

    const auto deviceNr = moduleDevices[update->device].recipe->deviceNr;
    if (update->multiNext)
    {
        MailOut out (multiCrcIndication);
        out.put16 (deviceNr).put32 (update->prvContext).put32 (update->cursor).put8 (crcsPerRequest);
        for (int i = 0; i < crcsPerRequest; ++i)
            out.put16 (static_cast<std::uint16_t> (blockSize));
        sendUpdateMail (out.bytes);
    }
    else
        sendUpdateMail (MailOut (getCrcIndication).put16 (deviceNr).put32 (update->prvContext).put32 (update->cursor).put32 (blockSize).bytes);
    update->multiNext = ! update->multiNext;
}

void RadioModuleDevice::blockCompared (std::uint32_t address, std::uint32_t length, std::uint16_t crc)
{
    const auto& device = moduleDevices[update->device];
    const auto start = device.recipe->rangeStart;
    const bool inRange = address >= start && address - start + length <= device.flash.size();
    const bool same = inRange && radioCrc16 (device.flash.data() + (address - start), length) == crc;
    if (! same && update->phase == Update::checking)
        update->differing.push_back ({ address, length });
    update->cursor = address + length;
}

void RadioModuleDevice::passEnded()
{
    update->cursor = 0;
    update->multiNext = false;

    if (update->phase == Update::checking)
    {
        update->phase = Update::writing;
        return requestBlock();
    }

    // The verifying pass is over: this device is done and holds its new image.
    auto& device = moduleDevices[update->device];
    device.linkDate = update->linkDate;
    if (device.recipe->deviceNr == 0)
        verifiedVersion = flashVersion();
    sendUpdateMail (MailOut (completeIndication).put32 (update->prvContext).bytes);
    update.reset();
    startNextUpdate();
}

void RadioModuleDevice::requestBlock()
{
    if (update->nextBlock == update->differing.size())
    {
        update->phase = Update::verifying;
        return requestCrcs();
    }

    // A module that takes long over its flash asks for all the blocks at once, one otherwise.
    const auto wanted = flashDelayMs > 0 ? update->differing.size() - update->nextBlock : 1;
    for (std::size_t i = 0; i < wanted; ++i)
    {
        if (vanishAfter && blockRequests >= *vanishAfter)
        {
            // Pulled out in the middle of the update; the flash keeps what was written.
            vanishAfter.reset();
            restart();
            unplug();
            return;
        }
        if (! mayAsk())
            return;

        const auto [address, length] = update->differing[update->nextBlock++];
        ++blockRequests;
        ++update->blocksAsked;
        sendUpdateMail (MailOut (getBlockIndication)
                            .put16 (moduleDevices[update->device].recipe->deviceNr)
                            .put32 (update->prvContext)
                            .put32 (address)
                            .put32 (length)
                            .bytes);
    }
}
} // namespace sim
