#pragma once

#include "sim/VirtualHidDevice.h"

#include <optional>

namespace sim
{
/** A radio module of the wireless system as its HID interface shows it: usage page 0xFF58, indexed
    string 82 beginning "EAI", 64-byte reports. It speaks framed mails (0x10, big-endian size =
    mail length + 3, sequence, 0, program id, mail) in output reports from the host and input
    reports to it; each frame starts in a new report and the rest of its last report is padding.

    It reassembles and logs every mail from the host and answers the hardware test: 0xF066 for an
    item at offset 4 gives 0xF067 with the item at offset 2 and, for item 22, the firmware version
    at offset 6. */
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

    /** Sends one mail to the host in as many input reports as it takes. */
    void sendMail (std::uint8_t programId, const std::vector<std::uint8_t>& mail);

    juce::var stateAsJson() const override;
    bool takesOption (const juce::String& option) const override { return option == "--version"; }

protected:
    void onOutputReport (const std::uint8_t* data, std::size_t length) override;
    void onConnectionOpened() override;

private:
    void handleMail (std::uint8_t programId, const std::vector<std::uint8_t>& mail);

    const Options options;
    mutable std::mutex stateLock;
    std::vector<Mail> received;
    std::vector<std::uint8_t> frame;   // the frame being collected
    std::uint8_t sequence = 0;
    int badFrames = 0;
};
} // namespace sim
