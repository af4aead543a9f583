#pragma once

#include "sim/VirtualHidDevice.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim
{
/** The Halvex Pro podcast console on the virtual bus.

    Wire format: input and output reports of 2049 bytes, report id first. The host sends 64-byte
    command frames (magic 0x3EB00E4F, mode, target, count, command, three argument bytes) and the data
    blocks of write commands on report 5; the console answers each frame and each data block with a
    64-byte reply on report 4. A read is one frame and its reply; a write is frame, acknowledgement,
    data block, final reply, and takes effect only once its data block has arrived. Frames without
    the magic are ignored. The information query comes on report 2 and is answered on report 1.

    State changes made through the control surface stand for edits on the console itself, so they
    raise the content-changed flag (command 13), which reading clears; writes from the host do not.
*/
class ConsoleSimulator final : public VirtualHidDevice
{
public:
    static constexpr std::uint16_t normalProductId = 0x0011;
    static constexpr std::uint16_t alternateProductId = 0x0019;
    static constexpr int reportLength = 2049;
    static constexpr int frameSize = 64;
    static constexpr int padCount = 64;
    static constexpr int bankCount = 8;
    static constexpr std::size_t maxNameBytes = 16;
    static constexpr std::size_t settingsBlockSize = 1024;
    static constexpr std::uint32_t frameMagic = 0x3EB00E4F;

    struct Pad
    {
        std::uint8_t red = 0xFF, green = 0xFF, blue = 0xFF;
        std::uint8_t style = 2;                // 0 Replay, 1 Play, 2 Latch, 3 Pause
        std::string name;                      // at most 16 bytes
        std::uint32_t soundSize = 0;           // bytes the sound occupies
        std::uint32_t checksum = 0;
        std::uint8_t channels = 0;             // 0: no sound
        bool normalise = false;

        bool operator== (const Pad& other) const;
    };

    /** The clock as command 22 last set it. */
    struct Clock
    {
        bool set = false;
        int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    };

    /** One frame or data block that reached the console, with its 64 payload bytes. */
    struct CommandLogEntry
    {
        double timeMs = 0;
        bool isDataBlock = false;
        std::array<std::uint8_t, frameSize> bytes {};

        std::uint8_t mode() const { return bytes[4]; }
        std::uint8_t target() const { return bytes[5]; }
        std::uint8_t command() const { return bytes[8]; }
        std::uint8_t argument (int i) const { return bytes[(size_t) (9 + i)]; }
    };

    /** serial tells consoles on one bus apart. */
    explicit ConsoleSimulator (std::uint16_t productId = normalProductId, const std::string& serial = "1");
    ~ConsoleSimulator() override;

    //==============================================================================
    /** Switches between the two USB identities; a plugged console is unplugged and plugged again. */
    void setProductId (std::uint16_t productId);
    std::uint16_t productId() const;

    Pad pad (int index) const;
    void setPad (int index, const Pad& pad);
    std::string bankName (int bank) const;
    void setBankName (int bank, const std::string& name);
    std::uint32_t freeMemory() const;
    void setFreeMemory (std::uint32_t bytes);
    std::uint8_t lastBankIndex() const;
    void setLastBankIndex (std::uint8_t index);
    bool contentChanged() const;
    void setContentChanged (bool changed);
    std::vector<std::uint8_t> settingsBlock() const;
    void setSettingsBlock (const std::vector<std::uint8_t>& block);
    Clock clock() const;

    /** major, minor, patch and three further bytes. */
    void setFirmwareVersion (const std::array<std::uint8_t, 6>& version);
    /** A console that leaves the version query unanswered. */
    void setVersionAnswered (bool answered);

    //==============================================================================
    // Faults on the replies (report 4 and report 1).

    /** The next count replies are not sent. */
    void dropReplies (int count);
    /** The next write command's final reply (after its data block) is not sent. */
    void dropNextFinalReply();
    /** Every reply arrives this much later (0: at once). */
    void setReplyDelay (int milliseconds);
    /** Just before the next reply a report of this id (zero payload) arrives. */
    void sendStrayBeforeNextReply (std::uint8_t reportId);

    //==============================================================================
    std::vector<CommandLogEntry> commandLog() const;
    void clearCommandLog();

    juce::var stateAsJson() const override;
    void saveState (const juce::File& folder) const override;
    void loadState (const juce::File& folder) override;

    /** Beyond the base commands: identity ID | set pad N colour R G B | set pad N style S |
        set pad N name TEXT | set pad N size BYTES | set pad N crc VALUE | set pad N channels C |
        set pad N normalise 0|1 | set bank N name TEXT | set free BYTES | set lastbank N |
        set changed 0|1 | set version A.B.C[.D.E.F] | set version none | set settings HEX. */
    std::optional<juce::String> handleCommand (const juce::String& line) override;

    /** Beyond the report faults: drop-replies:N, drop-final, reply-delay:MS, no-version. */
    bool applyFaultSpec (const juce::String& spec) override;

protected:
    void onOutputReport (const std::uint8_t* data, std::size_t length) override;

private:
    void handleFrame (const std::uint8_t* frame);
    void handleDataBlock (const std::uint8_t* block);
    void answerRead (const std::uint8_t* frame, std::uint8_t* reply);
    void applyWrite (const std::uint8_t* frame, const std::uint8_t* block);
    void handleInfoQuery (const std::uint8_t* query);
    void reply (std::uint8_t reportId, const std::uint8_t* payload, std::size_t length, bool isFinalReply);
    void logCommand (const std::uint8_t* payload, bool isDataBlock);
    juce::var consoleStateAsJson() const;
    void loadConsoleState (const juce::var& json);
    std::optional<juce::String> handleSetCommand (const juce::StringArray& words, const juce::String& line);

    mutable std::mutex stateLock;
    std::string serialText;
    std::uint16_t currentProductId;
    std::array<Pad, padCount> pads;
    std::array<std::string, bankCount> bankNames;
    std::uint32_t freeBytes = 64u * 1024u * 1024u;
    std::uint8_t lastBank = 7;
    bool changed = false;
    std::vector<std::uint8_t> settings;
    Clock clockState;
    std::array<std::uint8_t, 6> version { 1, 5, 0, 0, 0, 0 };
    bool versionAnswered = true;
    std::uint32_t infoWord = 2048;

    // A write command whose data block is awaited.
    bool awaitingData = false;
    std::array<std::uint8_t, frameSize> pendingFrame {};

    int repliesToDrop = 0;
    bool dropFinalReply = false;
    int replyDelayMs = 0;
    int strayReportId = -1;

    std::vector<CommandLogEntry> commands;
};
} // namespace sim
