#include "device/MixdeckDevice.h"

#include "device/ConsoleName.h"
#include "device/HidTransport.h"
#include "platform/VendorId.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstring>

namespace
{
constexpr int attempts = 3;
constexpr int uploadNameBytes = 12;

// An exchange whose reply may have been an earlier frame's late one is asked again at most this
// often; past that its reply stands, and the slip is left to its operation's check.
constexpr int maxDoubts = 2;

// An operation that slipped runs again, at most this many times in all.
constexpr int maxCleanRuns = 3;

// A line that never falls quiet (the rest of a download stream is dropped as it comes) is given up
// after this long.
constexpr auto quietLimit = std::chrono::milliseconds (2 * MixdeckDevice::replyWaitMs);

// Console exchanges block for seconds: they belong on a worker thread.
void assertNotOnMessageThread()
{
    jassert (! juce::MessageManager::existsAndIsCurrentThread());
}

void putU16 (std::uint8_t* at, std::uint16_t value)
{
    at[0] = (std::uint8_t) (value & 0xFF);
    at[1] = (std::uint8_t) (value >> 8);
}

void putU32 (std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (std::uint8_t) (value >> (8 * i));
}

std::uint32_t getU32 (const std::uint8_t* at)
{
    return (std::uint32_t) at[0] | ((std::uint32_t) at[1] << 8) | ((std::uint32_t) at[2] << 16)
           | ((std::uint32_t) at[3] << 24);
}

// The UTF-8 bytes of text, at most maxBytes of them, never ending inside a character.
size_t copyUtf8Cut (const juce::String& text, std::uint8_t* destination, size_t maxBytes)
{
    const auto fitted = ConsoleName::fit (text, (int) maxBytes);
    const auto length = fitted.getNumBytesAsUTF8();
    std::memcpy (destination, fitted.toRawUTF8(), length);
    return length;
}

} // namespace

MixdeckDevice::ScopedLockUnlessStopping::ScopedLockUnlessStopping (const MixdeckDevice& device, int graceMs)
    : lock (device.lock)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! lock.tryEnter())
    {
        if (isAskedToStop() && (int) (juce::Time::getMillisecondCounter() - start) >= graceMs)
            return;

        juce::Thread::sleep (2);
    }

    locked = true;
}

MixdeckDevice::ScopedLockUnlessStopping::~ScopedLockUnlessStopping()
{
    if (locked)
        lock.exit();
}

MixdeckDevice::MixdeckDevice()
    : vendorId (platform::vantVendorId)
{
    resetVersion();
}

MixdeckDevice::~MixdeckDevice()
{
    record.close();
    closeAllHidDevices();
}

bool MixdeckDevice::isOpen() const
{
    return recordOpen;
}

std::array<std::uint8_t, 3> MixdeckDevice::getExtraVersion() const noexcept
{
    return { extraVersion[0], extraVersion[1], extraVersion[2] };
}

bool MixdeckDevice::isVersionMissing() const noexcept
{
    return major == 0xFF && minor == 0xFF && patch == 0xFF;
}

//==============================================================================
bool MixdeckDevice::writeCommandReport (const std::uint8_t* frame)
{
    const juce::ScopedLock sl (lock);
    return writeReport (record, commandReportId, frame, frameSize);
}

bool MixdeckDevice::writeBulkReport (const std::uint8_t* block)
{
    const juce::ScopedLock sl (lock);
    return writeReport (record, bulkOutReportId, block, bulkSize);
}

bool MixdeckDevice::writeInfoReport (const std::uint8_t* query)
{
    const juce::ScopedLock sl (lock);
    return writeReport (record, infoOutReportId, query, infoSize);
}

bool MixdeckDevice::writeBlock (const std::uint8_t* block)
{
    assertNotOnMessageThread();
    const juce::ScopedLock sl (lock);

    // As before a command frame: whatever waits now would be taken for this block's acknowledgement.
    dropWaitingReports();

    if (! writeBulkReport (block))
    {
        debugPrint ("Write failed");
        return false;
    }

    Frame acknowledgement;
    AwaitHidReport4 (acknowledgement.data());
    return true;
}

bool MixdeckDevice::awaitReport (std::uint8_t* out, int length, AcceptReport accept, const char* failureText)
{
    assertNotOnMessageThread();

    // Streams that continue after their starting command has released the lock still take it for
    // each report, so the record and the receive buffer are never used by two threads at once.
    const juce::ScopedLock sl (lock);
    // The wait ends once more than replyWaitMs have passed.
    const auto deadline = Clock::now() + std::chrono::milliseconds (replyWaitMs + 1);

    // A closed or lost connection, or a thread or job asked to stop, ends the wait at once instead
    // of spinning on failing reads until the deadline. No read waits past the deadline, so a wait
    // for the console's jobs, which allows one reply wait and a margin without a reply, sees the
    // second attempt's reply in time.
    while (isLineUsable() && Clock::now() < deadline)
    {
        std::memset (receiveBuffer, 0, sizeof (receiveBuffer));
        std::uint8_t reportId = 0;
        const auto left = std::chrono::ceil<std::chrono::milliseconds> (deadline - Clock::now()) + std::chrono::milliseconds (1);

        if (! readReport (record, receiveBuffer, (std::uint16_t) length, reportId, (int) left.count()))
            continue;

        // Of another kind: dropped, but a sign that the line is not as it should be.
        if (! accept (reportId, receiveBuffer))
        {
            replies.noteSurplus (1);
            continue;
        }

        if (out != nullptr)
            std::memcpy (out, receiveBuffer, (size_t) length);

        unanswered.store (false);
        replies.noteReplyTaken();
        return true;
    }

    // Only a wait that ran its full time says that the console does not answer.
    if (isLineUsable())
        unanswered.store (true);

    if (out != nullptr)
        std::memset (out, 0, (size_t) length);

    debugPrint ("%s", failureText);
    return false;
}

bool MixdeckDevice::AwaitHidReport4 (std::uint8_t* out)
{
    const juce::ScopedLock sl (lock);

    if (awaitReport (out, frameSize, [] (std::uint8_t id, const std::uint8_t*) { return id == replyReportId; },
                     "AwaitHidReport4 failed"))
        return true;

    // The reply did not come in time, but may still come, and would then be taken for another
    // frame's: it is looked for after each reply for a while (see takeReply).
    if (unanswered.load())
        replies.noteReplyMissing();

    return false;
}

bool MixdeckDevice::AwaitHidReport3 (std::uint8_t* out)
{
    return awaitReport (out, bulkSize, [] (std::uint8_t id, const std::uint8_t*) { return id == bulkInReportId; },
                        "AwaitHidReport3 failed");
}

bool MixdeckDevice::AwaitHidReport1()
{
    return awaitReport (nullptr, infoSize, [] (std::uint8_t, const std::uint8_t* payload) { return payload[0] == 'I'; },
                        "AwaitHidReport1 failed");
}

//==============================================================================
void MixdeckDevice::dropWaitingReports()
{
    replies.noteSurplus (drainInputReports (record));
}

bool MixdeckDevice::isLineUsable() const
{
    return record.isOpen() && ! record.isConnectionLost() && ! isAskedToStop();
}

bool MixdeckDevice::waitForQuiet()
{
    const auto quiet = replies.getQuietTime();
    const auto giveUp = Clock::now() + quietLimit;
    auto lastHeard = Clock::now();

    while (isLineUsable())
    {
        const auto now = Clock::now();

        if (now - lastHeard >= quiet)
            return true;

        if (now >= giveUp)
            return false;

        const auto left = std::chrono::ceil<std::chrono::milliseconds> (lastHeard + quiet - now);
        std::uint8_t reportId = 0;

        if (readReport (record, receiveBuffer, bulkSize, reportId, (int) left.count()))
        {
            replies.noteSurplus (1);
            lastHeard = Clock::now();
        }
    }

    return false;
}

MixdeckDevice::Reply MixdeckDevice::takeReply (std::uint8_t* out, Clock::time_point sentAt, bool streamFollows)
{
    if (! AwaitHidReport4 (out))
        return Reply::missing;

    const auto replyTime = Clock::now() - sentAt;

    // What follows the reply at once is the stream it announced.
    if (streamFollows)
        return Reply::taken;

    // A reply whose wait ran out may still come: until it did, each reply is taken only once the
    // line stayed quiet after it.
    if (replies.isReplyOwed())
    {
        const auto before = replies.getSlips();

        if (! waitForQuiet() || replies.getSlips() != before)
            return Reply::suspect;
    }

    replies.noteReplyTime (replyTime);
    return Reply::taken;
}

bool MixdeckDevice::sendCommand (std::uint8_t mode, std::uint8_t target, std::uint16_t count,
                                 const std::array<std::uint8_t, 4>& args, Frame& data)
{
    assertNotOnMessageThread();

    // A write resends the caller's block on every attempt, and the final reply overwrites data.
    const Frame block = data;

    Frame frame {};
    putU32 (frame.data(), frameMagic);
    frame[4] = mode;
    frame[5] = target;
    putU16 (frame.data() + 6, count);
    std::memcpy (frame.data() + 8, args.data(), args.size());

    // Pad audio (after command 15) and the settings block (after a read of command 21) follow
    // their reply at once: they are no surplus, and asking again would start them twice.
    const bool streamFollows = mode == modeRead && target == targetConsole
                               && (args[0] == (std::uint8_t) MixdeckCommandId::BeginPadAudioRead
                                   || args[0] == (std::uint8_t) MixdeckCommandId::SettingsTransfer);

    const juce::ScopedLock sl (lock);
    unanswered.store (false);
    int attemptsLeft = attempts;
    int doubtsLeft = maxDoubts;

    while (attemptsLeft > 0 && ! isAskedToStop())
    {
        // The console sends nothing unasked: whatever waits now answered an earlier frame (it came
        // after its wait gave up, or came twice) and would be taken for this frame's answer.
        dropWaitingReports();

        auto reply = Reply::missing;
        const auto sent = Clock::now();

        if (writeCommandReport (frame.data()))
        {
            if (mode == modeRead)
            {
                reply = takeReply (data.data(), sent, streamFollows);
            }
            else
            {
                // A doubtful acknowledgement starts the write again from its frame (the console
                // takes a frame as a new command even while it waits for a block), unless no doubt
                // is left: the block then goes as after a good one.
                Frame acknowledgement;
                reply = takeReply (acknowledgement.data(), sent, false);

                if (reply == Reply::taken || (reply == Reply::suspect && doubtsLeft == 0))
                {
                    const auto blockSent = Clock::now();
                    reply = writeCommandReport (block.data()) ? takeReply (data.data(), blockSent, false) : Reply::missing;
                }
            }
        }

        if (reply == Reply::taken)
            return true;

        if (reply == Reply::suspect)
        {
            if (doubtsLeft == 0)
                return true;

            --doubtsLeft;
            continue;
        }

        --attemptsLeft;
    }

    // Every attempt went unanswered: the operation that asked ends there, and a wait for it says why.
    if (unanswered.load())
        giveUp (ConsoleOutcome::consoleSilent);

    data.fill (0);
    return false;
}

bool MixdeckDevice::endsClean (std::uint64_t slipsAtStart)
{
    assertNotOnMessageThread();
    const juce::ScopedLock sl (lock);

    // The wait reads and counts whatever is waiting already, as whatever comes during it.
    const bool quiet = waitForQuiet();
    return quiet && replies.getSlips() == slipsAtStart;
}

ConsoleOutcome MixdeckDevice::getLineOutcome() const noexcept
{
    if (isAskedToStop())
        return ConsoleOutcome::cancelled;

    if (! isOpen() || isConnectionLost())
        return ConsoleOutcome::consoleGone;

    return unanswered.load() ? ConsoleOutcome::consoleSilent : ConsoleOutcome::whole;
}

ConsoleOutcome MixdeckDevice::runClean (const std::function<void()>& steps)
{
    for (int run = 0; run < maxCleanRuns; ++run)
    {
        const auto mark = getSlips();
        steps();

        if (endsClean (mark))
            return ConsoleOutcome::whole;

        // A console gone or not answering, or a stop request, ends the steps on their own account.
        if (const auto line = getLineOutcome(); line != ConsoleOutcome::whole)
            return line;
    }

    return ConsoleOutcome::repliesAstray;
}

void MixdeckDevice::settleSlips (std::uint64_t upTo)
{
    const juce::ScopedLock sl (lock);
    replies.settleSlips (upTo);
}

ConsoleOutcome MixdeckDevice::confirmWhole (std::uint64_t slipsAtStart, const std::function<void()>& readAgain)
{
    return endsClean (slipsAtStart) ? ConsoleOutcome::whole : runClean (readAgain);
}

ConsoleOutcome MixdeckDevice::outcomeSince (std::uint64_t mark) const noexcept
{
    const auto now = givenUp.load();
    return (now >> outcomeBits) == mark ? ConsoleOutcome::whole
                                        : (ConsoleOutcome) (now & ((1u << outcomeBits) - 1));
}

void MixdeckDevice::giveUp (ConsoleOutcome outcome) noexcept
{
    jassert (outcome != ConsoleOutcome::whole);
    auto before = givenUp.load();

    while (! givenUp.compare_exchange_weak (before, (((before >> outcomeBits) + 1) << outcomeBits) | (std::uint64_t) outcome))
    {
    }
}

//==============================================================================
bool MixdeckDevice::runCommand (std::uint8_t mode, const std::array<std::uint8_t, 4>& args, Frame& data)
{
    assertNotOnMessageThread();
    const juce::ScopedLock sl (lock);

    if (! record.isOpen())
    {
        data.fill (0);
        return false;
    }

    return sendCommand (mode, targetConsole, 1, args, data);
}

bool MixdeckDevice::runCommand (std::uint8_t mode, MixdeckCommandId command, std::uint8_t argument, Frame& data)
{
    return runCommand (mode, { (std::uint8_t) command, argument, 0, 0 }, data);
}

bool MixdeckDevice::readName (MixdeckCommandId command, std::uint8_t index, juce::String& name)
{
    Frame reply {};

    if (! runCommand (modeRead, command, index, reply))
        return false;

    name = ConsoleName::fromBytes (reply.data(), (size_t) maxNameBytesRead);
    return true;
}

bool MixdeckDevice::readU32 (MixdeckCommandId command, std::uint8_t argument, std::uint32_t& value)
{
    Frame reply {};

    if (! runCommand (modeRead, command, argument, reply))
        return false;

    value = getU32 (reply.data());
    return true;
}

bool MixdeckDevice::writeName (MixdeckCommandId command, std::uint8_t index, const juce::String& name)
{
    Frame block {};
    copyUtf8Cut (name, block.data(), (size_t) maxNameBytesToWrite);
    return runCommand (modeWrite, command, index, block);
}

bool MixdeckDevice::writeZeroBlock (MixdeckCommandId command, std::uint8_t argument)
{
    Frame block {};
    return runCommand (modeWrite, command, argument, block);
}

bool MixdeckDevice::getPadColour (std::uint8_t pad, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    Frame reply {};

    if (! runCommand (modeRead, MixdeckCommandId::PadColour, pad, reply))
        return false;

    red = reply[0];
    green = reply[1];
    blue = reply[2];
    return true;
}

bool MixdeckDevice::setPadColour (std::uint8_t pad, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    Frame block {};
    block[0] = red;
    block[1] = green;
    block[2] = blue;
    return runCommand (modeWrite, MixdeckCommandId::PadColour, pad, block);
}

bool MixdeckDevice::getPadPlayStyle (std::uint8_t pad, std::uint8_t& style)
{
    Frame reply {};

    if (! runCommand (modeRead, MixdeckCommandId::PadPlayStyle, pad, reply))
        return false;

    style = reply[0];
    return true;
}

bool MixdeckDevice::setPadPlayStyle (std::uint8_t pad, std::uint8_t style)
{
    debugPrint (" set pad mode - %d", style);
    Frame block {};
    block[0] = style;
    return runCommand (modeWrite, MixdeckCommandId::PadPlayStyle, pad, block);
}

bool MixdeckDevice::getPadName (std::uint8_t pad, juce::String& name)
{
    return readName (MixdeckCommandId::PadName, pad, name);
}

bool MixdeckDevice::setPadName (std::uint8_t pad, const juce::String& name)
{
    debugPrint (" set pad name - %s", name.toRawUTF8());
    return writeName (MixdeckCommandId::PadName, pad, name);
}

bool MixdeckDevice::beginPadUpload (std::uint8_t pad, std::uint8_t channelCount, std::uint32_t frameCount,
                                    const juce::String& name)
{
    Frame block {};
    putU32 (block.data(), frameCount);
    copyUtf8Cut (name, block.data() + 4, uploadNameBytes);
    return runCommand (modeWrite, { (std::uint8_t) MixdeckCommandId::PadUpload, pad, channelCount, 0 }, block);
}

bool MixdeckDevice::readWord4 (std::uint16_t& value)
{
    Frame reply {};

    if (! runCommand (modeRead, MixdeckCommandId::Word4, 0, reply))
        return false;

    value = (std::uint16_t) (reply[0] | (reply[1] << 8));
    return true;
}

bool MixdeckDevice::readBlock5 (std::uint16_t index, Frame& block)
{
    std::array<std::uint8_t, 4> args { (std::uint8_t) MixdeckCommandId::Block5, 0, 0, 0 };
    putU16 (args.data() + 2, index);
    block.fill (0);
    return runCommand (modeRead, args, block);
}

std::uint32_t MixdeckDevice::getPadSize (std::uint8_t pad)
{
    std::uint32_t bytes = 0;
    return getPadSize (pad, bytes) ? bytes : 0;
}

std::uint32_t MixdeckDevice::getFreeMemory()
{
    std::uint32_t bytes = 0;
    return getFreeMemory (bytes) ? bytes : 0;
}

bool MixdeckDevice::getPadSize (std::uint8_t pad, std::uint32_t& bytes)
{
    return readU32 (MixdeckCommandId::PadSize, pad, bytes);
}

bool MixdeckDevice::getFreeMemory (std::uint32_t& bytes)
{
    return readU32 (MixdeckCommandId::FreeMemory, 0, bytes);
}

bool MixdeckDevice::getPadAudioLength (std::uint8_t pad, std::uint32_t& length)
{
    return readU32 (MixdeckCommandId::PadAudioLength, pad, length);
}

std::uint8_t MixdeckDevice::getLastBankIndex()
{
    Frame reply {};
    return runCommand (modeRead, MixdeckCommandId::LastBankIndex, 0, reply) ? reply[0] : 0;
}

bool MixdeckDevice::getContentChanged()
{
    const juce::ScopedLock sl (lock);
    Frame reply {};

    if (! runCommand (modeRead, MixdeckCommandId::ContentChanged, 0, reply))
        return false;

    // A slip since the last query may have left a read of that time with another frame's answer:
    // the model is read again as after a change on the console.
    const bool slipped = replies.slippedSinceLastAsked();
    return reply[0] != 0 || slipped;
}

std::uint32_t MixdeckDevice::getPadCrc (std::uint8_t pad)
{
    Frame reply {};
    return runCommand (modeRead, MixdeckCommandId::PadCrc, pad, reply) ? getU32 (reply.data()) : 0;
}

bool MixdeckDevice::beginPadAudioRead()
{
    Frame reply {};
    return runCommand (modeRead, MixdeckCommandId::BeginPadAudioRead, 0, reply);
}

std::uint8_t MixdeckDevice::getPadChannels (std::uint8_t pad)
{
    Frame reply {};
    return runCommand (modeRead, MixdeckCommandId::PadFormat, pad, reply) ? reply[0] : 0;
}

bool MixdeckDevice::getPadNormalise (std::uint8_t pad)
{
    Frame reply {};
    return runCommand (modeRead, MixdeckCommandId::PadFormat, pad, reply) && reply[1] != 0;
}

bool MixdeckDevice::getBankName (std::uint8_t bank, juce::String& name)
{
    return readName (MixdeckCommandId::BankName, bank, name);
}

bool MixdeckDevice::setBankName (std::uint8_t bank, const juce::String& name)
{
    debugPrint (" set bank name - %s", name.toRawUTF8());
    return writeName (MixdeckCommandId::BankName, bank, name);
}

bool MixdeckDevice::command18()
{
    return writeZeroBlock (MixdeckCommandId::Command18, 0);
}

bool MixdeckDevice::clearBank (std::uint8_t bank)
{
    return writeZeroBlock (MixdeckCommandId::ClearBank, bank);
}

bool MixdeckDevice::getSettingsSize (std::uint32_t& size)
{
    return readU32 (MixdeckCommandId::SettingsSize, 0, size);
}

bool MixdeckDevice::beginSettingsDownload()
{
    Frame reply {};
    return runCommand (modeRead, MixdeckCommandId::SettingsTransfer, 0, reply);
}

bool MixdeckDevice::beginSettingsUpload()
{
    return writeZeroBlock (MixdeckCommandId::SettingsTransfer, 0);
}

bool MixdeckDevice::setDateTime()
{
    const auto now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);
    return setDateTime (local);
}

bool MixdeckDevice::setDateTime (const std::tm& localTime)
{
    Frame block {};
    block[0] = (std::uint8_t) localTime.tm_hour;
    block[1] = (std::uint8_t) localTime.tm_min;
    block[2] = (std::uint8_t) localTime.tm_sec;
    block[3] = (std::uint8_t) localTime.tm_mday;
    block[4] = (std::uint8_t) (localTime.tm_mon + 1);
    putU16 (block.data() + 5, (std::uint16_t) (localTime.tm_year + 1900));
    return runCommand (modeWrite, MixdeckCommandId::DateTime, 0, block);
}

bool MixdeckDevice::cancelTransfer()
{
    return writeZeroBlock (MixdeckCommandId::CancelTransfer, 0);
}

bool MixdeckDevice::queryInfo()
{
    assertNotOnMessageThread();
    const juce::ScopedLock sl (lock);

    if (! record.isOpen())
        return false;

    const std::uint8_t query[infoSize] = { 'I' };

    if (! writeInfoReport (query) || ! AwaitHidReport1())
        return false;

    if (receiveBuffer[1] == 'A')
    {
        extraVersion[0] = receiveBuffer[3];
        extraVersion[1] = (std::uint8_t) (receiveBuffer[2] >> 4);
        extraVersion[2] = (std::uint8_t) (receiveBuffer[2] & 0x0F);
    }

    infoWord = getU32 (receiveBuffer + 4);
    return true;
}

//==============================================================================
bool MixdeckDevice::isDevicePresent()
{
    // Only the connection thread changes the record's path, so probing needs no lock; closing the
    // record does, so that it never pulls the handle from under a running exchange.
    std::uint16_t found = 0;

    for (auto id : { productId, alternateProductId })
    {
        if (openHidDevice (vendorId, id, record, false) != hidNoMatch)
        {
            found = id;
            break;
        }
    }

    // A connection that failed never works again, even when the console is back at the same path
    // (it was unplugged and plugged in again between two probes): count the console as gone for
    // this pass, so that the next one opens it afresh.
    if (record.isConnectionLost())
        found = 0;

    if (found == 0)
    {
        const ScopedLockUnlessStopping held (*this);
        if (held.isLocked())
        {
            record.close();
            recordOpen = false;
        }
    }

    alternateIdentity = (found == alternateProductId);
    return found != 0;
}

bool MixdeckDevice::connectDevice()
{
    assertNotOnMessageThread();

    const ScopedLockUnlessStopping held (*this);
    if (! held.isLocked())
        return false;

    if (! record.isOpen())
    {
        resetVersion();
        replies.forgetLine();

        openHidDevice (vendorId, productId, record, true);

        if (! record.isOpen())
            openHidDevice (vendorId, alternateProductId, record, true);

        recordOpen = record.isOpen();

        if (! record.isOpen())
            return false;
    }

    resetVersion();
    Frame reply {};

    if (! sendCommand (modeRead, targetVersion, 0, { 0, 0, 0, 0 }, reply))
        return false;

    major = reply[0];
    minor = reply[1];
    patch = reply[2];

    for (int i = 0; i < 3; ++i)
        extraVersion[i] = reply[(size_t) (3 + i)];

    debugPrint ("F/W Version %02d.%02d.%02d", reply[0], reply[1], reply[2]);
    return true;
}

void MixdeckDevice::resetVersion()
{
    major = 0xFF;
    minor = 0xFF;
    patch = 0xFF;

    for (auto& byte : extraVersion)
        byte = 0xFF;

    infoWord = 2048;
}

void MixdeckDevice::disconnect()
{
    // When the thread that owns the connection is stopping, it waits only briefly for a running
    // exchange; the record is then closed with the device object instead.
    constexpr int stoppingGraceMs = 300;

    const ScopedLockUnlessStopping held (*this, stoppingGraceMs);
    if (! held.isLocked())
        return;
    closeHidDevice (record.getHandle());
    record.close();
    recordOpen = false;
    unanswered = false;
}
