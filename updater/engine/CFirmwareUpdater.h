#pragma once

#include "engine/FirmwareVersion.h"
#include "engine/HidDeviceRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

/** Speaks the USB HID bootloader protocol of one of the maker's USB products and writes the
    firmware image compiled into the updater into the product's flash.

    Every product has two identities under the maker's vendor id: the bootloader on productId, the
    running firmware on productId - 1. Commands go to the bootloader on output report 2 (to the
    running firmware on report 0) as a 9-byte payload: the letter and a little-endian 16-bit
    argument; data goes on report 3. Each input report carries the echoed letter, a status ('A'
    accepted, 'N' refused, 'E' no value) and seven data bytes.

    The HID device thread is the only user of an updater; the pages read the version triples and
    the thread's progress value from the message thread, so those are atomics. */
class CFirmwareUpdater
{
public:
    /** image is not owned and must outlive the updater; a null image makes every operation fail. */
    CFirmwareUpdater (std::uint16_t productId, const std::uint8_t* image, int imageSize);
    virtual ~CFirmwareUpdater();

    /** Writes the image through the bootloader, keeping progress (percent) current; it ends at 100
        whatever the outcome. True when every page was erased and written. */
    virtual bool update (std::atomic<int>& progress);

    /** Asks the running firmware to restart into its bootloader; the record is closed afterwards. */
    virtual bool requestBootloader();

    /** Presence probes, which never open anything; the record is closed when the identity is gone. */
    bool isBootloaderPresent();
    bool isRunningFirmwarePresent();

    /** Opens the identity (unless the record is already open) and reads what it tells: the release
        number of the running firmware, or the version and info of the bootloader. */
    bool connectDevice (bool runningFirmware);

    bool readVersion (bool runningFirmware);
    bool readInfo();
    bool erasePage (std::uint16_t page);
    bool eraseBlockPage (std::uint16_t page, std::uint16_t& blocks);
    bool writePage (const std::uint8_t* data, int length);

    /** Tells the bootloader to restart into the firmware; the record is closed afterwards. */
    bool restartDevice();

    /** Reads input reports until one echoes the command letter: true, with the reply kept. Others
        are skipped. False after 10 s, when the device is gone, or when the thread is asked to exit. */
    bool waitForReply (std::uint8_t command);

    /** Sets both device versions missing, the page size and info word to 0, and forgets which
        identity they came from. */
    void clearDeviceInformation();

    /** Removes the record's connection from the open-interface list and closes the record. */
    void releaseDevice();

    FirmwareVersion getImageVersion() const { return imageVersion; }
    FirmwareVersion getDeviceVersion() const { return FirmwareVersion::fromWord (deviceVersion.load()); }
    FirmwareVersion getBootloaderVersion() const { return FirmwareVersion::fromWord (bootloaderVersion.load()); }

    /** True when the device information was read from the bootloader identity: the product is not
        running its firmware, and whatever version its bootloader reports is that of a flash that
        may have been cut off mid-write. */
    bool isDeviceInBootloader() const { return deviceInBootloader; }
    std::uint16_t getPageSize() const { return pageSize; }
    std::uint16_t getInfoWord() const { return infoWord; }
    std::uint16_t getVendorId() const { return vendorId; }
    std::uint16_t getProductId() const { return productId; }
    int getImageSize() const { return imageSize; }
    bool isDeviceOpen() const { return record.isOpen(); }

    /** The millisecond counter at which the HID device thread asked the running firmware to restart
        into the bootloader; 0 for none. */
    std::atomic<std::uint32_t> rebootRequestTime { 0 };

    static constexpr std::uint8_t bootloaderReport = 2;
    static constexpr std::uint8_t firmwareReport = 0;
    static constexpr std::uint8_t dataReport = 3;
    static constexpr int replyTimeoutMs = 10000;

protected:
    /** One command: the 9-byte payload on reportId, then the reply with the same letter. */
    bool exchange (std::uint8_t reportId, std::uint8_t letter, std::uint16_t argument = 0);
    bool sendCommand (std::uint8_t reportId, std::uint8_t letter, std::uint16_t argument = 0);

    /** part * 100 / whole in single precision, truncated: the progress figure the pages show. */
    static int percentOf (int part, int whole);

    std::uint8_t replyStatus() const { return reply[1]; }
    std::uint8_t replyData (int index) const { return reply[static_cast<size_t> (2 + index)]; }

    const std::uint8_t* const image;
    const int imageSize;
    HidDeviceRecord record;

private:
    bool probe (std::uint16_t identity);

    /** The 'R' exchange on reportId, answered 'A'; the record is closed afterwards. */
    bool restart (std::uint8_t reportId);

    const std::uint16_t vendorId;
    const std::uint16_t productId;
    const FirmwareVersion imageVersion;
    std::atomic<std::uint32_t> bootloaderVersion;
    std::atomic<std::uint32_t> deviceVersion;
    std::atomic<bool> deviceInBootloader { false };
    std::uint16_t pageSize = 0;
    std::uint16_t infoWord = 0;

    /** Bytes 1-9 of the last input report: echo, status, data0 to data6. */
    std::array<std::uint8_t, 9> reply {};

    JUCE_DECLARE_NON_COPYABLE (CFirmwareUpdater)
};
