#pragma once

#include "sim/ConsoleSettingsTransfer.h"
#include "sim/VirtualHidDevice.h"

#include <array>
#include <cstdint>
#include <memory>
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
    raise the content-changed flag (command 13), which reading clears; writes from the host do not,
    except a pad sound upload, which raises it when the sound is committed.

    Pad sounds, 2048-byte bulk blocks of 16-bit PCM:
    - Upload: command 3 (write; channel count in argument 2, frame count and a name of at most 12
      bytes in the data block) frees the pad's old sound at once; channel count 0 and frame count 0
      clear the pad. An upload of c channels and F frames then takes exactly ceil(2cF / 2048)
      blocks on report 3, each acknowledged by a report 4 (payload byte 0: 0 accepted, 1 refused).
      The unused tail of the last block must be zero. The last block commits channels, frames, PCM
      and name. A command frame before the last block aborts the upload and leaves the pad empty, as
      does a refused block; an upload that does not fit the free memory, or of more than two
      channels, is refused at its first block. Blocks outside an upload are refused.
    - Command 14 answers the CRC-32 (zlib's) of exactly the committed PCM bytes, 0 without sound.
    - Download: command 9 selects the pad and answers its byte length N; command 15 then streams
      ceil(N / 2048) blocks on report 6 (the last one zero-filled) without waiting for the host,
      paced only so that the host's queue never overflows; command 23 stops the stream.
    - Settings: command 20 answers the block's size (1024 bytes unless a test sets another block);
      command 21 moves the block, see ConsoleSettingsTransfer.
    - Free memory (command 8) is a capacity (512 MiB by default) minus the sizes of the sounds held.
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
    static constexpr int bulkSize = 2048;
    static constexpr std::uint32_t defaultCapacity = 512u * 1024u * 1024u;

    using Audio = std::vector<std::uint8_t>;

    struct Pad
    {
        std::uint8_t red = 0xFF, green = 0xFF, blue = 0xFF;
        std::uint8_t style = 2;                // 0 Replay, 1 Play, 2 Latch, 3 Pause
        std::string name;                      // at most 16 bytes
        std::uint32_t soundSize = 0;           // bytes the sound occupies
        std::uint32_t checksum = 0;
        std::uint8_t channels = 0;             // 0: no sound
        bool normalise = false;
        /** The committed PCM; null for a sound set only by its size, which reads back as zeros. */
        std::shared_ptr<const Audio> audio;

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
    /** The capacity minus the sizes of the sounds held (0 when they exceed it). */
    std::uint32_t freeMemory() const;
    /** Sets the capacity so that this much is free with the sounds now held. */
    void setFreeMemory (std::uint32_t bytes);
    std::uint64_t capacity() const;
    void setCapacity (std::uint64_t bytes);

    /** Fills the console as a demonstration: named and coloured pads with short generated sounds
        in the first two banks, and names for those banks (sim/console/ConsoleDemoContent.cpp). */
    void loadDemoContent();

    /** Gives the pad a sound of these PCM bytes (size and checksum follow from them). */
    void setPadSound (int index, std::uint8_t channels, const Audio& pcm);
    /** The pad's committed PCM; empty without sound. */
    Audio padSound (int index) const;

    /** zlib's CRC-32 of the bytes. */
    static std::uint32_t crc32 (const std::uint8_t* data, std::size_t length);

    /** Bulk blocks received on report 3 and sent on report 6 since the log was cleared. */
    int bulkBlocksReceived() const;
    int bulkBlocksSent() const;
    /** Whether a pad upload waits for blocks, and whether a download stream is running. */
    bool isUploading() const;
    bool isStreaming() const;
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
    /** Every report the console sends (replies, settings block, streamed audio) arrives this much
        later, until set to 0 again. */
    void setReplyDelay (int milliseconds);
    /** The n-th reply from now (1: the next one) meets the fault: it is dropped, delayed, sent
        twice, or a stray report comes just before it. It stays as late as the reply delay makes
        every reply: the fault comes on top. A duplicate with a delay sends its copy that much
        after the reply, as a console that repeats a reply while the next command is on its way. */
    void faultReply (int n, const Fault& fault);
    /** The reply to the occurrence-th frame of this command from now (1: the next one) meets the
        fault, as faultReply's does: found by the frame it answers, whatever else the host sends
        meanwhile. */
    void faultReplyToFrame (int command, int occurrence, const Fault& fault);
    /** Just before the next reply a report of this id (zero payload) arrives, as late as the reply. */
    void sendStrayBeforeNextReply (std::uint8_t reportId);
    /** Until switched off, a report of this id comes just before every reply: a console whose every
        reply goes astray while it answers every frame. */
    void setStrayBeforeEveryReply (bool on, std::uint8_t reportId = 4);
    /** A console that hangs while plugged in: while muted it takes no report from the host (they
        change nothing and are not in the command log) and sends nothing, streams included. */
    void setMuted (bool muted);

    //==============================================================================
    // Faults of the pad sound transfers; each fires once. Blocks count from 0 within one transfer.

    /** Upload block k is refused: the upload ends and the pad stays empty. */
    void refuseUploadBlock (int k);
    /** Upload block k is taken, but its acknowledgement is not sent. */
    void dropUploadAcknowledgement (int k);
    /** The next bulk block on report 3, whatever it belongs to, gets no acknowledgement. */
    void withholdNextBlockAcknowledgement();
    /** The console is unplugged when upload block k arrives (the block is lost). */
    void unplugAtUploadBlock (int k);
    /** The console is unplugged when the next frame of this command arrives, a write or a read,
        for this first argument (any when -1); the frame is lost. */
    void unplugAtFrame (bool write, int command, int argument = -1);
    /** Stream block k is lost; the blocks after it follow. */
    void dropStreamBlock (int k);
    /** The stream stops after k blocks, as if the console hung. */
    void stallStreamAfter (int k);
    /** Command 7 answers sizes rounded up to whole 2048-byte blocks (command 9 stays exact). */
    void setRoundedPadSize (bool rounded);

    //==============================================================================
    std::vector<CommandLogEntry> commandLog() const;
    void clearCommandLog();

    juce::var stateAsJson() const override;
    void saveState (const juce::File& folder) const override;
    void loadState (const juce::File& folder) override;

    /** Beyond the base commands: identity ID | set pad N colour R G B | set pad N style S |
        set pad N name TEXT | set pad N size BYTES | set pad N crc VALUE | set pad N channels C |
        set pad N normalise 0|1 | set bank N name TEXT | set free BYTES | set lastbank N |
        set changed 0|1 | set version A.B.C[.D.E.F] | set version none | set settings HEX |
        unmute. */
    std::optional<juce::String> handleCommand (const juce::String& line) override;

    /** Beyond the report faults: drop-replies:N, drop-final, reply-delay:MS, no-version, mute,
        refuse-block:K, drop-ack:K, withhold-ack, unplug-at-block:K, drop-stream:K, stall-stream:K, rounded-size,
        at-reply:N:FAULT (a report fault on the N-th reply from now, counting from 1, e.g.
        at-reply:40:duplicate). */
    bool applyFaultSpec (const juce::String& spec) override;

protected:
    void describeReport (const LogEntry& entry, juce::DynamicObject& summary) const override;
    std::size_t ownLength (const std::uint8_t* report, std::size_t length) const override;
    void onOutputReport (const std::uint8_t* data, std::size_t length) override;
    void onIdle() override;

private:
    void handleFrame (const std::uint8_t* frame);
    void handleDataBlock (const std::uint8_t* block);
    void answerRead (const std::uint8_t* frame, std::uint8_t* reply);
    void applyWrite (const std::uint8_t* frame, const std::uint8_t* block);
    void handleInfoQuery (const std::uint8_t* query);
    void beginUpload (Pad& pad, int index, std::uint8_t channels, std::uint32_t frames, const std::string& name);
    void handleBulkBlock (const std::uint8_t* block);
    void acknowledgeBlock (bool accepted);
    void abortUpload();
    void startStream();
    void continueStream();
    std::uint64_t heldBytes() const;
    void reply (std::uint8_t reportId, const std::uint8_t* payload, std::size_t length, bool isFinalReply);
    void logCommand (const std::uint8_t* payload, bool isDataBlock);
    /** Sends a report of the console's own after the reply delay. */
    void sendLate (std::vector<std::uint8_t> report);
    juce::var consoleStateAsJson() const;
    void loadConsoleState (const juce::var& json);
    std::optional<juce::String> handleSetCommand (const juce::StringArray& words, const juce::String& line);

    mutable std::mutex stateLock;
    std::string serialText;
    std::uint16_t currentProductId;
    std::array<Pad, padCount> pads;
    std::array<std::string, bankCount> bankNames;
    std::uint64_t capacityBytes = defaultCapacity;
    std::uint8_t lastBank = 7;
    bool changed = false;
    std::vector<std::uint8_t> settings;
    ConsoleSettingsTransfer settingsTransfer;
    Clock clockState;
    std::array<std::uint8_t, 6> version { 1, 5, 0, 0, 0, 0 };
    bool versionAnswered = true;
    std::uint32_t infoWord = 2048;

    // A write command whose data block is awaited.
    bool awaitingData = false;
    std::array<std::uint8_t, frameSize> pendingFrame {};

    int repliesToDrop = 0;
    bool dropFinalReply = false;
    bool withholdBlockAcknowledgement = false;
    int replyDelayMs = 0;
    int strayReportId = -1;
    int everyReplyStrayId = -1;
    bool muted = false;
    int repliesBeforeFault = -1;
    Fault replyFault;
    int faultFrameCommand = -1;
    int faultFramesLeft = 0;

    // The pad upload in progress.
    struct Upload
    {
        bool active = false;
        bool refused = false;          // refuses its blocks (no room, or too many channels)
        int pad = 0;
        std::uint8_t channels = 0;
        std::uint32_t frames = 0;
        std::string name;
        std::uint64_t bytes = 0;
        std::uint64_t blocks = 0;
        std::uint64_t received = 0;
        Audio pcm;
        std::uint32_t checksum = 0;    // CRC-32 of pcm so far
    } upload;

    // The pad chosen by command 9 and the stream command 15 started.
    int selectedPad = -1;
    struct Stream
    {
        bool active = false;
        std::shared_ptr<const Audio> audio;
        std::uint32_t length = 0;
        std::uint32_t blocks = 0;
        std::uint32_t next = 0;
    } stream;

    int refuseBlock = -1;
    int dropAcknowledgement = -1;
    int unplugAtBlock = -1;
    struct FrameToUnplugAt
    {
        int mode = -1, command = -1, argument = -1;
    } unplugAtCommand;
    int dropStream = -1;
    int stallStream = -1;
    bool roundedPadSize = false;

    int blocksReceived = 0;
    int blocksSent = 0;

    std::vector<CommandLogEntry> commands;
};
} // namespace sim
