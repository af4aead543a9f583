/*
 * Drives a product's bootloader through HID reports. sendCommand sends a 9-byte command, and
 * waitForReply reads reports until one echoes the command letter, leaving it in reply for
 * replyStatus and replyData. connectDevice opens an identity and, for the bootloader, reads the
 * version and info that set pageSize. update relies on that pageSize to erase and write the image
 * one page at a time. Restarts and the destructor release the record.
 */
#include "engine/CFirmwareUpdater.h"

#include "engine/HidLayer.h"
#include "platform/VendorId.h"

#include <chrono>
#include <vector>

namespace
{
// Reads the image's version from a little-endian 16-bit word at bytes 32 and 33. For example,
// bytes 0x05 and 0x01 give 0x0105. A null or shorter image gives a missing version.
FirmwareVersion versionInImage (const std::uint8_t* image, int imageSize)
{
    constexpr int offset = 32;
    if (image == nullptr || imageSize < offset + 2)
        return FirmwareVersion::missing();

    return FirmwareVersion::fromPacked (static_cast<std::uint16_t> (image[offset] | image[offset + 1] << 8));
}

// The counter is cut to 32 bits. waitForReply subtracts two such values as unsigned numbers, so
// the elapsed time stays right across a wrap.
std::uint32_t milliseconds()
{
    return static_cast<std::uint32_t> (std::chrono::duration_cast<std::chrono::milliseconds> (
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
}
}

CFirmwareUpdater::CFirmwareUpdater (std::uint16_t productIdToUse, const std::uint8_t* imageToWrite, int sizeOfImage)
    : image (imageToWrite),
      imageSize (imageToWrite != nullptr ? sizeOfImage : 0),
      vendorId (platform::vantVendorId),
      productId (productIdToUse),
      imageVersion (versionInImage (imageToWrite, sizeOfImage)),
      bootloaderVersion (FirmwareVersion::missing().toWord()),
      deviceVersion (FirmwareVersion::missing().toWord())
{
}

CFirmwareUpdater::~CFirmwareUpdater()
{
    releaseDevice();
}

int CFirmwareUpdater::percentOf (int part, int whole)
{
    // Single precision, truncated, as the pages have always shown it.
    return static_cast<int> (static_cast<float> (part) * 100.0f / static_cast<float> (whole));
}

void CFirmwareUpdater::clearDeviceInformation()
{
    bootloaderVersion = FirmwareVersion::missing().toWord();
    deviceVersion = FirmwareVersion::missing().toWord();
    deviceInBootloader = false;
    pageSize = 0;
    infoWord = 0;
}

void CFirmwareUpdater::releaseDevice()
{
    closeHidDevice (record);
    record.close();
}

// A nonzero result from openHidDevice means present; otherwise the record is released.
bool CFirmwareUpdater::probe (std::uint16_t identity)
{
    if (image == nullptr)
        return false;

    if (openHidDevice (platform::hid::matchText (vendorId, identity), record, false) != 0)
        return true;

    releaseDevice();
    return false;
}

bool CFirmwareUpdater::isBootloaderPresent()
{
    return probe (productId);
}

bool CFirmwareUpdater::isRunningFirmwarePresent()
{
    // The running firmware answers on the identity one below productId.
    return probe (static_cast<std::uint16_t> (productId - 1));
}

bool CFirmwareUpdater::connectDevice (bool runningFirmware)
{
    if (image == nullptr)
        return false;

    // An identity is opened only when the record is closed, so a record already open keeps the
    // identity it was opened on.
    if (! record.isOpen())
    {
        clearDeviceInformation();
        const auto identity = static_cast<std::uint16_t> (runningFirmware ? productId - 1 : productId);
        openHidDevice (platform::hid::matchText (vendorId, identity), record, true);
    }

    if (! record.isOpen())
        return false;

    // The information is cleared even when the record was already open, so nothing read earlier
    // survives this connect.
    clearDeviceInformation();

    if (runningFirmware)
    {
        // The running firmware's version comes from the record's release number, without any
        // exchange.
        deviceVersion = FirmwareVersion::fromPacked (record.versionNumber).toWord();
        return true;
    }

    deviceInBootloader = true;
    // deviceInBootloader is set before the reads, so it stays true even if they fail.
    return readVersion (false) && readInfo();
}

bool CFirmwareUpdater::sendCommand (std::uint8_t reportId, std::uint8_t letter, std::uint16_t argument)
{
    // The unnamed bytes 3 to 8 are zero. An argument of 0x1234 is sent as 0x34, 0x12.
    const std::uint8_t payload[9] = { letter, static_cast<std::uint8_t> (argument), static_cast<std::uint8_t> (argument >> 8) };
    return writeReport (record, reportId, payload, sizeof (payload));
}

bool CFirmwareUpdater::exchange (std::uint8_t reportId, std::uint8_t letter, std::uint16_t argument)
{
    return sendCommand (reportId, letter, argument) && waitForReply (letter);
}

bool CFirmwareUpdater::waitForReply (std::uint8_t command)
{
    const auto start = milliseconds();

    for (;;)
    {
        // Each read waits at most 2000 ms, so the exit request and the time left are checked at
        // least that often.
        const int left = replyTimeoutMs - static_cast<int> (milliseconds() - start);
        if (left <= 0 || juce::Thread::currentThreadShouldExit())
            return false;

        // The buffer is zeroed so a short report cannot leave bytes from an earlier reply in
        // place.
        reply.fill (0);
        const auto result = readReply (record, reply.data(), juce::jmin (2000, left));

        if (result == platform::hid::IoResult::done && reply[0] == command)
            return true;

        // A device that went away can send nothing more; waiting out the time would only spin.
        if (result == platform::hid::IoResult::failed)
            return false;
    }
}

bool CFirmwareUpdater::readVersion (bool runningFirmware)
{
    if (! exchange (runningFirmware ? firmwareReport : bootloaderReport, 'V'))
        return false;

    // A status other than 'A' still counts as success but records the version as missing.
    deviceVersion = (replyStatus() == 'A' ? FirmwareVersion::fromReply (replyData (0), replyData (1))
                                          : FirmwareVersion::missing())
                        .toWord();
    return true;
}

bool CFirmwareUpdater::readInfo()
{
    if (! exchange (bootloaderReport, 'I'))
        return false;

    // The page size and info word are taken from the reply even when the status is not 'A'.
    if (replyStatus() == 'A')
        bootloaderVersion = FirmwareVersion::fromReply (replyData (0), replyData (1)).toWord();

    pageSize = static_cast<std::uint16_t> (replyData (2) | replyData (3) << 8);
    infoWord = static_cast<std::uint16_t> (replyData (4) | replyData (5) << 8);
    return true;
}

bool CFirmwareUpdater::erasePage (std::uint16_t page)
{
    return exchange (bootloaderReport, 'E', page) && replyStatus() == 'A';
}

bool CFirmwareUpdater::eraseBlockPage (std::uint16_t page, std::uint16_t& blocks)
{
    if (! erasePage (page))
        return false;

    blocks = static_cast<std::uint16_t> (replyData (0) | replyData (1) << 8);
    return true;
}

bool CFirmwareUpdater::writePage (const std::uint8_t* data, int length)
{
    // The length must fit the 16-bit size writeReport takes.
    if (length < 0 || length > 0xFFFF)
        return false;

    return writeReport (record, dataReport, data, static_cast<std::uint16_t> (length)) && waitForReply ('P')
           && replyStatus() == 'A';
}

bool CFirmwareUpdater::update (std::atomic<int>& progress)
{
    if (image == nullptr)
        return false;

    // A page size of 0 would make the page count below divide by zero.
    if (! connectDevice (false) || pageSize == 0)
    {
        progress = 100;
        return false;
    }

    // A last part shorter than a page is sent as a whole page filled up with 0xFF (erased flash),
    // so no part of the image is left out.
    const int pages = (imageSize + pageSize - 1) / pageSize;
    // With imageSize 1000 and pageSize 256, pages is 4 and the last part is 232 bytes plus 24
    // bytes of 0xFF.
    std::vector<std::uint8_t> page (pageSize);
    bool ok = true;

    for (int i = 0; i < pages && ok; ++i)
    {
        const int offset = i * pageSize;
        const int length = juce::jmin (static_cast<int> (pageSize), imageSize - offset);
        std::fill (std::copy (image + offset, image + offset + length, page.begin()), page.end(), std::uint8_t (0xFF));

        // Page indices must fit the 16-bit erase argument. Every write sends a full pageSize
        // bytes, and the first failure ends the loop.
        ok = i <= 0xFFFF && erasePage (static_cast<std::uint16_t> (i)) && writePage (page.data(), pageSize);
        if (ok)
            progress = percentOf (i + 1, pages);
    }

    // Progress is set to 100 on failure too, so the pages can tell that the run has ended.
    progress = 100;
    return ok;
}

bool CFirmwareUpdater::requestBootloader()
{
    // The restart request goes to the running firmware on report 0; restartDevice sends the same
    // 'R' to the bootloader on report 2.
    return restart (firmwareReport);
}

bool CFirmwareUpdater::restartDevice()
{
    return restart (bootloaderReport);
}

bool CFirmwareUpdater::restart (std::uint8_t reportId)
{
    // The identity asked to restart goes away, so the record is closed whatever the answer.
    const bool ok = record.isOpen() && exchange (reportId, 'R') && replyStatus() == 'A';
    releaseDevice();
    return ok;
}
