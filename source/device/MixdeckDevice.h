#pragma once

#include "device/ConsoleName.h"
#include "device/ConsoleOutcome.h"
#include "device/HidDeviceRecord.h"
#include "device/MixdeckCommandId.h"
#include "device/ReplyAccount.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>

/** The console as the companion application sees it: its HID record, its firmware version and the
    device lock that serialises command exchanges.

    Frames: 64-byte command frames and data blocks out on report 5, 64-byte replies in on report 4,
    2048-byte bulk blocks out on report 3 and in on report 6, a 9-byte information query out on
    report 2 and in on report 1. Multi-byte numbers are little-endian.

    Every command operation takes the (recursive) device lock for its whole exchange (except
    beginPadUpload, whose caller holds it), fails at once when the record is not open, and must not
    run on the message thread. The waits give up early when the calling thread or thread-pool job is
    asked to stop (isAskedToStop) and when the connection is lost.
*/
class MixdeckDevice
{
public:
    static constexpr std::uint32_t frameMagic = 0x3EB00E4F;
    static constexpr int frameSize = 64;
    static constexpr int bulkSize = 2048;
    static constexpr int infoSize = 9;

    static constexpr std::uint8_t modeWrite = 0;
    static constexpr std::uint8_t modeRead = 1;
    static constexpr std::uint8_t targetVersion = 1;
    static constexpr std::uint8_t targetConsole = 3;

    static constexpr std::uint8_t commandReportId = 5;
    static constexpr std::uint8_t replyReportId = 4;
    static constexpr std::uint8_t bulkOutReportId = 3;
    static constexpr std::uint8_t bulkInReportId = 6;
    static constexpr std::uint8_t infoOutReportId = 2;
    static constexpr std::uint8_t infoInReportId = 1;

    /** Product ids of the console's two USB identities. */
    static constexpr std::uint16_t productId = 0x0011;
    static constexpr std::uint16_t alternateProductId = 0x0019;

    /** Longest name a data block carries before its terminating NUL. */
    static constexpr int maxNameBytesToWrite = 63;
    /** Longest name the console hands back. */
    static constexpr int maxNameBytesRead = ConsoleName::maxBytes;

    using Frame = std::array<std::uint8_t, frameSize>;
    using Block = std::array<std::uint8_t, bulkSize>;

    MixdeckDevice();
    ~MixdeckDevice();

    MixdeckDevice (const MixdeckDevice&) = delete;
    MixdeckDevice& operator= (const MixdeckDevice&) = delete;

    //==============================================================================
    /** The device lock: recursive; held for one command exchange, or by a pad upload for its whole
        length. Never take it on the message thread. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** Takes the device lock for the calling thread unless that thread (or its pool job) is asked to
        stop: a job may hold the lock through a slow exchange, and a stopping thread must not hang
        behind it. Past graceMs of a stop request it gives up; isLocked() tells which. */
    class ScopedLockUnlessStopping
    {
    public:
        explicit ScopedLockUnlessStopping (const MixdeckDevice& device, int graceMs = 0);
        ~ScopedLockUnlessStopping();

        bool isLocked() const noexcept { return locked; }

        ScopedLockUnlessStopping (const ScopedLockUnlessStopping&) = delete;
        ScopedLockUnlessStopping& operator= (const ScopedLockUnlessStopping&) = delete;

    private:
        const juce::CriticalSection& lock;
        bool locked = false;
    };

    /** The console's HID record. Touch it only under the device lock. */
    HidDeviceRecord& getRecord() noexcept { return record; }

    /** True while the console's interface is open. */
    bool isOpen() const;

    /** True once an exchange found the connection gone (the console was unplugged), until the
        connection thread closes the record. Any thread. */
    bool isConnectionLost() const noexcept { return record.isConnectionLost(); }

    /** How long one wait for a report lasts before the console counts as not answering it. */
    static constexpr int replyWaitMs = ReplyAccount::replyWaitMs;

    /** The account of the console's replies (slips, replies taken, the quiet time), and its count
        of slips, which operations note when they begin. Any thread. */
    const ReplyAccount& getReplies() const noexcept { return replies; }
    std::uint64_t getSlips() const noexcept { return replies.getSlips(); }

    /** What the line says of the operation whose step just failed: stopped (the thread or job was
        asked to stop), the console gone, the console silent (the last wait for a report ran its
        full time while the connection stayed open: a console plugged in but not answering; this
        speaks for the latest exchange only, until a report is taken or the next command exchange
        starts), or whole when the line itself gives no cause. Any thread. */
    ConsoleOutcome getLineOutcome() const noexcept;

    //==============================================================================
    // An exchange that shows a slip is asked again at once; an operation whose result matters
    // notes the slips when it begins and asks endsClean when it ends, since a reply that came
    // after the exchange it spoiled shows only later.

    /** Waits until the line has been quiet for longer than the console's recent reply times,
        dropping (and counting as slips) whatever comes meanwhile, then tells whether no slip was
        seen since the count slipsAtStart: every exchange since then took its own reply. A wait
        cut short by a stop request or a lost connection is not clean. Takes the device lock. */
    bool endsClean (std::uint64_t slipsAtStart);

    /** Runs an operation's console steps, and again while they do not end clean, at most three
        times in all. whole when a run ended clean; the line's outcome when the steps failed on
        its account (the console went away or does not answer, or the thread was asked to stop);
        repliesAstray when every run slipped, and the steps' results are in doubt. */
    ConsoleOutcome runClean (const std::function<void()>& steps);

    /** For an operation whose steps ran since slipsAtStart: whole when they ended clean, else the
        outcome of running readAgain until it does (see runClean). */
    ConsoleOutcome confirmWhole (std::uint64_t slipsAtStart, const std::function<void()>& readAgain);

    /** Every read of the model was made again after the first upTo slips, with nothing slipping
        meanwhile: the change query no longer reports those slips, whose spoiled reads are gone. */
    void settleSlips (std::uint64_t upTo);

    //==============================================================================
    // Operations given up: a wait for the console's jobs ends with the outcome of the latest one
    // given up while it waited, instead of a wrong result.

    /** Where the operations given up stand now, for outcomeSince. Any thread. */
    std::uint64_t markOutcomes() const noexcept { return givenUp.load() >> outcomeBits; }

    /** whole when no operation was given up since mark; else the outcome of the latest one. */
    ConsoleOutcome outcomeSince (std::uint64_t mark) const noexcept;

    /** Gives up the running operation with this outcome (any but whole). Any thread. */
    void giveUp (ConsoleOutcome outcome) noexcept;

    //==============================================================================
    // Firmware version: all six bytes are 0xFF while missing.
    std::uint8_t getMajorVersion() const noexcept { return major; }
    std::uint8_t getMinorVersion() const noexcept { return minor; }
    std::uint8_t getPatchVersion() const noexcept { return patch; }
    std::array<std::uint8_t, 3> getExtraVersion() const noexcept;
    bool isVersionMissing() const noexcept;

    std::uint32_t getInfoWord() const noexcept { return infoWord; }

    /** The console was found under its second identity (0x0019). */
    bool isAlternateIdentity() const noexcept { return alternateIdentity; }

    //==============================================================================
    // Command operations.

    bool getPadColour (std::uint8_t pad, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
    bool setPadColour (std::uint8_t pad, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    /** style: 0 Replay, 1 Play, 2 Latch, 3 Pause. */
    bool getPadPlayStyle (std::uint8_t pad, std::uint8_t& style);
    bool setPadPlayStyle (std::uint8_t pad, std::uint8_t style);

    /** Names read back are at most 16 bytes (UTF-8) up to the first NUL. A name to write is cut to
        63 bytes at a character boundary. */
    bool getPadName (std::uint8_t pad, juce::String& name);
    bool setPadName (std::uint8_t pad, const juce::String& name);

    /** Starts a pad upload (command 3): the caller must already hold the device lock. All zero
        (no channels, no frames, empty name) clears the pad. The name is cut to 12 bytes. */
    bool beginPadUpload (std::uint8_t pad, std::uint8_t channelCount, std::uint32_t frameCount,
                         const juce::String& name);

    bool readWord4 (std::uint16_t& value);
    bool readBlock5 (std::uint16_t index, Frame& block);

    /** 0 on failure. */
    std::uint32_t getPadSize (std::uint8_t pad);
    std::uint32_t getFreeMemory();
    /** The same, telling a failure from an answer of 0. */
    bool getPadSize (std::uint8_t pad, std::uint32_t& bytes);
    bool getFreeMemory (std::uint32_t& bytes);
    bool getPadAudioLength (std::uint8_t pad, std::uint32_t& length);

    /** The index of the last bank in use; 0 on failure. */
    std::uint8_t getLastBankIndex();

    /** True when the console reports a change since the last query, or when a slip was seen since
        then (a read of that time may hold another frame's answer); false when not, or on failure. */
    bool getContentChanged();

    /** The pad sound's checksum; 0 on failure. */
    std::uint32_t getPadCrc (std::uint8_t pad);

    /** Asks for the audio chosen by getPadAudioLength; it then arrives as reports 6. */
    bool beginPadAudioRead();

    /** The pad sound's channel count, 0 on failure; its normalise flag, false on failure. */
    std::uint8_t getPadChannels (std::uint8_t pad);
    bool getPadNormalise (std::uint8_t pad);

    bool getBankName (std::uint8_t bank, juce::String& name);
    bool setBankName (std::uint8_t bank, const juce::String& name);

    bool command18();
    bool clearBank (std::uint8_t bank);

    bool getSettingsSize (std::uint32_t& size);
    /** Command 21: the settings block then arrives as one report 6 (download) or is to be sent as one
        report 3 (upload). */
    bool beginSettingsDownload();
    bool beginSettingsUpload();

    /** Sets the console clock to the computer's local time now, or to the given local time. */
    bool setDateTime();
    bool setDateTime (const std::tm& localTime);

    bool cancelTransfer();

    /** The information query (reports 2 and 1). */
    bool queryInfo();

    //==============================================================================
    // Connection operations, used by the connection thread.

    /** Probes 0x0011 then 0x0019; closes the record when neither is present; sets the alternate
        identity flag. */
    bool isDevicePresent();

    /** Opens the console when needed (0x0011, else 0x0019) and reads its firmware version. */
    bool connectDevice();

    /** Marks the firmware version missing. */
    void resetVersion();

    /** Closes the console's interface. */
    void disconnect();

    //==============================================================================
    // Exchange level. Each takes the device lock for itself; a caller that needs several steps in a
    // row without another exchange in between holds it across them.

    /** One command exchange, up to three attempts. For a read, data receives the 64-byte answer;
        for a write, data holds the block to send and receives the final reply. A failed exchange
        leaves data zero. Every input report already waiting is dropped before each command frame,
        without waiting. After a wait that ran out, whose reply may still come, each reply is
        followed by a wait for quiet, until that reply came or a reply wait passed: a reply that
        the late one may have been is asked again. A write asked again sends the same block. */
    bool sendCommand (std::uint8_t mode, std::uint8_t target, std::uint16_t count,
                      const std::array<std::uint8_t, 4>& args, Frame& data);

    /** Waits up to about 5 s for a reply (report 4); other reports are dropped. out is zero on
        failure. */
    bool AwaitHidReport4 (std::uint8_t* out);
    /** The same for a bulk block (report 6), 2048 bytes. */
    bool AwaitHidReport3 (std::uint8_t* out);
    /** The same for the information reply: the first report whose first payload byte is 'I'. */
    bool AwaitHidReport1();

    bool writeCommandReport (const std::uint8_t* frame);
    bool writeBulkReport (const std::uint8_t* block);
    bool writeInfoReport (const std::uint8_t* query);

    /** A bulk block on report 3 followed by the console's acknowledgement (whose arrival does not
        change the result): true when the block was written. Reports already waiting are dropped
        first, as before a command frame. */
    bool writeBlock (const std::uint8_t* block);

private:
    using AcceptReport = bool (*) (std::uint8_t reportId, const std::uint8_t* payload);
    using Clock = std::chrono::steady_clock;

    enum class Reply
    {
        taken,      // the reply, with nothing after it to doubt it
        suspect,    // taken, but a late reply of an earlier frame came about then: it may have been that
        missing     // the wait ran out or failed
    };

    bool awaitReport (std::uint8_t* out, int length, AcceptReport accept, const char* failureText);
    Reply takeReply (std::uint8_t* out, Clock::time_point sentAt, bool streamFollows);
    void dropWaitingReports();
    /** Whether reading the line can still bring a report: the connection is open and not lost, and
        no stop was asked. */
    bool isLineUsable() const;
    /** Waits until the line has been quiet for the quiet time, dropping what comes meanwhile; false
        when cut short (stop request, connection lost) or when it never fell quiet. */
    bool waitForQuiet();
    bool runCommand (std::uint8_t mode, const std::array<std::uint8_t, 4>& args, Frame& data);
    bool runCommand (std::uint8_t mode, MixdeckCommandId command, std::uint8_t argument, Frame& data);
    bool readName (MixdeckCommandId command, std::uint8_t index, juce::String& name);
    /** A read whose answer is the 32-bit number in the reply's first four bytes. */
    bool readU32 (MixdeckCommandId command, std::uint8_t argument, std::uint32_t& value);
    bool writeName (MixdeckCommandId command, std::uint8_t index, const juce::String& name);
    bool writeZeroBlock (MixdeckCommandId command, std::uint8_t argument);

    juce::CriticalSection lock;
    const std::uint16_t vendorId;
    HidDeviceRecord record;

    std::atomic<std::uint8_t> extraVersion[3];
    std::atomic<std::uint8_t> major { 0xFF }, minor { 0xFF }, patch { 0xFF };
    std::atomic<std::uint32_t> infoWord { 2048 };
    std::uint8_t receiveBuffer[bulkSize] = {};
    std::atomic<bool> alternateIdentity { false };
    std::atomic<bool> recordOpen { false };
    // The last wait for a report ran its full time on a usable line (see getLineOutcome).
    std::atomic<bool> unanswered { false };

    // Under the device lock but for its counts.
    ReplyAccount replies;

    // The operations given up: their count above the outcome of the latest.
    static constexpr int outcomeBits = 3;
    std::atomic<std::uint64_t> givenUp { 0 };
};
