/*
 * Simulates a USB product that runs either as firmware or as a bootloader, on top of the virtual
 * HID bus. Output reports reach onOutputReport, which takes stateLock and sends them to the
 * firmware handler, the bootloader command handler or the bootloader data handler. Those handlers
 * change the simulated flash and the written-byte map, record events, and answer through answer().
 * A restart is two-phase: scheduleRestart sets unplugAt, and onIdle later unplugs, waits
 * rebootDelayMs, picks the mode from the image, and plugs in again with a new identity. Fault
 * setters only store state under stateLock, and the handlers read it on the device's thread.
 */
#include "sim/UsbProductDevice.h"

#include "platform/Hid.h"
#include "platform/VendorId.h"
#include "sim/FirmwareImageRecipe.h"

#include <algorithm>

namespace sim
{
namespace
{
// Fixed facts for one product kind; bootloaderProductId minus one is the firmware's product id, as
// applyIdentity derives it.
struct ProductFacts
{
    const char* key;
    const char* name;
    std::uint16_t bootloaderProductId;
    int pageSize;      // the bootloader's page (for the Halvex Pro: the block)
    int flashSize;
    std::array<std::uint8_t, 3> startVersion;
};

// Indexed by the Kind's integer value in factsOf, so the rows must stay in the enum's order.
const ProductFacts facts[] = {
    { "kq7", "KQ-7", 0x000B, 512, 0x6000, { 1, 2, 2 } },
    { "orvane", "Orvane", 0x0009, 512, 0x6000, { 1, 0, 0 } },
    { "halvex", "Halvex Pro", 0x0012, 1024, 0x1F8000, { 2, 0, 3 } },
};

// The Halvex Pro's flash pages 1 to 11 in 1024-byte blocks; together exactly its image.
constexpr int halvexPageBlocks[] = { 32, 32, 32, 128, 256, 256, 256, 256, 256, 256, 256 };

// Reported twice: packed into the bootloader descriptor's versionNumber, and in the 'I' answer as
// a (minor<<4 | patch) byte followed by the major byte.
constexpr std::array<std::uint8_t, 3> bootloaderVersion { 1, 1, 0 };
// The first byte of each 10-byte answer: this id, letter, status, then seven data bytes.
constexpr std::uint8_t inputReportId = 1;
constexpr int restartAnswerMs = 50; // the answer to a restart gets out before the device goes

const ProductFacts& factsOf (UsbProductDevice::Kind kind)
{
    return facts[static_cast<int> (kind)];
}

std::uint16_t pack (const std::array<std::uint8_t, 3>& v)
{
    return packFirmwareVersion (v[0], v[1], v[2]);
}

// Flash starts fully erased (0xFF). Unless blank was asked, an image of the requested or starting
// version is copied to its start. Its bytes need not match shippedImage, so flashEqualsImage is
// false until the image is flashed.
std::vector<std::uint8_t> initialFlash (const UsbProductDevice::Options& options)
{
    const auto& f = factsOf (options.kind);
    std::vector<std::uint8_t> flash (static_cast<size_t> (f.flashSize), 0xFF);
    if (options.blankFlash)
        return flash;

    const auto v = options.firmwareVersion.value_or (f.startVersion);
    const auto& recipe = firmwareImageRecipes[static_cast<int> (options.kind)];
    const auto old = makeFirmwareImage (recipe, v[0], v[1], v[2], recipe.seed ^ 0x5A5A5A5Au);
    std::copy (old.begin(), old.end(), flash.begin());
    return flash;
}

// Builds the bus name from the vendor id and this product id, so firmware and bootloader appear as
// different bus entries.
std::string identityName (std::uint16_t productId)
{
    return platform::hid::matchText (platform::vantVendorId, productId) + "&usb_product";
}

// Accepts exactly three dot-separated decimal parts. The first must be at most 255; the other two
// must be at most 15.
std::optional<std::array<std::uint8_t, 3>> parseVersion (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ".", "");
    if (parts.size() != 3)
        return std::nullopt;

    std::array<std::uint8_t, 3> v {};
    for (int i = 0; i < 3; ++i)
    {
        // For example "1.2.16" fails on the patch part and "256.0.0" on the first part, while
        // "1.2.15" gives {1, 2, 15}.
        const int limit = i == 0 ? 255 : 15; // minor and patch are packed into four bits each
        if (parts[i].isEmpty() || ! parts[i].containsOnly ("0123456789") || parts[i].getIntValue() > limit)
            return std::nullopt;
        v[static_cast<size_t> (i)] = static_cast<std::uint8_t> (parts[i].getIntValue());
    }
    return v;
}
}

// The base starts with a placeholder name and an empty descriptor; applyIdentity replaces both
// once flash and the written map exist. written gets one byte per byte of shippedImage: 1 when
// flash starts with an image, 0 when blank, with unwrittenBytes matching.
UsbProductDevice::UsbProductDevice (Options optionsToUse)
    : VirtualHidDevice (identityName (factsOf (optionsToUse.kind).bootloaderProductId), DeviceDescriptor()),
      options (optionsToUse),
      shippedImage (makeFirmwareImage (firmwareImageRecipes[static_cast<int> (optionsToUse.kind)])),
      flash (initialFlash (optionsToUse)),
      written (shippedImage.size(), optionsToUse.blankFlash ? 0 : 1),
      unwrittenBytes (optionsToUse.blankFlash ? static_cast<int> (shippedImage.size()) : 0)
{
    // A blank flash has unwrittenBytes equal to the image size, so the device starts in the
    // bootloader even without the bootloader option.
    bootloaderMode = options.startInBootloader || ! imageCompleteLocked();
    applyIdentity();
}

UsbProductDevice::~UsbProductDevice()
{
    {
        std::lock_guard<std::mutex> guard (stateLock);
        // Set before unplugging, so a reboot already under way finds shuttingDown in onIdle and
        // does not plug the device in again.
        shuttingDown = true;
    }
    unplug();
}

const char* UsbProductDevice::usage()
{
    return "kq7|orvane|halvex [firmware=X.Y.Z] [bootloader] [blank] [reboot-delay=MS]";
}

// Any word starting with "--" is skipped together with the word after it, because those options
// belong to the tool. A kind word is required, and a later kind word overrides an earlier one. An
// unknown word, a bad version or a non-numeric reboot delay rejects the whole list.
std::optional<UsbProductDevice::Options> UsbProductDevice::parseOptions (const juce::StringArray& words)
{
    Options o;
    bool kindGiven = false;

    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];
        if (word.startsWith ("--"))
        {
            ++i; // the option's value
            continue;
        }

        const auto value = word.fromFirstOccurrenceOf ("=", false, false);
        if (word == "kq7" || word == "orvane" || word == "halvex")
        {
            o.kind = word == "kq7" ? Kind::kq7 : word == "orvane" ? Kind::orvane : Kind::halvexPro;
            kindGiven = true;
        }
        else if (word.startsWith ("firmware="))
        {
            o.firmwareVersion = parseVersion (value);
            if (! o.firmwareVersion)
                return std::nullopt;
        }
        else if (word == "bootloader")
            o.startInBootloader = true;
        else if (word == "blank")
            o.blankFlash = true;
        else if (word.startsWith ("reboot-delay=") && isSmallNumber (value))
            o.rebootDelayMs = value.getIntValue();
        else
            return std::nullopt;
    }

    if (! kindGiven)
        return std::nullopt;
    return o;
}

//==============================================================================
void UsbProductDevice::nakEraseOfPage (int page)
{
    std::lock_guard<std::mutex> guard (stateLock);
    // Every erase of this page is refused, not just the first, because nakPage is never cleared.
    nakPage = page;
}

void UsbProductDevice::refuseDataReport (int index)
{
    std::lock_guard<std::mutex> guard (stateLock);
    // The index counts data reports from 0 since the device last came back, because onIdle resets
    // dataReports on each reappearance. Refused reports are counted too.
    refusedReport = index;
}

void UsbProductDevice::muteLetter (char letter)
{
    std::lock_guard<std::mutex> guard (stateLock);
    // Answers with a muted letter are never sent, so the host waits for them in vain.
    mutedLetters += letter;
}

void UsbProductDevice::delayLetter (char letter, int milliseconds)
{
    std::lock_guard<std::mutex> guard (stateLock);
    // Answers with this letter are sent with a delay fault of the given milliseconds.
    lateLetters[static_cast<std::uint8_t> (letter)] = milliseconds;
}

void UsbProductDevice::sendStrayEchoFirst()
{
    std::lock_guard<std::mutex> guard (stateLock);
    // From now on every answer is preceded by a refused answer with the other letter: 'E' before a
    // 'P' answer, 'P' before any other.
    strayEcho = true;
}

void UsbProductDevice::vanishAtPage (int page)
{
    std::lock_guard<std::mutex> guard (stateLock);
    // Cleared by the first erase of this page, which unplugs the device without answering.
    vanishPage = page;
}

void UsbProductDevice::ignoreRestartRequest()
{
    std::lock_guard<std::mutex> guard (stateLock);
    // Restart requests in firmware mode are then only logged as events.
    restartIgnored = true;
}

void UsbProductDevice::setPageSize (int bytes)
{
    {
        std::lock_guard<std::mutex> guard (stateLock);
        pageSizeOverride = bytes;
    }
    // The output report must take a page; the new length shows at the next plug.
    if (! isPlugged())
        applyIdentity();
}

void UsbProductDevice::announceBlocks (int page, int blocks)
{
    std::lock_guard<std::mutex> guard (stateLock);
    announcedBlocks[page] = blocks;
}

void UsbProductDevice::answerInfoWithStatus (char status)
{
    std::lock_guard<std::mutex> guard (stateLock);
    infoStatus = static_cast<std::uint8_t> (status);
}

void UsbProductDevice::insertEmptyPages (int page, int count)
{
    std::lock_guard<std::mutex> guard (stateLock);
    emptyPagesFrom = page;
    emptyPageCount = count;
}

// Splits the spec on ':'; for example "late:V:200" delays every 'V' answer by 200 ms, and
// "blocks:4:64" makes an erase of page 4 clear 64 blocks. A spec that matches none of these forms
// goes to the base class, which handles the report faults.
bool UsbProductDevice::applyFaultSpec (const juce::String& spec)
{
    const auto parts = juce::StringArray::fromTokens (spec.trim(), ":", "");
    const auto& kind = parts[0];
    // A letter must be exactly one character, so "mute:VE" is not taken here.
    const bool letterGiven = parts.size() >= 2 && parts[1].length() == 1;

    if (kind == "nak-erase" && parts.size() == 2 && isSmallNumber (parts[1]))
        nakEraseOfPage (parts[1].getIntValue());
    else if (kind == "refuse-block" && parts.size() == 2 && isSmallNumber (parts[1]))
        refuseDataReport (parts[1].getIntValue());
    else if (kind == "mute" && parts.size() == 2 && letterGiven)
        muteLetter (static_cast<char> (parts[1][0]));
    else if (kind == "late" && parts.size() == 3 && letterGiven && isSmallNumber (parts[2]))
        delayLetter (static_cast<char> (parts[1][0]), parts[2].getIntValue());
    else if (kind == "stray-echo" && parts.size() == 1)
        sendStrayEchoFirst();
    else if (kind == "vanish" && parts.size() == 2 && isSmallNumber (parts[1]))
        vanishAtPage (parts[1].getIntValue());
    else if (kind == "ignore-restart" && parts.size() == 1)
        ignoreRestartRequest();
    else if (kind == "page-size" && parts.size() == 2 && isSmallNumber (parts[1]) && parts[1].getIntValue() <= 0xFFFF)
        setPageSize (parts[1].getIntValue());
    else if (kind == "blocks" && parts.size() == 3 && isSmallNumber (parts[1]) && isSmallNumber (parts[2])
             && parts[2].getIntValue() <= 0xFFFF)
        announceBlocks (parts[1].getIntValue(), parts[2].getIntValue());
    else if (kind == "info-status" && parts.size() == 2 && letterGiven)
        answerInfoWithStatus (static_cast<char> (parts[1][0]));
    else if (kind == "empty-pages" && parts.size() == 3 && isSmallNumber (parts[1]) && isSmallNumber (parts[2]))
        insertEmptyPages (parts[1].getIntValue(), parts[2].getIntValue());
    else
        return VirtualHidDevice::applyFaultSpec (spec);

    return true;
}

//==============================================================================
bool UsbProductDevice::imageCompleteLocked() const
{
    // The image is whole only when every byte has been written since the last erase and the
    // version word is followed by its one's complement. For example, version bytes 0x22 0x01 need
    // 0xDD 0xFE.
    constexpr size_t at = firmwareVersionOffset;
    if (unwrittenBytes != 0 || flash.size() < at + 4)
        return false;

    const auto version = static_cast<std::uint16_t> (flash[at] | flash[at + 1] << 8);
    const auto complement = static_cast<std::uint16_t> (flash[at + 2] | flash[at + 3] << 8);
    return static_cast<std::uint16_t> (~version) == complement;
}

int UsbProductDevice::pageSizeLocked() const
{
    // The value set by the page-size fault wins over the table's value.
    return pageSizeOverride.value_or (factsOf (options.kind).pageSize);
}

std::pair<int, int> UsbProductDevice::pageRangeLocked (int page) const
{
    // Returns {offset, length}, with length 0 for a page outside the flash.
    const int size = static_cast<int> (flash.size());

    if (options.kind != Kind::halvexPro)
    {
        // For example, with 512-byte pages and 0x6000 bytes of flash, page 47 is {24064, 512} and
        // page 48 is {0, 0}. Block-paged pages are numbered from 1.
        const long long offset = static_cast<long long> (page) * pageSizeLocked();
        if (offset >= size)
            return { 0, 0 };
        return { static_cast<int> (offset), static_cast<int> (std::min<long long> (pageSizeLocked(), size - offset)) };
    }

    if (page < 1 || page > static_cast<int> (std::size (halvexPageBlocks)))
        return { 0, 0 };

    int offset = 0;
    for (int p = 1; p < page; ++p)
        offset += halvexPageBlocks[p - 1] * 1024;
    return { offset, halvexPageBlocks[page - 1] * 1024 };
}

void UsbProductDevice::applyIdentity()
{
    // The bootloader output report carries a page plus the report id, with at least 64 bytes of
    // payload. A 1024-byte page gives 1025 and a 512-byte page gives 513.
    const auto& f = factsOf (options.kind);
    DeviceDescriptor d;
    d.vendorId = platform::vantVendorId;
    d.inputReportLength = 10;
    d.inputReportId = inputReportId;
    d.manufacturer = "Vant";
    d.serialNumber = "SIM-" + std::string (f.key);

    std::lock_guard<std::mutex> guard (stateLock);
    if (bootloaderMode)
    {
        d.productId = f.bootloaderProductId;
        d.versionNumber = pack (bootloaderVersion);
        d.outputReportLength = std::max (64, pageSizeLocked()) + 1;
        d.product = std::string (f.name) + " Bootloader";
    }
    else
    {
        d.productId = static_cast<std::uint16_t> (f.bootloaderProductId - 1);
        // Firmware mode reports the flash's version word, little-endian, as the USB version
        // number.
        d.versionNumber = static_cast<std::uint16_t> (flash[firmwareVersionOffset] | flash[firmwareVersionOffset + 1] << 8);
        d.outputReportLength = 65;
        d.product = f.name;
    }

    setIdentity (identityName (d.productId), d);
}

bool UsbProductDevice::inBootloader() const
{
    std::lock_guard<std::mutex> guard (stateLock);
    return bootloaderMode;
}

bool UsbProductDevice::flashEqualsImage() const
{
    std::lock_guard<std::mutex> guard (stateLock);
    return equalsImageLocked();
}

void UsbProductDevice::markErasedLocked (int offset, int bytes)
{
    // The first erase breaks the image in flash as a whole: a mix of its pages and new ones is no
    // image, so from then on every byte of the firmware area has to be written again.
    if (imageCompleteLocked())
    {
        // After this every byte of the image area counts as unwritten, including pages outside the
        // erased range.
        std::fill (written.begin(), written.end(), std::uint8_t (0));
        unwrittenBytes = static_cast<int> (written.size());
    }

    markRangeLocked (offset, bytes, 0);
}

void UsbProductDevice::markWrittenLocked (int offset, int bytes)
{
    markRangeLocked (offset, bytes, 1);
}

// Whole ranges at a time: a flash marks a page per report and a whole image per erase, and the
// simulator should cost little beside the updater it answers.
void UsbProductDevice::markRangeLocked (int offset, int bytes, std::uint8_t state)
{
    const auto size = static_cast<int> (written.size());
    const auto first = written.begin() + std::clamp (offset, 0, size);
    const auto last = written.begin() + std::clamp (offset + std::max (bytes, 0), 0, size);
    // Counts only bytes that change state, so writing a range twice does not count twice. Writing
    // 512 bytes of which 100 were already written lowers unwrittenBytes by 412. Offsets are
    // clamped to the map's size.
    const auto changed = static_cast<int> (std::count (first, last, static_cast<std::uint8_t> (1 - state)));
    std::fill (first, last, state);
    unwrittenBytes += state != 0 ? -changed : changed;
}

bool UsbProductDevice::equalsImageLocked() const
{
    // Flash must start with the shipped image, and every byte after it must be erased (0xFF).
    return flash.size() >= shippedImage.size() && std::equal (shippedImage.begin(), shippedImage.end(), flash.begin())
           && std::all_of (flash.begin() + static_cast<long> (shippedImage.size()), flash.end(),
                           [] (std::uint8_t b) { return b == 0xFF; });
}

std::vector<UsbProductDevice::Event> UsbProductDevice::events() const
{
    std::lock_guard<std::mutex> guard (stateLock);
    return eventLog;
}

void UsbProductDevice::setEventObserver (std::function<void (const Event&)> observer)
{
    std::lock_guard<std::mutex> guard (stateLock);
    eventObserver = std::move (observer);
}

void UsbProductDevice::note (std::string text, std::optional<double> timeMs)
{
    // Callers hold stateLock, so the observer runs under it too. The time defaults to now but can
    // be given for an event stamped earlier.
    eventLog.push_back ({ timeMs.value_or (millisecondsSinceStart()), std::move (text) });
    if (eventObserver)
        eventObserver (eventLog.back());
}

//==============================================================================
void UsbProductDevice::onOutputReport (const std::uint8_t* data, std::size_t length)
{
    // At least a report id and a letter are needed.
    if (length < 2)
        return;

    std::lock_guard<std::mutex> guard (stateLock);

    // Nothing is taken while a restart is under way.
    if (unplugAt || plugAt)
        return;

    if (! bootloaderMode)
        return firmwareReport (data[0], data[1]);

    // Report 3 carries page data after its id. Report 2 carries a command letter and a 16-bit
    // little-endian argument: bytes 2, 'E', 5, 0 ask to erase page 5.
    if (data[0] == 3)
        return bootloaderData (data + 1, length - 1);

    if (data[0] == 2 && length >= 4)
        bootloaderCommand (data[1], static_cast<std::uint16_t> (data[2] | data[3] << 8));
}

void UsbProductDevice::firmwareReport (std::uint8_t reportId, std::uint8_t letter)
{
    // The KQ-7 and the Orvane take the request on report 0 and answer it; the Halvex Pro console
    // takes it on report 2 and goes without a word.
    const bool console = options.kind == Kind::halvexPro;
    // Only the letter 'R' on the kind's report id counts; anything else in firmware mode is
    // ignored.
    if (letter != 'R' || reportId != (console ? 2 : 0))
        return;

    if (restartIgnored)
    {
        note ("restart-request ignored");
        return;
    }

    note ("restart-request");
    if (! console)
        answer ('R', 'A');
    // Always restarts into the bootloader.
    scheduleRestart (true);
}

void UsbProductDevice::bootloaderCommand (std::uint8_t letter, std::uint16_t argument)
{
    switch (letter)
    {
        case 'V':
        {
            note ("V");
            // Without a whole image there is no version to report.
            if (! imageCompleteLocked())
                return answer ('V', 'E');
            return answer ('V', 'A', { flash[firmwareVersionOffset], flash[firmwareVersionOffset + 1] });
        }

        case 'I':
        {
            note ("I");
            // The answer packs the page size and the flash size in KiB, little-endian. With
            // 512-byte pages and 0x6000 bytes that is 0x00 0x02 and 24 0.
            const auto page = static_cast<std::uint16_t> (pageSizeLocked());
            const auto kib = static_cast<std::uint16_t> (flash.size() / 1024);
            return answer ('I', infoStatus.value_or (std::uint8_t ('A')),
                           { static_cast<std::uint8_t> (bootloaderVersion[1] << 4 | bootloaderVersion[2]), bootloaderVersion[0],
                             static_cast<std::uint8_t> (page), static_cast<std::uint8_t> (page >> 8),
                             static_cast<std::uint8_t> (kib), static_cast<std::uint8_t> (kib >> 8) });
        }

        case 'E':
        {
            note ("E " + std::to_string (argument));
            // Checked before the refused page, so a page set for both vanishes.
            if (vanishPage == argument)
            {
                vanishPage.reset();
                note ("vanish");
                unplug();
                return;
            }

            if (nakPage == argument)
                return answer ('E', 'N');

            // An empty page erases nothing and takes no data; the flash pages after it keep their
            // order under numbers shifted by the empty ones.
            int page = argument;
            // For example, with empty pages from 3 and a count of 2, pages 3 and 4 are answered
            // with no data window, and page 5 erases flash page 3.
            if (options.kind == Kind::halvexPro && emptyPageCount > 0 && page >= emptyPagesFrom)
            {
                if (page < emptyPagesFrom + emptyPageCount)
                {
                    // An empty window makes every data report refused until the next erase.
                    writeCursor = writeEnd = 0;
                    return answer ('E', 'A');
                }
                page -= emptyPageCount;
            }

            auto [offset, bytes] = pageRangeLocked (page);
            if (bytes == 0)
                return answer ('E', 'N');

            // Announced block counts are keyed by the page number the host sent, not the shifted
            // one. Without one, a 512-byte page gives 0 blocks in the answer.
            const int blocks = announcedBlocks.count (argument) != 0 ? announcedBlocks[argument] : bytes / 1024;
            if (options.kind == Kind::halvexPro)
                bytes = std::min (blocks * 1024, static_cast<int> (flash.size()) - offset);

            markErasedLocked (offset, bytes);
            std::fill_n (flash.begin() + offset, bytes, std::uint8_t (0xFF));
            writeCursor = offset;
            // Data reports fill this window from its start, one unit each.
            writeEnd = offset + bytes;
            return answer ('E', 'A', { static_cast<std::uint8_t> (blocks), static_cast<std::uint8_t> (blocks >> 8) });
        }

        case 'R':
        {
            note ("R");
            answer ('R', 'A');
            // Restarts into firmware only when the image is whole; otherwise the bootloader comes
            // back.
            return scheduleRestart (! imageCompleteLocked());
        }

        default:
            return answer (letter, 'N');
    }
}

void UsbProductDevice::bootloaderData (const std::uint8_t* data, std::size_t length)
{
    // The index counts every data report, including refused ones; refuseDataReport matches it.
    const int index = dataReports++;
    note ("P " + std::to_string (index));

    const int unit = options.kind == Kind::halvexPro ? 1024 : pageSizeLocked();
    // Each accepted report writes one unit: 1024 bytes for the block-paged kind, otherwise one
    // page. A report that is short or would pass the erased window is refused.
    if (refusedReport == index || static_cast<int> (length) < unit || writeCursor + unit > writeEnd)
        return answer ('P', 'N');

    std::copy (data, data + unit, flash.begin() + writeCursor);
    markWrittenLocked (writeCursor, unit);
    writeCursor += unit;
    answer ('P', 'A');
}

void UsbProductDevice::answer (std::uint8_t letter, std::uint8_t status, std::array<std::uint8_t, 7> data)
{
    if (mutedLetters.find (static_cast<char> (letter)) != std::string::npos)
        return;

    std::vector<std::uint8_t> report { inputReportId, letter, status };
    report.insert (report.end(), data.begin(), data.end());

    // The stray answer is sent first, so the host sees it before the real answer.
    if (strayEcho)
    {
        auto stray = report;
        stray[1] = letter == 'P' ? 'E' : 'P';
        stray[2] = 'N';
        sendInputReport (std::move (stray));
    }

    // A delayed letter still goes after any stray, but the stray itself is not delayed.
    if (const auto late = lateLetters.find (letter); late != lateLetters.end())
        return sendInputReport (std::move (report), Fault { Fault::Kind::delay, late->second, 0 });

    sendInputReport (std::move (report));
}

void UsbProductDevice::scheduleRestart (bool intoBootloader)
{
    // The answer sent just before this has restartAnswerMs to get out before onIdle unplugs the
    // device.
    restartIntoBootloader = intoBootloader;
    unplugAt = Clock::now() + std::chrono::milliseconds (restartAnswerMs);
}

void UsbProductDevice::onIdle()
{
    bool goAway = false, comeBack = false;
    {
        std::lock_guard<std::mutex> guard (stateLock);
        const auto now = Clock::now();

        // The two steps run in separate onIdle calls: the unplug, then the plug once rebootDelayMs
        // has passed.
        if (unplugAt && now >= *unplugAt)
        {
            unplugAt.reset();
            plugAt = now + std::chrono::milliseconds (options.rebootDelayMs);
            goAway = true;
        }
        else if (plugAt && now >= *plugAt)
        {
            plugAt.reset();
            // A device being destroyed stays unplugged.
            if (! shuttingDown)
            {
                // The mode comes from the flash at the moment the device reappears, so an image
                // left unfinished brings up the bootloader even after a firmware restart.
                bootloaderMode = restartIntoBootloader || ! imageCompleteLocked();
                writeCursor = writeEnd = 0;
                dataReports = 0;
                comeBack = true;
            }
        }
    }

    if (goAway)
        unplug();

    if (comeBack)
    {
        // Stamped just before the device shows, so no host can have seen it earlier than its event.
        applyIdentity();
        const auto appeared = millisecondsSinceStart();
        plug();
        std::lock_guard<std::mutex> guard (stateLock);
        note (bootloaderMode ? "appear bootloader" : "appear firmware", appeared);
    }
}

//==============================================================================
juce::var UsbProductDevice::stateAsJson() const
{
    auto state = VirtualHidDevice::stateAsJson();
    auto* object = state.getDynamicObject();

    std::lock_guard<std::mutex> guard (stateLock);
    object->setProperty ("product", factsOf (options.kind).name);
    object->setProperty ("mode", bootloaderMode ? "bootloader" : "firmware");
    object->setProperty ("flashValid", imageCompleteLocked());
    if (imageCompleteLocked())
    {
        const auto packed = flash[firmwareVersionOffset] | flash[firmwareVersionOffset + 1] << 8;
        // The packed version holds the first part in the high byte and the other two in four bits
        // each, so 0x0122 shows as "1.2.2".
        object->setProperty ("flashVersion", juce::String::formatted ("%X.%X.%X", packed >> 8, (packed >> 4) & 15, packed & 15));
    }
    object->setProperty ("flashEqualsImage", equalsImageLocked());
    return state;
}

juce::StringArray UsbProductDevice::logSummary() const
{
    auto lines = VirtualHidDevice::logSummary();

    // The product's own account of what it did (erase, program, reboot, ...) follows the reports.
    std::lock_guard<std::mutex> guard (stateLock);
    for (const auto& e : eventLog)
    {
        juce::DynamicObject::Ptr event (new juce::DynamicObject());
        event->setProperty ("timeMs", e.timeMs);
        event->setProperty ("event", juce::String (e.text));
        // Each event becomes one line of compact JSON after the base class's report lines.
        lines.add (juce::JSON::toString (juce::var (event.get()), true));
    }
    return lines;
}

juce::String UsbProductDevice::stateFileName (const char* suffix) const
{
    return juce::String (factsOf (options.kind).key) + suffix;
}

void UsbProductDevice::saveState (const juce::File& folder) const
{
    std::lock_guard<std::mutex> guard (stateLock);
    // The flash is saved whole, under the kind's key, as the .flash file.
    folder.getChildFile (stateFileName (".flash")).replaceWithData (flash.data(), flash.size());

    // Which bytes were written is not kept, only whether the image is whole: an unfinished one has
    // to be written again as a whole after a restart of the simulator too.
    const auto unfinished = folder.getChildFile (stateFileName (".unfinished"));
    if (imageCompleteLocked())
        unfinished.deleteFile();
    else
        unfinished.create();
}

void UsbProductDevice::loadState (const juce::File& folder)
{
    juce::MemoryBlock saved;
    // Nothing changes when there is no saved flash.
    if (! folder.getChildFile (stateFileName (".flash")).loadFileAsData (saved))
        return;

    const bool unfinished = folder.getChildFile (stateFileName (".unfinished")).existsAsFile();
    {
        std::lock_guard<std::mutex> guard (stateLock);
        // A file from a flash of another size is ignored.
        if (saved.getSize() != flash.size())
            return;
        std::copy_n (static_cast<const std::uint8_t*> (saved.getData()), flash.size(), flash.begin());
        // Without the marker every byte counts as written, so the image is whole exactly when its
        // version check passes.
        std::fill (written.begin(), written.end(), ! unfinished);
        unwrittenBytes = unfinished ? static_cast<int> (written.size()) : 0;
        bootloaderMode = options.startInBootloader || ! imageCompleteLocked();
    }

    // While plugged, the identity stays as it is; applyIdentity runs again before the next plug
    // after a restart.
    if (! isPlugged())
        applyIdentity();
}
} // namespace sim
