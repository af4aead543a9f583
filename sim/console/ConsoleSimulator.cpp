/*
 * Simulates the console as a virtual HID device. onOutputReport takes stateLock and dispatches
 * command frames, the data blocks that follow write frames, information queries and bulk blocks;
 * answers leave through reply or sendLate as delayed input reports. The pads, bank names,
 * capacity, settings, clock, upload, stream and all fault switches share stateLock: the public
 * setters take it, and the private handlers run with it held. Pad audio goes up in bulk blocks and
 * comes back as a stream sent in bursts from onIdle. State is saved as JSON plus raw PCM files,
 * and text commands and fault specs drive the simulator.
 */
#include "sim/ConsoleSimulator.h"

#include "platform/Hid.h"
#include "platform/VendorId.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <zlib.h>

namespace sim
{
namespace
{
// Report ids: frames and data blocks arrive in 5 and are answered in 4, the information query 2 is
// answered in 1, and audio arrives in 3 and leaves in 6.
constexpr std::uint8_t commandReport = 5;
constexpr std::uint8_t replyReport = 4;
constexpr std::uint8_t infoQueryReport = 2;
constexpr std::uint8_t infoReplyReport = 1;
constexpr std::uint8_t bulkOutReport = 3;
constexpr std::uint8_t bulkInReport = 6;

// The stream keeps at most this much unread in the host's queue (which holds about 200 KiB).
constexpr std::size_t streamWindowBytes = 96 * 1024;
// At most this many blocks are queued per pass of continueStream.
constexpr int streamBurstBlocks = 16;

// Frame byte 4 holds the mode and byte 5 the target: target 1 asks for the firmware version, and
// target 3 addresses the console's content.
constexpr std::uint8_t modeWrite = 0;
constexpr std::uint8_t modeRead = 1;
constexpr std::uint8_t targetVersion = 1;
constexpr std::uint8_t targetConsole = 3;

namespace Command
{
// Values of frame byte 8. Byte 9 is the argument, masked to a pad (0 to 63) or a bank (0 to 7),
// and byte 10 carries the channel count for an upload.
enum : std::uint8_t
{
    padColour = 0,
    padPlayStyle = 1,
    padName = 2,
    padUpload = 3,
    word4 = 4,
    block5 = 5,
    padSize = 7,
    freeMemory = 8,
    padAudioLength = 9,
    lastBankIndex = 12,
    contentChanged = 13,
    padCrc = 14,
    beginPadAudioRead = 15,
    padFormat = 16,
    bankName = 17,
    command18 = 18,
    clearBank = 19,
    settingsSize = 20,
    settingsTransfer = 21,
    dateTime = 22,
    cancelTransfer = 23
};
}

// The identity joins the vendor and product match text with the serial, so a new product id gives
// a new identity.
std::string identityName (std::uint16_t productId, const std::string& serial)
{
    return platform::hid::matchText (platform::vantVendorId, productId) + "&halvex_" + serial;
}

// Input and output reports share one length, reportLength.
DeviceDescriptor consoleDescriptor (std::uint16_t productId)
{
    DeviceDescriptor d;
    d.vendorId = platform::vantVendorId;
    d.productId = productId;
    d.versionNumber = 0x0100;
    d.inputReportLength = ConsoleSimulator::reportLength;
    d.outputReportLength = ConsoleSimulator::reportLength;
    d.manufacturer = "Vant";
    d.product = "Halvex Pro";
    return d;
}

// Little-endian, the same byte order putU32 writes.
std::uint32_t getU32 (const std::uint8_t* at)
{
    return (std::uint32_t) at[0] | ((std::uint32_t) at[1] << 8) | ((std::uint32_t) at[2] << 16)
           | ((std::uint32_t) at[3] << 24);
}

void putU32 (std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (std::uint8_t) (value >> (8 * i));
}

// A name from a data block: its bytes up to the first NUL, of which the console keeps 16.
std::string nameFromBlock (const std::uint8_t* block, std::size_t maxLength)
{
    std::size_t length = 0;

    while (length < maxLength && block[length] != 0)
        ++length;

    // Example: 20 non-NUL bytes within maxLength are cut to maxNameBytes.
    return std::string ((const char*) block, std::min (length, ConsoleSimulator::maxNameBytes));
}

// Writes no terminator; answer buffers are zeroed beforehand, so shorter names end in zeros.
void putName (std::uint8_t* reply, const std::string& name)
{
    std::memcpy (reply, name.data(), std::min (name.size(), ConsoleSimulator::maxNameBytes));
}

bool inRange (int value, int low, int high)
{
    return value >= low && value <= high;
}
} // namespace

// Audio counts as equal when both pointers are the same (both null included) or both point to
// equal bytes; a null and a non-null pointer differ, even for an all-zero sound.
bool ConsoleSimulator::Pad::operator== (const Pad& other) const
{
    const auto sameAudio = audio == other.audio
                           || (audio != nullptr && other.audio != nullptr && *audio == *other.audio);

    return red == other.red && green == other.green && blue == other.blue && style == other.style
           && name == other.name && soundSize == other.soundSize && checksum == other.checksum
           && channels == other.channels && normalise == other.normalise && sameAudio;
}

// Settings start as settingsBlockSize zeros, and bank names start as "Bank 1", "Bank 2" and so on.
ConsoleSimulator::ConsoleSimulator (std::uint16_t productId, const std::string& serial)
    : VirtualHidDevice (identityName (productId, serial), consoleDescriptor (productId)),
      serialText (serial),
      currentProductId (productId),
      settings (settingsBlockSize, 0)
{
    for (int bank = 0; bank < bankCount; ++bank)
        bankNames[(size_t) bank] = "Bank " + std::to_string (bank + 1);
}

ConsoleSimulator::~ConsoleSimulator()
{
    unplug();
}

//==============================================================================
void ConsoleSimulator::setProductId (std::uint16_t productId)
{
    // The device is unplugged while its identity changes and plugged back in afterwards. Any
    // pending write, upload or stream is dropped with the old identity.
    const bool wasPlugged = isPlugged();

    if (wasPlugged)
        unplug();

    {
        const std::lock_guard<std::mutex> guard (stateLock);
        currentProductId = productId;
        awaitingData = false;
        upload = {};
        stream = {};
    }

    setIdentity (identityName (productId, serialText), consoleDescriptor (productId));

    if (wasPlugged)
        plug();
}

std::uint16_t ConsoleSimulator::productId() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return currentProductId;
}

ConsoleSimulator::Pad ConsoleSimulator::pad (int index) const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    // Indexes are masked with & 0x3F, so any int maps to one of 64 pads; e.g. 65 gives pad 1.
    return pads[(size_t) (index & 0x3F)];
}

void ConsoleSimulator::setPad (int index, const Pad& newPad)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    auto& p = pads[(size_t) (index & 0x3F)];
    p = newPad;
    // Names are cut to maxNameBytes.
    p.name.resize (std::min (p.name.size(), maxNameBytes));

    // A size set on its own describes a sound of that many (zero) bytes.
    if (p.audio != nullptr && p.audio->size() != p.soundSize)
        p.audio = nullptr;

    // Every change made through these setters raises the flag that command 13 reports.
    changed = true;
}

std::string ConsoleSimulator::bankName (int bank) const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    // Masked with & 7, so bank 9 gives bank 1.
    return bankNames[(size_t) (bank & 7)];
}

void ConsoleSimulator::setBankName (int bank, const std::string& name)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    bankNames[(size_t) (bank & 7)] = name.substr (0, maxNameBytes);
    changed = true;
}

// Adds up the pads' sizes rather than their stored audio, because a pad can have a size without
// bytes. The caller must hold stateLock.
std::uint64_t ConsoleSimulator::heldBytes() const
{
    std::uint64_t held = 0;

    for (const auto& p : pads)
        held += p.soundSize;

    return held;
}

std::uint32_t ConsoleSimulator::freeMemory() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    const auto held = heldBytes();
    // Clamped to zero when the held sound exceeds capacity, and to 32 bits, the width of the
    // console's reply.
    return (std::uint32_t) std::min<std::uint64_t> (capacityBytes > held ? capacityBytes - held : 0, 0xFFFFFFFFu);
}

void ConsoleSimulator::setFreeMemory (std::uint32_t bytes)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    // Free memory is stored as a capacity: 1000 bytes held and 500 free give 1500, so later
    // uploads reduce what is free.
    capacityBytes = heldBytes() + bytes;
}

std::uint64_t ConsoleSimulator::capacity() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return capacityBytes;
}

void ConsoleSimulator::setCapacity (std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    capacityBytes = bytes;
}

void ConsoleSimulator::setPadSound (int index, std::uint8_t channelCount, const Audio& pcm)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    auto& p = pads[(size_t) (index & 0x3F)];
    p.channels = channelCount;
    p.audio = std::make_shared<const Audio> (pcm);
    p.soundSize = (std::uint32_t) pcm.size();
    // The checksum is taken from the sound so that command 14 answers just as it would after an
    // upload.
    p.checksum = crc32 (pcm.data(), pcm.size());
    changed = true;
}

ConsoleSimulator::Audio ConsoleSimulator::padSound (int index) const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    const auto& p = pads[(size_t) (index & 0x3F)];

    if (p.audio != nullptr)
        return *p.audio;

    // A pad that has a size but no audio reads as that many zero bytes.
    return Audio (p.soundSize, 0);
}

std::uint32_t ConsoleSimulator::crc32 (const std::uint8_t* data, std::size_t length)
{
    auto crc = ::crc32 (0L, Z_NULL, 0);

    // zlib takes the length as a 32-bit count.
    for (std::size_t done = 0; done < length;)
    {
        // Chunks of at most 1 GiB keep each count within uInt; starting from 0, this gives the
        // same CRC that an upload builds block by block.
        const auto n = (uInt) std::min<std::size_t> (length - done, 1u << 30);
        crc = ::crc32 (crc, data + done, n);
        done += n;
    }

    return (std::uint32_t) crc;
}

int ConsoleSimulator::bulkBlocksReceived() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return blocksReceived;
}

int ConsoleSimulator::bulkBlocksSent() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return blocksSent;
}

bool ConsoleSimulator::isUploading() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return upload.active;
}

bool ConsoleSimulator::isStreaming() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return stream.active;
}

std::uint8_t ConsoleSimulator::lastBankIndex() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return lastBank;
}

void ConsoleSimulator::setLastBankIndex (std::uint8_t index)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    lastBank = index;
    changed = true;
}

bool ConsoleSimulator::contentChanged() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return changed;
}

void ConsoleSimulator::setContentChanged (bool isChanged)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    changed = isChanged;
}

std::vector<std::uint8_t> ConsoleSimulator::settingsBlock() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return settings;
}

void ConsoleSimulator::setSettingsBlock (const std::vector<std::uint8_t>& block)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    settings = block;
}

ConsoleSimulator::Clock ConsoleSimulator::clock() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return clockState;
}

void ConsoleSimulator::setFirmwareVersion (const std::array<std::uint8_t, 6>& newVersion)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    version = newVersion;
    // Setting a version also turns version answers back on.
    versionAnswered = true;
}

void ConsoleSimulator::setVersionAnswered (bool answered)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    versionAnswered = answered;
}

void ConsoleSimulator::dropReplies (int count)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    // A negative count means no replies are dropped.
    repliesToDrop = std::max (0, count);
}

void ConsoleSimulator::dropNextFinalReply()
{
    const std::lock_guard<std::mutex> guard (stateLock);
    dropFinalReply = true;
}

void ConsoleSimulator::withholdNextBlockAcknowledgement()
{
    const std::lock_guard<std::mutex> guard (stateLock);
    withholdBlockAcknowledgement = true;
}

void ConsoleSimulator::setReplyDelay (int milliseconds)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    replyDelayMs = std::max (0, milliseconds);
}

void ConsoleSimulator::faultReply (int n, const Fault& fault)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    // Stored as the number of replies to let pass first, so an n of 1 faults the very next reply.
    repliesBeforeFault = std::max (1, n) - 1;
    replyFault = fault;
}

void ConsoleSimulator::faultReplyToFrame (int command, int occurrence, const Fault& fault)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    faultFrameCommand = command;
    // An occurrence below 1 is taken as 1.
    faultFramesLeft = std::max (1, occurrence);
    replyFault = fault;
}

void ConsoleSimulator::sendStrayBeforeNextReply (std::uint8_t reportId)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    strayReportId = reportId;
}

void ConsoleSimulator::setStrayBeforeEveryReply (bool on, std::uint8_t reportId)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    // -1 turns the every-reply stray off; reply tests for a value of 0 or more.
    everyReplyStrayId = on ? reportId : -1;
}

void ConsoleSimulator::setMuted (bool shouldBeMuted)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    muted = shouldBeMuted;
}

void ConsoleSimulator::refuseUploadBlock (int k)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    refuseBlock = k;
}

void ConsoleSimulator::dropUploadAcknowledgement (int k)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    dropAcknowledgement = k;
}

void ConsoleSimulator::unplugAtUploadBlock (int k)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    unplugAtBlock = k;
}

void ConsoleSimulator::unplugAtFrame (bool write, int command, int argument)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    unplugAtCommand = { write ? (int) modeWrite : (int) modeRead, command, argument };
}

void ConsoleSimulator::dropStreamBlock (int k)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    dropStream = k;
}

void ConsoleSimulator::stallStreamAfter (int k)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    stallStream = k;
}

void ConsoleSimulator::setRoundedPadSize (bool rounded)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    roundedPadSize = rounded;
}

std::vector<ConsoleSimulator::CommandLogEntry> ConsoleSimulator::commandLog() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return commands;
}

void ConsoleSimulator::clearCommandLog()
{
    const std::lock_guard<std::mutex> guard (stateLock);
    // Clearing the log also resets both block counters.
    commands.clear();
    blocksReceived = 0;
    blocksSent = 0;
}

//==============================================================================
void ConsoleSimulator::onOutputReport (const std::uint8_t* data, std::size_t length)
{
    // Reports too short for a frame are ignored before the lock is taken; bulk blocks are checked
    // again against their own size.
    if (length < 1 + (std::size_t) frameSize)
        return;

    const std::lock_guard<std::mutex> guard (stateLock);
    const auto* payload = data + 1;

    // A muted console ignores every report, until the unmute command.
    if (muted)
        return;

    switch (data[0])
    {
        case commandReport:
        {
            // A frame always starts a new command, even while a data block is awaited: a host that
            // lost an acknowledgement starts over with the frame.
            if (getU32 (payload) == frameMagic)
                handleFrame (payload);
            else if (awaitingData)
                handleDataBlock (payload);

            break;
        }

        case infoQueryReport:
            handleInfoQuery (payload);
            break;

        case bulkOutReport:
            // A bulk report shorter than bulkSize after its id is dropped without an answer.
            if (length >= 1 + (std::size_t) bulkSize)
                handleBulkBlock (payload);
            break;

        default:
            break;
    }
}

// The stream continues from idle calls and pauses while the console is muted.
void ConsoleSimulator::onIdle()
{
    const std::lock_guard<std::mutex> guard (stateLock);

    if (! muted)
        continueStream();
}

void ConsoleSimulator::handleFrame (const std::uint8_t* frame)
{
    // A matching frame unplugs the device before it is logged or answered, and any upload under
    // way is dropped; the trigger fires once.
    if (frame[5] == targetConsole && frame[4] == unplugAtCommand.mode && frame[8] == unplugAtCommand.command
        && (unplugAtCommand.argument < 0 || frame[9] == unplugAtCommand.argument))
    {
        unplugAtCommand = {};
        abortUpload();
        unplug();
        return;
    }

    logCommand (frame, false);
    // A write frame whose data block has not come yet is forgotten here.
    awaitingData = false;

    // Every frame is answered by the next reply: the frame's own, or a write's acknowledgement.
    if (frame[8] == faultFrameCommand && --faultFramesLeft == 0)
    {
        // The fault is armed for the very next reply. With an occurrence of 2, the first matching
        // frame passes and the reply to the second one is faulted.
        faultFrameCommand = -1;
        repliesBeforeFault = 0;
    }

    // A frame that comes in place of the expected settings block ends that transfer.
    if (settingsTransfer.isExpectingBlock())
        settingsTransfer.abandonForFrame (frame[8]);

    // The upload's blocks must follow one another without any command between them.
    if (upload.active)
        abortUpload();

    // The stream stops as soon as the host starts to cancel it, not only once the cancel's data
    // block has come through the blocks still on their way.
    if (frame[8] == Command::cancelTransfer)
        stream = {};
    // answer is zeroed, so any byte a read does not set goes out as 0.
    std::uint8_t answer[frameSize] = {};

    if (frame[5] == targetVersion)
    {
        // With versionAnswered off, a version query gets no reply at all.
        if (! versionAnswered)
            return;

        std::memcpy (answer, version.data(), version.size());
        // The version reply carries the six version bytes and does not count as a final reply.
        reply (replyReport, answer, frameSize, false);
        return;
    }

    if (frame[4] == modeWrite)
    {
        // A write frame is echoed back at once but applied only when its data block arrives, so
        // the frame is kept for applyWrite.
        std::memcpy (pendingFrame.data(), frame, frameSize);
        awaitingData = true;
        reply (replyReport, frame, frameSize, false);
        return;
    }

    answerRead (frame, answer);
    reply (replyReport, answer, frameSize, false);

    // The read's reply is queued before the stream's first blocks, and sendLate keeps that order,
    // so the host gets its answer first.
    if (frame[8] == Command::beginPadAudioRead)
        startStream();

    if (frame[8] == Command::settingsTransfer)
    {
        ++blocksSent;
        // The settings go out as one bulk-in report right after the reply, and each such report
        // counts as a block sent.
        sendLate (ConsoleSettingsTransfer::downloadReport (settings, reportLength));
    }
}

void ConsoleSimulator::handleDataBlock (const std::uint8_t* block)
{
    // applyWrite runs before the echo, so the state has already changed even if this final reply
    // is dropped.
    logCommand (block, true);
    awaitingData = false;
    applyWrite (pendingFrame.data(), block);
    reply (replyReport, block, frameSize, true);
}

void ConsoleSimulator::answerRead (const std::uint8_t* frame, std::uint8_t* answer)
{
    const auto argument = frame[9];
    // The pad reference is taken for every command, pad or not; masking keeps it within the 64
    // pads.
    const auto& p = pads[(size_t) (argument & 0x3F)];

    switch (frame[8])
    {
        case Command::padColour:
            answer[0] = p.red;
            answer[1] = p.green;
            answer[2] = p.blue;
            break;

        case Command::padPlayStyle:      answer[0] = p.style; break;
        case Command::padName:           putName (answer, p.name); break;
        case Command::freeMemory:
        {
            const auto held = heldBytes();
            putU32 (answer, (std::uint32_t) std::min<std::uint64_t> (capacityBytes > held ? capacityBytes - held : 0,
                                                                      0xFFFFFFFFu));
            break;
        }

        case Command::padSize:
            // With rounded sizes on, a pad of bulkSize + 1 bytes reports 2 * bulkSize, a whole
            // number of blocks.
            putU32 (answer, roundedPadSize ? (std::uint32_t) ((((std::uint64_t) p.soundSize + bulkSize - 1) / bulkSize) * bulkSize)
                                           : p.soundSize);
            break;

        case Command::padAudioLength:
            // Remembers the pad that the next command 15 streams.
            selectedPad = argument & 0x3F;
            putU32 (answer, p.soundSize);
            break;
        case Command::lastBankIndex:     answer[0] = lastBank; break;
        case Command::padCrc:            putU32 (answer, p.checksum); break;
        case Command::bankName:          putName (answer, bankNames[(size_t) (argument & 7)]); break;
        case Command::settingsSize:      putU32 (answer, (std::uint32_t) settings.size()); break;

        case Command::contentChanged:
            answer[0] = changed ? 1 : 0;
            // Reading the flag clears it, so a second read gives 0 until something changes again.
            changed = false;
            break;

        case Command::padFormat:
            answer[0] = p.channels;
            answer[1] = p.normalise ? 1 : 0;
            break;

        // Commands 4, 5, 15 and 21 answer with zeros; 15 then starts the pad audio stream and 21 sends
        // the settings block.
        default:
            break;
    }
}

void ConsoleSimulator::applyWrite (const std::uint8_t* frame, const std::uint8_t* block)
{
    const auto argument = frame[9];
    auto& p = pads[(size_t) (argument & 0x3F)];

    switch (frame[8])
    {
        case Command::padColour:
            p.red = block[0];
            p.green = block[1];
            p.blue = block[2];
            break;

        case Command::padPlayStyle:
            p.style = block[0];
            break;

        case Command::padName:
            p.name = nameFromBlock (block, frameSize);
            break;

        case Command::padUpload:
            // The data block holds the frame count in bytes 0 to 3, followed by a name of up to 12
            // bytes.
            beginUpload (p, argument & 0x3F, frame[10], getU32 (block), nameFromBlock (block + 4, 12));
            break;

        case Command::bankName:
            bankNames[(size_t) (argument & 7)] = nameFromBlock (block, frameSize);
            break;

        case Command::clearBank:
            for (int i = 0; i < 8; ++i)
                pads[(size_t) (((argument & 7) << 3) + i)] = Pad();
            break;

        case Command::dateTime:
            clockState.set = true;
            clockState.hour = block[0];
            clockState.minute = block[1];
            clockState.second = block[2];
            clockState.day = block[3];
            clockState.month = block[4];
            // The year takes two bytes, little-endian.
            clockState.year = block[5] | (block[6] << 8);
            break;

        case Command::settingsTransfer:
            // The settings themselves come next as a bulk block, not in this data block.
            settingsTransfer.expectBlock();
            break;

        // Commands 18 and 23 change nothing here (23 ended the stream at its frame).
        default:
            break;
    }
}

//==============================================================================
void ConsoleSimulator::beginUpload (Pad& p, int index, std::uint8_t channelCount, std::uint32_t frames,
                                    const std::string& name)
{
    // The old sound goes at once, whatever becomes of the new one.
    p.soundSize = 0;
    p.checksum = 0;
    p.channels = 0;
    p.normalise = false;
    p.audio = nullptr;

    upload = {};
    upload.pad = index;
    upload.channels = channelCount;
    upload.frames = frames;
    upload.name = name;
    // Two bytes per sample per channel: 1000 stereo frames give 4000 bytes, and the block count
    // rounds up to whole blocks of bulkSize.
    upload.bytes = 2ull * channelCount * frames;
    upload.blocks = (upload.bytes + bulkSize - 1) / bulkSize;

    if (upload.bytes == 0)
    {
        // Nothing to receive: the (empty) sound and the name take effect now; all zero clears the pad.
        p.channels = channelCount;
        p.name = name;
        upload = {};
        return;
    }

    upload.active = true;
    // A refused upload stays active so that its first block can be answered with a refusal. Free
    // space is capacity minus held bytes, floored at zero; the pad's old sound has already been
    // cleared, so it does not count.
    upload.refused = channelCount > 2 || upload.bytes > capacityBytes - std::min (capacityBytes, heldBytes());

    if (! upload.refused)
        upload.pcm.reserve ((std::size_t) upload.bytes);
}

void ConsoleSimulator::abortUpload()
{
    upload = {};
}

void ConsoleSimulator::acknowledgeBlock (bool accepted)
{
    // A withheld acknowledgement is skipped once, and the flag is reset.
    if (std::exchange (withholdBlockAcknowledgement, false))
        return;

    std::uint8_t answer[frameSize] = {};
    // 0 means accepted and 1 refused.
    answer[0] = accepted ? 0 : 1;
    reply (replyReport, answer, frameSize, false);
}

void ConsoleSimulator::handleBulkBlock (const std::uint8_t* block)
{
    ++blocksReceived;

    // A pending settings transfer takes the next bulk block ahead of any upload, and that block is
    // always accepted.
    if (settingsTransfer.isExpectingBlock())
    {
        settingsTransfer.receiveBlock (block, bulkSize, settings);
        acknowledgeBlock (true);
        return;
    }

    // Blocks that arrive with no upload under way are refused.
    if (! upload.active)
    {
        acknowledgeBlock (false);
        return;
    }

    // k numbers this upload's blocks from 0, the index the fault switches compare against.
    const auto k = (int) upload.received++;

    if (k == unplugAtBlock)
    {
        // The pad is left empty, because beginUpload has already cleared its old sound.
        unplugAtBlock = -1;
        abortUpload();
        unplug();
        return;
    }

    if (upload.refused || k == refuseBlock)
    {
        if (k == refuseBlock)
            refuseBlock = -1;

        abortUpload();
        // A refusal ends the upload, so any block that follows is refused as having no upload.
        acknowledgeBlock (false);
        return;
    }

    // Only the sound's remaining bytes are taken from the last block; e.g. with 4000 bytes and
    // blocks of 2048, the second block gives 1952.
    const auto left = upload.bytes - upload.pcm.size();
    const auto used = (std::size_t) std::min<std::uint64_t> (left, bulkSize);
    const bool last = upload.received == upload.blocks;

    // A last block with anything but zeros after the sound is a broken upload.
    if (last && std::any_of (block + used, block + bulkSize, [] (std::uint8_t b) { return b != 0; }))
    {
        abortUpload();
        acknowledgeBlock (false);
        return;
    }

    // Answered first, stored after: the host makes its next block meanwhile, as it would while a
    // console writes to its memory.
    if (k == dropAcknowledgement)
        dropAcknowledgement = -1;
    else
        acknowledgeBlock (true);

    upload.pcm.insert (upload.pcm.end(), block, block + used);
    // The CRC grows block by block from 0, so it matches crc32 taken over the whole sound.
    upload.checksum = (std::uint32_t) ::crc32 (upload.checksum, block, (uInt) used);

    // The pad changes only once the upload is complete, and the name takes effect together with
    // the sound.
    if (last)
    {
        auto& p = pads[(size_t) upload.pad];
        p.channels = upload.channels;
        p.name = upload.name;
        p.soundSize = (std::uint32_t) upload.pcm.size();
        p.checksum = upload.checksum;
        p.audio = std::make_shared<const Audio> (std::move (upload.pcm));
        changed = true;
        upload = {};
    }
}

void ConsoleSimulator::startStream()
{
    // Starting replaces any earlier stream. The pad's audio pointer is shared, so a later change
    // to the pad does not alter the blocks being sent.
    stream = {};

    // With no command 9 before it, no pad is selected and nothing streams.
    if (selectedPad < 0)
        return;

    const auto& p = pads[(size_t) selectedPad];
    stream.audio = p.audio;
    stream.length = p.soundSize;
    stream.blocks = (std::uint32_t) (((std::uint64_t) p.soundSize + bulkSize - 1) / bulkSize);
    // An empty pad gives no blocks and leaves the stream inactive.
    stream.active = stream.blocks > 0;
    continueStream();
}

void ConsoleSimulator::continueStream()
{
    // In bursts, so that a command (23 above all) coming meanwhile is still heard.
    int burst = 0;

    // A pass ends at the burst limit, at the end of the sound, or once streamWindowBytes are
    // waiting unread on the host side.
    for (; stream.active && burst < streamBurstBlocks && unreadInputBytes() < streamWindowBytes; ++burst)
    {
        if ((int) stream.next == stallStream)
        {
            // The console hangs: nothing more comes until a new stream starts.
            stallStream = -1;
            stream = {};
            return;
        }

        const auto k = stream.next++;
        std::vector<std::uint8_t> report ((size_t) reportLength, 0);
        report[0] = bulkInReport;

        const auto offset = (std::size_t) k * bulkSize;
        // The last block carries only the sound's remaining bytes and the rest stays zero; a pad
        // without audio sends zeros.
        const auto n = std::min<std::size_t> (bulkSize, stream.length - offset);

        if (stream.audio != nullptr)
            std::memcpy (report.data() + 1, stream.audio->data() + offset, n);

        if (stream.next == stream.blocks)
            stream.active = false;

        // A dropped block still moves the stream forward, which leaves a gap for the host to
        // notice.
        if ((int) k == dropStream)
        {
            dropStream = -1;
            continue;
        }

        ++blocksSent;
        sendLate (std::move (report));
    }

    // A full burst asks to run again soon; a burst cut short by the window waits until the host
    // reads.
    if (stream.active && burst == streamBurstBlocks)
        idleAgainSoon();
    else if (stream.active)
        idleWhenHostReads();
}

void ConsoleSimulator::handleInfoQuery (const std::uint8_t* query)
{
    // Only a query whose first byte is 'I' is answered.
    if (query[0] != 'I')
        return;

    std::uint8_t answer[9] = { 'I', 'A' };
    // Byte 2 packs version bytes 4 and 5 into two nibbles (2 and 3 give 0x23), and byte 3 is
    // version byte 3.
    answer[2] = (std::uint8_t) ((version[4] << 4) | (version[5] & 0x0F));
    answer[3] = version[3];
    putU32 (answer + 4, infoWord);
    reply (infoReplyReport, answer, sizeof (answer), false);
}

void ConsoleSimulator::reply (std::uint8_t reportId, const std::uint8_t* payload, std::size_t length,
                              bool isFinalReply)
{
    // Dropping comes first, the final-reply drop ahead of the counted ones. A dropped reply sends
    // no stray report and does not move the fault countdown.
    if (isFinalReply && dropFinalReply)
    {
        dropFinalReply = false;
        return;
    }

    if (repliesToDrop > 0)
    {
        --repliesToDrop;
        return;
    }

    if (strayReportId >= 0 || everyReplyStrayId >= 0)
    {
        // The stray report is zeros after its id and goes out just before the real reply, equally
        // delayed. A one-shot id wins over the every-reply one and is cleared once used.
        std::vector<std::uint8_t> stray (reportLength, 0);
        stray[0] = (std::uint8_t) (strayReportId >= 0 ? strayReportId : everyReplyStrayId);
        strayReportId = -1;
        sendLate (std::move (stray));
    }

    std::vector<std::uint8_t> report (reportLength, 0);
    report[0] = reportId;
    std::memcpy (report.data() + 1, payload, length);

    // The faulted reply is as late as every other: its fault comes on top of the reply delay.
    if (repliesBeforeFault == 0 && replyFault.kind == Fault::Kind::duplicate && replyFault.delayMs > 0)
    {
        repliesBeforeFault = -1;
        sendLate (report);
        sendLateInputReport (std::move (report), replyDelayMs + replyFault.delayMs);
    }
    else if (repliesBeforeFault == 0)
    {
        repliesBeforeFault = -1;
        sendLateInputReport (std::move (report), replyDelayMs, replyFault);
    }
    else
    {
        sendLate (std::move (report));
    }

    // The countdown drops by one with each reply sent until it reaches 0, the reply that is
    // faulted; -1 means no fault is pending.
    if (repliesBeforeFault > 0)
        --repliesBeforeFault;
}

void ConsoleSimulator::sendLate (std::vector<std::uint8_t> report)
{
    // Every report of the console is equally late, so they still arrive in the order sent.
    sendLateInputReport (std::move (report), replyDelayMs);
}

std::size_t ConsoleSimulator::ownLength (const std::uint8_t* report, std::size_t length) const
{
    // Frames, data blocks and replies are 64 bytes, the information query and its reply 9; only
    // the bulk blocks fill the 2048 bytes after the id.
    switch (report[0])
    {
        case commandReport:
        case replyReport:       return 1 + (std::size_t) frameSize;
        case infoQueryReport:
        case infoReplyReport:   return 1 + 9;
        default:                return length;
    }
}

void ConsoleSimulator::logCommand (const std::uint8_t* payload, bool isDataBlock)
{
    // Each frame or data block is logged with its time and its frameSize bytes; the log grows
    // until clearCommandLog.
    CommandLogEntry entry;
    entry.timeMs = millisecondsSinceStart();
    entry.isDataBlock = isDataBlock;
    std::memcpy (entry.bytes.data(), payload, frameSize);
    commands.push_back (entry);
}

//==============================================================================
juce::var ConsoleSimulator::consoleStateAsJson() const
{
    // The caller must hold stateLock. Pad audio is left out; saveState writes it beside the JSON.
    auto* object = new juce::DynamicObject();
    object->setProperty ("productId", (int) currentProductId);

    juce::Array<juce::var> versionBytes;
    for (auto byte : version)
        versionBytes.add ((int) byte);
    object->setProperty ("version", versionBytes);
    object->setProperty ("versionAnswered", versionAnswered);
    object->setProperty ("muted", muted);

    juce::Array<juce::var> padList;
    for (const auto& p : pads)
    {
        auto* padObject = new juce::DynamicObject();
        padObject->setProperty ("colour", juce::Array<juce::var> { (int) p.red, (int) p.green, (int) p.blue });
        padObject->setProperty ("style", (int) p.style);
        padObject->setProperty ("name", juce::String::fromUTF8 (p.name.data(), (int) p.name.size()));
        padObject->setProperty ("soundSize", (juce::int64) p.soundSize);
        padObject->setProperty ("checksum", (juce::int64) p.checksum);
        padObject->setProperty ("channels", (int) p.channels);
        padObject->setProperty ("normalise", p.normalise);
        padList.add (juce::var (padObject));
    }
    object->setProperty ("pads", padList);

    juce::Array<juce::var> banks;
    for (const auto& name : bankNames)
        banks.add (juce::String::fromUTF8 (name.data(), (int) name.size()));
    object->setProperty ("banks", banks);

    const auto held = heldBytes();
    object->setProperty ("capacity", (juce::int64) capacityBytes);
    // Free memory is saved without the 32-bit clamp; when loading, capacity is preferred over it.
    object->setProperty ("freeMemory", (juce::int64) (capacityBytes > held ? capacityBytes - held : 0));
    object->setProperty ("lastBankIndex", (int) lastBank);
    object->setProperty ("contentChanged", changed);
    object->setProperty ("settings", juce::String::toHexString (settings.data(), (int) settings.size(), 0));
    // The CRC is written as eight hex digits with leading zeros.
    object->setProperty ("settingsCrc32", juce::String::toHexString ((juce::int64) crc32 (settings.data(), settings.size())).paddedLeft ('0', 8));

    if (clockState.set)
        object->setProperty ("clock", juce::String::formatted ("%04d-%02d-%02d %02d:%02d:%02d", clockState.year,
                                                               clockState.month, clockState.day, clockState.hour,
                                                               clockState.minute, clockState.second));
    return juce::var (object);
}

void ConsoleSimulator::loadConsoleState (const juce::var& json)
{
    // Missing keys read as zero or empty through juce::var, so a partial file resets those fields.
    // The version changes only when exactly six bytes are given, and pads and banks beyond the
    // file's lists keep their values.
    if (const auto* versionBytes = json["version"].getArray(); versionBytes != nullptr && versionBytes->size() == 6)
        for (int i = 0; i < 6; ++i)
            version[(size_t) i] = (std::uint8_t) (int) (*versionBytes)[i];

    if (const auto* padList = json["pads"].getArray(); padList != nullptr)
    {
        for (int i = 0; i < std::min (padCount, padList->size()); ++i)
        {
            const auto& padJson = (*padList)[i];
            auto& p = pads[(size_t) i];

            if (const auto* colour = padJson["colour"].getArray(); colour != nullptr && colour->size() == 3)
            {
                p.red = (std::uint8_t) (int) (*colour)[0];
                p.green = (std::uint8_t) (int) (*colour)[1];
                p.blue = (std::uint8_t) (int) (*colour)[2];
            }

            p.style = (std::uint8_t) (int) padJson["style"];
            p.name = padJson["name"].toString().toStdString().substr (0, maxNameBytes);
            p.soundSize = (std::uint32_t) (juce::int64) padJson["soundSize"];
            p.checksum = (std::uint32_t) (juce::int64) padJson["checksum"];
            p.channels = (std::uint8_t) (int) padJson["channels"];
            p.normalise = (bool) padJson["normalise"];
        }
    }

    if (const auto* banks = json["banks"].getArray(); banks != nullptr)
        for (int i = 0; i < std::min (bankCount, banks->size()); ++i)
            bankNames[(size_t) i] = (*banks)[i].toString().toStdString().substr (0, maxNameBytes);

    // A file without capacity gets it from freeMemory plus the sizes of the pads just loaded.
    if (json.hasProperty ("capacity"))
        capacityBytes = (std::uint64_t) (juce::int64) json["capacity"];
    else
        capacityBytes = heldBytes() + (std::uint64_t) (juce::int64) json["freeMemory"];
    lastBank = (std::uint8_t) (int) json["lastBankIndex"];

    juce::MemoryBlock block;
    block.loadFromHexString (json["settings"].toString());
    // An empty or unreadable settings string keeps the current settings.
    if (block.getSize() > 0)
        settings.assign ((const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize());
}

juce::var ConsoleSimulator::stateAsJson() const
{
    auto json = VirtualHidDevice::stateAsJson();
    const std::lock_guard<std::mutex> guard (stateLock);
    // The console's own state goes under the key "console" of the device's state.
    json.getDynamicObject()->setProperty ("console", consoleStateAsJson());
    return json;
}

void ConsoleSimulator::describeReport (const LogEntry& entry, juce::DynamicObject& summary) const
{
    if (! entry.fromHost || entry.bytes.size() < 1 + (size_t) frameSize || entry.bytes[0] != commandReport)
        return;

    // The same test the console makes: a report 5 that starts with the magic is a frame.
    const auto* payload = entry.bytes.data() + 1;
    const bool isFrame = getU32 (payload) == frameMagic;
    summary.setProperty ("kind", isFrame ? "frame" : "data");

    if (isFrame)
    {
        summary.setProperty ("mode", (int) payload[4]);
        summary.setProperty ("target", (int) payload[5]);
        summary.setProperty ("command", (int) payload[8]);
        summary.setProperty ("arguments", juce::Array<juce::var> { (int) payload[9], (int) payload[10], (int) payload[11] });
    }
}

void ConsoleSimulator::saveState (const juce::File& folder) const
{
    juce::var json;
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        json = consoleStateAsJson();
    }
    folder.getChildFile ("console.json").replaceWithText (juce::JSON::toString (json));

    // Pad sounds beside it, one raw PCM file per pad that has one.
    const std::lock_guard<std::mutex> guard (stateLock);

    for (int i = 0; i < padCount; ++i)
    {
        const auto file = folder.getChildFile ("pad-" + juce::String (i).paddedLeft ('0', 2) + ".pcm");

        // A pad without audio has its old file deleted, so no stale sound is loaded back.
        if (const auto& audio = pads[(size_t) i].audio; audio != nullptr)
            file.replaceWithData (audio->data(), audio->size());
        else
            file.deleteFile();
    }
}

void ConsoleSimulator::loadState (const juce::File& folder)
{
    const auto file = folder.getChildFile ("console.json");

    if (! file.existsAsFile())
        return;

    const auto json = juce::JSON::parse (file);

    if (! json.isObject())
        return;

    // The product id is applied last and outside the lock, because setProductId takes stateLock
    // itself and replugs the device; ids other than the two known ones are ignored.
    const auto savedProductId = (int) json["productId"];
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        loadConsoleState (json);

        for (int i = 0; i < padCount; ++i)
        {
            auto& p = pads[(size_t) i];
            juce::MemoryBlock data;

            // A sound file that no longer matches its pad's size is ignored.
            if (folder.getChildFile ("pad-" + juce::String (i).paddedLeft ('0', 2) + ".pcm").loadFileAsData (data)
                && data.getSize() == p.soundSize)
                p.audio = std::make_shared<const Audio> ((const std::uint8_t*) data.getData(),
                                                         (const std::uint8_t*) data.getData() + data.getSize());
            else
                p.audio = nullptr;
        }
    }

    if (savedProductId == normalProductId || savedProductId == alternateProductId)
        setProductId ((std::uint16_t) savedProductId);
}

//==============================================================================
std::optional<juce::String> ConsoleSimulator::handleCommand (const juce::String& line)
{
    // Words are split on spaces and empty ones removed, so repeated spaces do no harm.
    auto words = juce::StringArray::fromTokens (line, " ", "");
    words.removeEmptyStrings();

    if (words.size() == 2 && words[0] == "identity")
    {
        // The value is read as hexadecimal, so "0019" is 0x19.
        const auto id = words[1].getHexValue32();

        if (id != normalProductId && id != alternateProductId)
            return juce::String ("identity is 0x0011 or 0x0019");

        setProductId ((std::uint16_t) id);
        return juce::String ("ok");
    }

    if (words.size() >= 3 && words[0] == "set")
        return handleSetCommand (words, line);

    if (words.size() == 1 && words[0] == "unmute")
    {
        setMuted (false);
        return juce::String ("ok");
    }

    // Any other command goes to the base device.
    return VirtualHidDevice::handleCommand (line);
}

std::optional<juce::String> ConsoleSimulator::handleSetCommand (const juce::StringArray& words, const juce::String& line)
{
    const auto bad = juce::String ("bad value: ") + line;
    const auto number = [] (const juce::String& word) { return (juce::int64) word.getLargeIntValue(); };
    // Only plain decimal digits count as a number; a sign does not.
    const auto isNumber = [] (const juce::String& word) { return word.isNotEmpty() && word.containsOnly ("0123456789"); };
    // Names are the rest of the line after the given number of words, spaces included.
    const auto restAfter = [&line] (int wordCount) {
        // Example: "set pad 3 name Big  Intro" with wordCount 4 gives "Big  Intro", inner spaces
        // kept.
        auto rest = line.trimStart();
        for (int i = 0; i < wordCount; ++i)
            rest = rest.fromFirstOccurrenceOf (" ", false, false).trimStart();
        return rest;
    };

    // The pad index must be decimal 0 to 63; the next word picks the field that changes.
    if (words[1] == "pad" && words.size() >= 4 && isNumber (words[2]) && inRange ((int) number (words[2]), 0, 63))
    {
        const int index = (int) number (words[2]);
        auto p = pad (index);
        const auto& field = words[3];

        if (field == "name")
            p.name = restAfter (4).toStdString();
        else if (field == "colour" && words.size() == 7 && isNumber (words[4]) && isNumber (words[5]) && isNumber (words[6]))
        {
            p.red = (std::uint8_t) number (words[4]);
            p.green = (std::uint8_t) number (words[5]);
            p.blue = (std::uint8_t) number (words[6]);
        }
        else if (words.size() == 5 && isNumber (words[4]))
        {
            const auto value = number (words[4]);

            // style accepts 0 to 3 and channels 0 to 2; size and crc take any number, cut to 32
            // bits.
            if (field == "style" && inRange ((int) value, 0, 3))
                p.style = (std::uint8_t) value;
            else if (field == "size")
                p.soundSize = (std::uint32_t) value;
            else if (field == "crc")
                p.checksum = (std::uint32_t) value;
            else if (field == "channels" && inRange ((int) value, 0, 2))
                p.channels = (std::uint8_t) value;
            else if (field == "normalise")
                p.normalise = value != 0;
            else
                return bad;
        }
        else
            return bad;

        // setPad drops the pad's audio when its new size no longer matches, so "set pad N size S"
        // describes S zero bytes.
        setPad (index, p);
        return juce::String ("ok");
    }

    if (words[1] == "bank" && words.size() >= 4 && words[3] == "name" && isNumber (words[2])
        && inRange ((int) number (words[2]), 0, 7))
    {
        setBankName ((int) number (words[2]), restAfter (4).toStdString());
        return juce::String ("ok");
    }

    if (words[1] == "version")
    {
        // "set version none" stops the console from answering version queries.
        if (words[2] == "none")
        {
            setVersionAnswered (false);
            return juce::String ("ok");
        }

        // A three-part version fills bytes 0 to 2 and leaves the rest zero; a six-part one fills
        // all six bytes.
        auto parts = juce::StringArray::fromTokens (words[2], ".", "");

        if ((parts.size() != 3 && parts.size() != 6) || ! std::all_of (parts.begin(), parts.end(), isNumber))
            return bad;

        std::array<std::uint8_t, 6> bytes {};
        for (int i = 0; i < parts.size(); ++i)
            bytes[(size_t) i] = (std::uint8_t) number (parts[i]);

        setFirmwareVersion (bytes);
        return juce::String ("ok");
    }

    if (words[1] == "settings" && words.size() == 3)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (words[2]);

        // A value with no hex digits gives an empty block and is refused.
        if (block.getSize() == 0)
            return bad;

        setSettingsBlock (std::vector<std::uint8_t> ((const std::uint8_t*) block.getData(),
                                                     (const std::uint8_t*) block.getData() + block.getSize()));
        return juce::String ("ok");
    }

    if (words.size() == 3 && isNumber (words[2]))
    {
        const auto value = number (words[2]);

        // "free" sets capacity to the held bytes plus the value.
        if (words[1] == "free")
            setFreeMemory ((std::uint32_t) value);
        else if (words[1] == "lastbank" && inRange ((int) value, 0, 7))
            setLastBankIndex ((std::uint8_t) value);
        else if (words[1] == "changed")
            setContentChanged (value != 0);
        else
            return bad;

        return juce::String ("ok");
    }

    return bad;
}

bool ConsoleSimulator::applyFaultSpec (const juce::String& spec)
{
    // A spec is kind:argument. Kinds known here are handled, and anything else goes to the base
    // device, whose result is returned.
    const auto kind = spec.upToFirstOccurrenceOf (":", false, false).trim();
    const auto argument = spec.fromFirstOccurrenceOf (":", false, false).trim();
    const bool numeric = argument.isNotEmpty() && argument.containsOnly ("0123456789");

    // Counts and block indexes need digits only. at-reply takes N:fault and faults the Nth reply
    // from now. A known kind with a wrong argument falls through to the base device.
    if (kind == "drop-replies" && numeric)
        dropReplies (argument.getIntValue());
    else if (kind == "drop-final" && argument.isEmpty())
        dropNextFinalReply();
    else if (const auto n = argument.upToFirstOccurrenceOf (":", false, false);
             kind == "at-reply" && isSmallNumber (n) && n.getIntValue() >= 1
             && Fault::parse (argument.fromFirstOccurrenceOf (":", false, false)))
        faultReply (n.getIntValue(), *Fault::parse (argument.fromFirstOccurrenceOf (":", false, false)));
    else if (kind == "reply-delay" && numeric)
        setReplyDelay (argument.getIntValue());
    else if (kind == "no-version" && argument.isEmpty())
        setVersionAnswered (false);
    else if (kind == "mute" && argument.isEmpty())
        setMuted (true);
    else if (kind == "refuse-block" && numeric)
        refuseUploadBlock (argument.getIntValue());
    else if (kind == "drop-ack" && numeric)
        dropUploadAcknowledgement (argument.getIntValue());
    else if (kind == "withhold-ack" && argument.isEmpty())
        withholdNextBlockAcknowledgement();
    else if (kind == "unplug-at-block" && numeric)
        unplugAtUploadBlock (argument.getIntValue());
    else if (kind == "drop-stream" && numeric)
        dropStreamBlock (argument.getIntValue());
    else if (kind == "stall-stream" && numeric)
        stallStreamAfter (argument.getIntValue());
    else if (kind == "rounded-size" && argument.isEmpty())
        setRoundedPadSize (true);
    else
        return VirtualHidDevice::applyFaultSpec (spec);

    return true;
}
} // namespace sim
