#pragma once

#include "sim/RadioImageRecipe.h"
#include "sim/VirtualHidDevice.h"

#include <array>
#include <deque>
#include <optional>

namespace sim
{
/** A radio module of the wireless system as its HID interface shows it: usage page 0xFF58, indexed
    string 82 beginning "EAI", 64-byte reports. It speaks framed mails (0x10, big-endian size =
    mail length + 3, sequence, 0, program id, mail) in output reports from the host and input
    reports to it; each frame starts in a new report and the rest of its last report is padding.

    It reassembles and logs every mail from the host and answers the hardware test: 0xF066 for an
    item at offset 4 gives 0xF067 with the item at offset 2 and, for item 22, the firmware version
    at offset 6: the version it runs. That is the one it was made with until it restarts after its
    main device's update ran to the end of its verifying pass; then the 16-bit value at byte offset
    32 of that device's image data. An update cut off half way leaves it running the old version.

    It holds two devices, one for each of the updater's images, and runs the module's side of the
    firmware update (program id 1): it confirms the features and enable requests and, once enabled,
    announces its devices; each device asked for is updated in turn: a checking pass of CRC
    requests from address 0 (single and multiple), a request for each block that differs (at most
    4096 bytes), a verifying pass and the completion. After the last device it restarts (the
    target-reset indication). An update response without ranges ends that device's update.
    The devices' flash holds the shipped images when the version is theirs, else an older image
    that differs in some blocks. */
class RadioModuleDevice final : public VirtualHidDevice
{
public:
    static constexpr std::uint16_t productId = 0x00A1;
    static constexpr std::uint16_t defaultVersion = 0x115;
    static constexpr int reportLength = 64;

    struct Options
    {
        std::uint16_t version = defaultVersion;
        int unit = 1;                           // tells several modules on one bus apart
        std::uint16_t usagePage = 0xFF58;
        std::optional<std::string> marker = std::string ("EAI radio module"); // indexed string 82
    };

    explicit RadioModuleDevice (Options options);
    RadioModuleDevice() : RadioModuleDevice (Options()) {}
    ~RadioModuleDevice() override;

    /** Options from the words of `vant-devsim radio`: [--version HEX]; nullopt when they are wrong. */
    static std::optional<Options> parseOptions (const juce::StringArray& words);
    static const char* usage();

    struct Mail
    {
        double timeMs = 0;
        std::uint8_t programId = 0;
        std::vector<std::uint8_t> bytes;   // primitive first
    };
    /** Every mail the host sent, oldest first. */
    std::vector<Mail> mails() const;

    /** The module's devices as the host sees them, with their flash (the device's whole range). */
    struct Device
    {
        const RadioImageRecipe* recipe = nullptr;
        std::array<std::uint8_t, 5> linkDate {};
        std::vector<std::uint8_t> flash;
    };
    std::vector<Device> devices() const;
    /** The firmware version the hardware test reports: the version the module runs. */
    std::uint16_t version() const;

    // Faults; each is also a --fault SPEC.
    void muteHardwareTest();                 // "mute-hw-test": never answer it
    void answerHardwareTestFor (int item);   // "hw-test-item:N": answer it for item N instead
    void rejectFeatures();                   // "reject-features": refuse the features request
    void stallAfterRequests (int count);     // "stall:N": stop asking after N requests of an update
    void vanishAfterBlocks (int count);      // "vanish:N": unplug after N block requests
    /** "slow-flash:MS": asks for all the blocks of a device at once and takes MS ms over writing each
        one into its flash, reading nothing from the host meanwhile. */
    void slowFlash (int milliseconds);

    /** Sends one mail to the host in as many input reports as it takes. */
    void sendMail (std::uint8_t programId, const std::vector<std::uint8_t>& mail);

    juce::var stateAsJson() const override;
    bool applyFaultSpec (const juce::String& spec) override;
    bool takesOption (const juce::String& option) const override { return option == "--version"; }

protected:
    void onOutputReport (const std::uint8_t* data, std::size_t length) override;
    void onConnectionOpened() override;

private:
    void handleMail (std::uint8_t programId, const std::vector<std::uint8_t>& mail);
    void handleUpdateMail (const std::vector<std::uint8_t>& mail);

    // The module's side of one device's update.
    struct Update
    {
        enum Phase
        {
            checking,
            writing,
            verifying
        };

        std::size_t device = 0;
        std::uint32_t prvContext = 0;
        std::array<std::uint8_t, 5> linkDate {};
        Phase phase = checking;
        std::uint32_t cursor = 0;
        bool multiNext = false;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> differing;   // address, length
        std::size_t nextBlock = 0;
        std::size_t blocksAsked = 0;   // asked for and not yet received
        int requests = 0;
    };

    void announceDevices();
    void startNextUpdate();
    void requestCrcs();
    void requestBlock();
    void blockCompared (std::uint32_t address, std::uint32_t length, std::uint16_t crc);
    void passEnded();
    void restart();
    std::uint16_t flashVersion() const;
    bool mayAsk();
    void sendUpdateMail (const std::vector<std::uint8_t>& mail);
    std::optional<std::size_t> deviceIndex (std::uint16_t deviceNr) const;

    const Options options;
    mutable std::mutex stateLock;
    std::vector<Mail> received;
    std::vector<std::uint8_t> frame;   // the frame being collected
    std::uint8_t sequence = 0;
    int badFrames = 0;

    // The update side: touched on the device's thread, read by dump and tests.
    mutable std::mutex moduleLock;
    std::vector<Device> moduleDevices;
    bool fwuEnabled = false;
    std::deque<std::size_t> queued;
    std::optional<Update> update;
    bool hwTestMuted = false, featuresRejected = false;
    std::optional<int> hwTestItem;
    std::optional<int> stallAfter, vanishAfter;
    int blockRequests = 0;
    int flashDelayMs = 0;
    std::uint16_t runningVersion;
    std::optional<std::uint16_t> verifiedVersion;   // of the main device's verified image, run from the restart on
};
} // namespace sim
