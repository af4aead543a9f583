#pragma once

#include "sim/VirtualHidDevice.h"

#include <array>
#include <functional>
#include <optional>

namespace sim
{
/** One of the maker's USB products (KQ-7, Orvane, Halvex Pro) as its HID bootloader protocol shows
    it. The product has two identities under the maker's vendor id: the running firmware on the
    bootloader's product id minus one, whose release number is the version of the firmware in flash,
    and the bootloader. Input reports are 10 bytes: report id, echo, status, data0 to data6.

    Running firmware: 'R' on report 0 (KQ-7, Orvane; answered 'A') or on report 2 (Halvex Pro; not
    answered) restarts into the bootloader after rebootDelayMs.
    Bootloader, commands on report 2 and data on report 3:
    - 'V': the version of the firmware in flash ('E' when the flash holds no complete image);
    - 'I': bootloader version, page size, flash size in KiB;
    - 'E' page: erases the page; the Halvex Pro's pages are 1 to 11 of different sizes, and the
      reply tells how many 1024-byte blocks to send;
    - data: a page (or a block) written where the last erase left off, answered 'P';
    - 'R': restarts, as the running firmware when the flash holds a complete image.
    The image is complete when every byte of the firmware area (the size of the image the updater
    ships) has been written since the first erase that broke the image before it, and the 16-bit word
    at offset 34 is the complement of the version at 32. So an update cut off after its first pages
    leaves a product that stays in its bootloader, through unplugging and plugging, and tells no
    version, until a whole image has been written and it was told to restart. */
class UsbProductDevice final : public VirtualHidDevice
{
public:
    enum class Kind
    {
        kq7,
        orvane,
        halvexPro
    };

    struct Options
    {
        Kind kind = Kind::kq7;
        /** The version of the firmware in flash at start; by default one patch below the image the
            updater ships. */
        std::optional<std::array<std::uint8_t, 3>> firmwareVersion;
        bool startInBootloader = false;
        bool blankFlash = false;   // no valid firmware: the product starts in its bootloader
        int rebootDelayMs = 200;   // from leaving one identity to showing the other
    };

    explicit UsbProductDevice (Options options);
    ~UsbProductDevice() override;

    /** Options from the words of `vant-devsim product`: kq7|orvane|halvex, firmware=X.Y.Z,
        bootloader, blank, reboot-delay=MS (options starting with -- and their values are skipped).
        nullopt when a word is wrong. */
    static std::optional<Options> parseOptions (const juce::StringArray& words);
    static const char* usage();

    // Faults; each is also a --fault SPEC (in quotes).
    void nakEraseOfPage (int page);                  // "nak-erase:PAGE"
    void refuseDataReport (int index);               // "refuse-block:INDEX", counted from 0 since the bootloader started
    void muteLetter (char letter);                   // "mute:L": never answer the letter
    void delayLetter (char letter, int milliseconds);// "late:L:MS": answer it that late
    void sendStrayEchoFirst();                       // "stray-echo": every answer follows one with another echo
    void vanishAtPage (int page);                    // "vanish:PAGE": unplug on that erase (once); the
                                                     // product stays away until plugged again
    void ignoreRestartRequest();                     // "ignore-restart": the running firmware stays
    void setPageSize (int bytes);                    // "page-size:N" (0 is a bootloader that knows none)
    void announceBlocks (int page, int blocks);      // "blocks:PAGE:N" (Halvex Pro)
    void answerInfoWithStatus (char status);         // "info-status:S": 'I' answered with status S
    void insertEmptyPages (int page, int count);     // "empty-pages:PAGE:COUNT" (Halvex Pro): pages PAGE to
                                                     // PAGE + COUNT - 1 announce 0 blocks, the flash pages
                                                     // from PAGE on are numbered COUNT higher

    struct Event
    {
        double timeMs = 0; // since the device object was made
        std::string text;  // "V", "I", "E 3", "P 7" (data report 7), "R", "restart-request",
                           // "appear bootloader", "appear firmware", "vanish"
    };
    std::vector<Event> events() const;

    /** Called on the device's thread with each event as it happens (a test sees the host's state at
        exactly that point of the exchange). Set it before plugging. */
    void setEventObserver (std::function<void (const Event&)> observer);

    bool inBootloader() const;
    bool flashEqualsImage() const;

    juce::var stateAsJson() const override;
    juce::StringArray logSummary() const override;
    bool applyFaultSpec (const juce::String& spec) override;
    void saveState (const juce::File& folder) const override;
    void loadState (const juce::File& folder) override;

protected:
    void onOutputReport (const std::uint8_t* data, std::size_t length) override;
    void onIdle() override;

private:
    using Clock = std::chrono::steady_clock;

    void firmwareReport (std::uint8_t reportId, std::uint8_t letter);
    void bootloaderCommand (std::uint8_t letter, std::uint16_t argument);
    void bootloaderData (const std::uint8_t* data, std::size_t length);
    void answer (std::uint8_t letter, std::uint8_t status, std::array<std::uint8_t, 7> data = {});
    void note (std::string text, std::optional<double> timeMs = std::nullopt);
    void scheduleRestart (bool intoBootloader);
    void applyIdentity();
    bool imageCompleteLocked() const;
    void markRangeLocked (int offset, int bytes, std::uint8_t state);
    bool equalsImageLocked() const;
    void markErasedLocked (int offset, int bytes);
    void markWrittenLocked (int offset, int bytes);
    int pageSizeLocked() const;
    std::pair<int, int> pageRangeLocked (int page) const; // offset and length in flash; length 0 when none
    juce::String stateFileName (const char* suffix) const;

    const Options options;
    const std::vector<std::uint8_t> shippedImage;

    mutable std::mutex stateLock;
    std::vector<std::uint8_t> flash;
    std::vector<std::uint8_t> written;   // per byte of the firmware area: 1 when written since the image before broke
    int unwrittenBytes = 0;
    bool bootloaderMode = false;
    bool shuttingDown = false;
    std::vector<Event> eventLog;
    std::function<void (const Event&)> eventObserver;

    int writeCursor = 0, writeEnd = 0, dataReports = 0;
    std::optional<Clock::time_point> unplugAt, plugAt;
    bool restartIntoBootloader = false;

    std::optional<int> nakPage, refusedReport, vanishPage, pageSizeOverride;
    std::optional<std::uint8_t> infoStatus;
    int emptyPagesFrom = 0, emptyPageCount = 0;
    std::map<int, int> announcedBlocks;
    std::map<std::uint8_t, int> lateLetters;
    std::string mutedLetters;
    bool strayEcho = false, restartIgnored = false;
};
} // namespace sim
