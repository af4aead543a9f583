/*
 * Simulates a radio module as a virtual HID device. Host output reports are gathered into framed
 * mails, logged, and passed to handleMail, which answers hardware-test requests itself and hands
 * program 1 mails to the update code. Replies go out through sendMail, split across input reports.
 * The constructor builds each device's flash from radioImageRecipes, either as the shipped image
 * or altered to look older. stateLock guards the frame, the mail log and the sequence counter;
 * moduleLock guards the devices, the running version and the fault settings.
 */
#include "sim/RadioModuleDevice.h"

#include "platform/Hid.h"
#include "platform/VendorId.h"

#include <zlib.h>

#include <algorithm>

namespace sim
{
namespace
{
constexpr std::uint8_t dle = 0x10;
constexpr std::uint8_t inputReportId = 0x01, outputReportId = 0x02;
constexpr std::uint16_t hwTestRequest = 0xF066, hwTestConfirm = 0xF067;
constexpr std::uint16_t versionItem = 22;
constexpr std::size_t maxLoggedMails = 10000;
// The host's largest mail is a block answer: 16 bytes of fields and up to 4096 data bytes.
constexpr unsigned maxHostFrameSize = 4096 + 64;
// The link date of the older firmware a module holds before its update.
constexpr std::array<std::uint8_t, 5> olderLinkDate { 0x23, 0x06, 0x01, 0x09, 0x00 };

// Both report lengths equal reportLength, and the serial number carries the unit number, so unit 3
// gives SIM-RADIO-3. A marker, when given, becomes indexed string 82.
DeviceDescriptor radioDescriptor (const RadioModuleDevice::Options& options)
{
    DeviceDescriptor d;
    d.vendorId = platform::vantVendorId;
    d.productId = RadioModuleDevice::productId;
    d.versionNumber = options.version;
    d.usagePage = options.usagePage;
    d.usage = 1;
    d.inputReportLength = RadioModuleDevice::reportLength;
    d.outputReportLength = RadioModuleDevice::reportLength;
    d.inputReportId = inputReportId;
    d.outputReportId = outputReportId;
    d.manufacturer = "Vant";
    d.product = "Skylet radio module";
    d.serialNumber = "SIM-RADIO-" + std::to_string (options.unit);
    if (options.marker)
        d.indexedStrings[82] = *options.marker;
    return d;
}

// Reads two bytes as a little-endian value; the caller must make sure at + 1 is in range.
std::uint16_t le16 (const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t> (bytes[at] | bytes[at + 1] << 8);
}
}

RadioModuleDevice::RadioModuleDevice (Options optionsToUse)
    : VirtualHidDevice (platform::hid::matchText (platform::vantVendorId, productId) + "&radio_" + std::to_string (optionsToUse.unit),
                        radioDescriptor (optionsToUse)),
      options (optionsToUse), runningVersion (optionsToUse.version)
{
    // Each device's flash is its whole range, erased (0xFF) outside the image's ranges. With the
    // shipped version it holds the shipped image; otherwise an older one: its version at offset
    // 32 and every fifth 4096-byte block of the image's data changed.
    for (const auto& recipe : radioImageRecipes)
    {
        Device device;
        device.recipe = &recipe;
        device.flash.assign (recipe.rangeSize, 0xFF);
        auto data = radioImageData (recipe);
        // A version other than the shipped one flips bytes 0, 20480, 40960 and so on of the image
        // data, so those blocks no longer match the shipped image.
        const bool shipped = options.version == radioImageVersion;
        if (! shipped)
            for (std::size_t at = 0; at < data.size(); at += 5 * 4096)
                data[at] ^= 0x5A;
        // This is written after the flip, so the version bytes hold options.version even if a
        // flipped byte falls on them. It is little-endian: 0x0123 gives 0x23, then 0x01.
        if (recipe.deviceNr == 0)
        {
            data[radioVersionOffset] = static_cast<std::uint8_t> (options.version);
            data[radioVersionOffset + 1] = static_cast<std::uint8_t> (options.version >> 8);
        }
        device.linkDate = shipped ? recipe.linkDate : olderLinkDate;

        // Ranges take the image data one after another. With sizes 0x100 and 0x200, the second
        // range gets data bytes 0x100 to 0x2FF, placed in flash at its address minus rangeStart.
        std::size_t taken = 0;
        for (int i = 0; i < recipe.rangeCount; ++i)
        {
            const auto& range = recipe.ranges[static_cast<std::size_t> (i)];
            std::copy_n (data.begin() + static_cast<long> (taken), range.size,
                         device.flash.begin() + static_cast<long> (range.address - recipe.rangeStart));
            taken += range.size;
        }
        moduleDevices.push_back (std::move (device));
    }
}

RadioModuleDevice::~RadioModuleDevice()
{
    unplug();
}

const char* RadioModuleDevice::usage()
{
    return "[--version HEX]";
}

// "--version 0x1A" and "--version 1a" both give 0x1A. At most four hex digits keep the value
// within 16 bits. An empty, longer or non-hex value, or any bare word, makes the options invalid.
std::optional<RadioModuleDevice::Options> RadioModuleDevice::parseOptions (const juce::StringArray& words)
{
    Options o;
    for (int i = 0; i < words.size(); ++i)
    {
        if (words[i] == "--version" && i + 1 < words.size())
        {
            auto text = words[++i];
            if (text.startsWithIgnoreCase ("0x"))
                text = text.substring (2);
            if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789abcdefABCDEF"))
                return std::nullopt;
            o.version = static_cast<std::uint16_t> (text.getHexValue32());
        }
        else if (words[i].startsWith ("--"))
            ++i; // the tool's own options and their values
        else
            return std::nullopt;
    }
    return o;
}

std::vector<RadioModuleDevice::Mail> RadioModuleDevice::mails() const
{
    std::lock_guard<std::mutex> guard (stateLock);
    return received;
}

void RadioModuleDevice::sendMail (std::uint8_t programId, const std::vector<std::uint8_t>& mail)
{
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard<std::mutex> guard (stateLock);
        // size counts the sequence byte, the zero byte, the program id and the mail, so the frame
        // is size + 3 bytes long. An 8-byte mail gives size 11 and a 14-byte frame.
        const auto size = mail.size() + 3;
        // Only the low four bits of the counter survive, placed in the upper half of the byte.
        bytes = { dle, static_cast<std::uint8_t> (size >> 8), static_cast<std::uint8_t> (size),
                  static_cast<std::uint8_t> (++sequence << 4), 0, programId };
    }
    bytes.insert (bytes.end(), mail.begin(), mail.end());

    // The first byte of each report is its id, so each report carries reportLength - 1 frame
    // bytes; the last report is padded with 0xEE.
    constexpr std::size_t room = reportLength - 1;
    for (std::size_t done = 0; done < bytes.size(); done += room)
    {
        std::vector<std::uint8_t> report (reportLength, 0xEE);
        report[0] = inputReportId;
        const auto n = std::min (room, bytes.size() - done);
        std::copy_n (bytes.begin() + static_cast<long> (done), n, report.begin() + 1);
        sendInputReport (std::move (report));
    }
}

void RadioModuleDevice::onConnectionOpened()
{
    // A new host starts with a new frame.
    std::lock_guard<std::mutex> guard (stateLock);
    frame.clear();
}

std::vector<RadioModuleDevice::Device> RadioModuleDevice::devices() const
{
    std::lock_guard<std::mutex> guard (moduleLock);
    return moduleDevices;
}

std::uint16_t RadioModuleDevice::version() const
{
    std::lock_guard<std::mutex> guard (moduleLock);
    return runningVersion;
}

std::uint16_t RadioModuleDevice::flashVersion() const
{
    // Reads the version where the constructor wrote it: image offset radioVersionOffset lands in
    // flash at the first range's address minus rangeStart. It takes no lock because passEnded
    // calls it while moduleLock is already held.
    const auto& flash = moduleDevices.front().flash;
    const auto at = moduleDevices.front().recipe->ranges[0].address - moduleDevices.front().recipe->rangeStart + radioVersionOffset;
    return static_cast<std::uint16_t> (flash[at] | flash[at + 1] << 8);
}

void RadioModuleDevice::onOutputReport (const std::uint8_t* data, std::size_t length)
{
    // Reports without the output id, or without any payload, are ignored and not counted as bad
    // frames.
    if (length < 2 || data[0] != outputReportId)
        return;

    std::optional<std::pair<std::uint8_t, std::vector<std::uint8_t>>> complete;
    {
        std::lock_guard<std::mutex> guard (stateLock);
        const auto* bytes = data + 1;
        auto left = length - 1;

        // Only a report that begins a frame is checked. It must start with dle and give a size
        // from 5 to maxHostFrameSize; otherwise it counts in badFrames and is dropped.
        // Continuation reports are appended as they come.
        if (frame.empty())
        {
            const unsigned size = left >= 3 ? static_cast<unsigned> (bytes[1] << 8 | bytes[2]) : 0u;
            if (bytes[0] != dle || size < 5 || size > maxHostFrameSize)
            {
                ++badFrames;
                return;
            }
        }

        // The frame's total length is its size field plus the three header bytes before it. Any
        // bytes of a report past that length, such as padding, are discarded.
        const std::size_t frameLength = frame.empty() ? (bytes[1] << 8 | bytes[2]) + 3u : (frame[1] << 8 | frame[2]) + 3u;
        const auto n = std::min (left, frameLength - frame.size());
        frame.insert (frame.end(), bytes, bytes + n);
        if (frame.size() == frameLength)
        {
            // Byte 5 is the program id and the mail starts at byte 6.
            complete.emplace (frame[5], std::vector<std::uint8_t> (frame.begin() + 6, frame.end()));
            frame.clear();

            // Reaching 10000 logged mails drops the oldest 5000.
            if (received.size() >= maxLoggedMails)
                received.erase (received.begin(), received.begin() + maxLoggedMails / 2);
            received.push_back ({ millisecondsSinceStart(), complete->first, complete->second });
        }
    }

    // This is handled after stateLock is released, because replies go through sendMail, which
    // takes stateLock again.
    if (complete)
        handleMail (complete->first, complete->second);
}

void RadioModuleDevice::handleMail (std::uint8_t programId, const std::vector<std::uint8_t>& mail)
{
    // Program 1 carries the update protocol; every other program only gets hardware-test answers.
    if (programId == 1)
        return handleUpdateMail (mail);
    if (mail.size() < 8 || le16 (mail, 0) != hwTestRequest)
        return;

    // The item at byte 4 may be overridden by the hw-test-item fault, and a muted module sends
    // nothing at all.
    std::uint16_t item = le16 (mail, 4);
    {
        std::lock_guard<std::mutex> guard (moduleLock);
        if (hwTestMuted)
            return;
        if (hwTestItem)
            item = static_cast<std::uint16_t> (*hwTestItem);
    }
    // version() takes moduleLock, so it must run after the block above has released it. Only item
    // 22 reports the running version; other items answer 0. The reply holds the confirm primitive,
    // the item, two zero bytes and the value, all little-endian.
    const std::uint16_t value = item == versionItem ? version() : 0;
    sendMail (programId, { static_cast<std::uint8_t> (hwTestConfirm), static_cast<std::uint8_t> (hwTestConfirm >> 8),
                           static_cast<std::uint8_t> (item), static_cast<std::uint8_t> (item >> 8), 0, 0,
                           static_cast<std::uint8_t> (value), static_cast<std::uint8_t> (value >> 8) });
}

juce::var RadioModuleDevice::stateAsJson() const
{
    // devices() copies the devices under moduleLock before stateLock is taken for the mail log,
    // and stateLock is then held until return. Each mail shows its first two bytes as primitive (0
    // if shorter) and at most its first 32 bytes.
    auto state = VirtualHidDevice::stateAsJson();
    auto* object = state.getDynamicObject();
    object->setProperty ("version", juce::String::toHexString (version()));

    juce::Array<juce::var> deviceList;
    for (const auto& device : devices())
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("deviceNr", device.recipe->deviceNr);
        entry->setProperty ("deviceId", static_cast<juce::int64> (device.recipe->deviceId));
        entry->setProperty ("rangeStart", static_cast<juce::int64> (device.recipe->rangeStart));
        entry->setProperty ("rangeSize", static_cast<juce::int64> (device.recipe->rangeSize));
        entry->setProperty ("linkDate", juce::String::toHexString (device.linkDate.data(), static_cast<int> (device.linkDate.size()), 0));
        // CRC-32 of the whole flash, erased bytes included, so any write shows up as a changed
        // value.
        entry->setProperty ("flashCrc32", static_cast<juce::int64> (::crc32 (0L, device.flash.data(), static_cast<uInt> (device.flash.size()))));
        deviceList.add (juce::var (entry));
    }
    object->setProperty ("devices", deviceList);

    juce::Array<juce::var> list;
    std::lock_guard<std::mutex> guard (stateLock);
    for (const auto& mail : received)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("timeMs", mail.timeMs);
        entry->setProperty ("programId", mail.programId);
        entry->setProperty ("primitive", juce::String::toHexString (mail.bytes.size() >= 2 ? le16 (mail.bytes, 0) : 0));
        entry->setProperty ("length", static_cast<int> (mail.bytes.size()));
        entry->setProperty ("bytes", juce::String::toHexString (mail.bytes.data(), static_cast<int> (std::min<std::size_t> (32, mail.bytes.size())), 0));
        list.add (juce::var (entry));
    }
    object->setProperty ("mails", list);
    object->setProperty ("badFrames", badFrames);
    return state;
}

bool RadioModuleDevice::applyFaultSpec (const juce::String& spec)
{
    // "stall:3" splits into "stall" and "3". Each kind needs exactly its own count of parts, and
    // anything not matched, including an out-of-range count, goes to the base class.
    const auto parts = juce::StringArray::fromTokens (spec.trim(), ":", "");
    const auto& kind = parts[0];
    const bool counted = parts.size() == 2 && isSmallNumber (parts[1]);

    if (kind == "mute-hw-test" && parts.size() == 1)
        muteHardwareTest();
    else if (kind == "hw-test-item" && counted && parts[1].getIntValue() <= 0xFFFF)
        answerHardwareTestFor (parts[1].getIntValue());
    else if (kind == "reject-features" && parts.size() == 1)
        rejectFeatures();
    else if (kind == "stall" && counted)
        stallAfterRequests (parts[1].getIntValue());
    else if (kind == "vanish" && counted)
        vanishAfterBlocks (parts[1].getIntValue());
    else if (kind == "slow-flash" && counted && parts[1].getIntValue() <= 10000)
        slowFlash (parts[1].getIntValue());
    else
        return VirtualHidDevice::applyFaultSpec (spec);
    return true;
}
} // namespace sim
