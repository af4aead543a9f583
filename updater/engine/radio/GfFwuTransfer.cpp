// The transfer side of the firmware-update engine: the update indication, the module's block and
// CRC requests, the progress of each pass and the completion.

#include "engine/radio/GfFwu.h"

#include "engine/radio/Crc16.h"
#include "engine/radio/GfMailFields.h"
#include "engine/radio/GfTrace.h"

#include <algorithm>

using namespace gfmail;

namespace
{
// A read that gave no bytes at an address within the image failed; no bytes past the image's end
// (address 0), or for a request of none, are an answer like any other.
bool readFailed (std::uint32_t requested, std::uint32_t address, std::uint32_t length)
{
    return requested != 0 && length == 0 && address != 0;
}
}

GfFwu::Transfer* GfFwu::findTransfer (std::uint32_t prvContext)
{
    for (auto& t : transfers)
        if (t.prvContext == prvContext)
            return &t;
    return nullptr;
}

void GfFwu::dropTransfer (std::uint32_t prvContext)
{
    transfers.erase (std::remove_if (transfers.begin(), transfers.end(), [&] (const Transfer& t) { return t.prvContext == prvContext; }),
                     transfers.end());
}

// A transfer whose file can no longer be read answers nothing more: the module times out, and the
// file is refused, so its device ends blocked instead of seeming to go on.
void GfFwu::transferFailed (Transfer& transfer)
{
    gfTrace ("FWU: Transfer %X failed: %s cannot be read", static_cast<unsigned> (transfer.prvContext), transfer.file->path.c_str());
    refuseFile (*transfer.file, "cannot be read");
    const auto deviceNr = transfer.deviceNr;
    const auto deviceId = transfer.deviceId;
    dropTransfer (transfer.prvContext);
    setStatus (deviceNr, deviceId, blocked);
}

void GfFwu::onUpdateIndication (const std::uint8_t* mail)
{
    const auto a = readAnnouncement (mail + 2);

    auto transfer = transferFor (a);
    transfer.prvContext = ++nextPrvContext;
    transfer.progressState = notApplicable;

    int status = selectFile (transfer, true);
    if (status == updatePending)
    {
        if (fwuReadRanges (*transfer.file))
        {
            transfer.ranges = transfer.hiImage ? transfer.file->hiRanges : transfer.file->loRanges;
            for (const auto& range : transfer.ranges)
                transfer.total += range.size;

            Writer answer (programId, API_FWU_UPDATE_RES, 17 + 8 * transfer.ranges.size());
            answer.put16 (a.deviceNr).putBytes (transfer.descriptor->linkDate.data(), 5).put32 (transfer.prvContext);
            answer.put32 (static_cast<std::uint32_t> (transfer.ranges.size()));
            for (const auto& range : transfer.ranges)
                answer.put32 (range.address).put32 (range.size);
            transfers.push_back (std::move (transfer));
            answer.send();
            return;
        }

        // A file whose ranges do not load would fail the same way after every restart of the
        // module: it is not offered again.
        refuseFile (*transfer.file, "a range is short or does not match its CRC");
        status = blocked;
    }
    else if (files.empty())
        status = noFilesFound;

    // The module ends this device's update at the refusal; its status says why.
    Writer (programId, API_FWU_UPDATE_RES, 17).put16 (a.deviceNr).putBytes (a.linkDate.data(), 5).put32 (0).put32 (0).send();
    setStatus (a.deviceNr, a.deviceId, status);
}

void GfFwu::onGetBlock (const std::uint8_t* mail)
{
    auto* transfer = findTransfer (get32 (mail + 4));
    auto address = get32 (mail + 8);
    const auto requested = get32 (mail + 12);
    auto length = requested;
    if (transfer == nullptr || transfer->file == nullptr || transfer->ranges.empty() || length > maxBlockSize)
        return;

    std::uint8_t block[maxBlockSize];
    const auto position = fwuReadBlock (*transfer->file, transfer->ranges, address, block, length);
    if (readFailed (requested, address, length))
        return transferFailed (*transfer);

    Writer (programId, API_FWU_GET_BLOCK_RES, 16 + length)
        .put16 (transfer->deviceNr)
        .put32 (transfer->prvContext)
        .put32 (address)
        .put32 (length)
        .putBytes (block, length)
        .send();

    if (transfer->progressState != writing)
    {
        transfer->progressState = writing;
        transfer->done = position;
        transfer->lastPercent = -1;
    }
    transfer->done += length;
    progressRule (*transfer);
}

// A CRC request at address 0, or the first one after blocks, starts a pass: verifying after
// writing, checking otherwise.
void GfFwu::passStarts (Transfer& transfer, std::uint64_t position, std::uint32_t requestedAddress)
{
    if (requestedAddress == 0 || (transfer.progressState != checking && transfer.progressState != verifying))
    {
        transfer.progressState = transfer.progressState == writing ? verifying : checking;
        transfer.done = position;
        transfer.lastPercent = -1;
    }
}

void GfFwu::onGetCrc (const std::uint8_t* mail)
{
    auto* transfer = findTransfer (get32 (mail + 4));
    const auto requestedAddress = get32 (mail + 8);
    const auto requested = get32 (mail + 12);
    auto address = requestedAddress;
    auto length = requested;
    if (transfer == nullptr || transfer->file == nullptr || transfer->ranges.empty() || length > maxCrcSize)
        return;

    std::vector<std::uint8_t> block (maxCrcSize);
    const auto position = fwuReadBlock (*transfer->file, transfer->ranges, address, block.data(), length);
    if (readFailed (requested, address, length))
        return transferFailed (*transfer);

    Writer (programId, API_FWU_GET_CRC_RES, 18)
        .put16 (transfer->deviceNr)
        .put32 (transfer->prvContext)
        .put32 (address)
        .put32 (length)
        .put16 (crc16Ccitt (block.data(), length))
        .send();

    passStarts (*transfer, position, requestedAddress);
    transfer->done += length;
    progressRule (*transfer);
}

void GfFwu::onMultiCrc (const std::uint8_t* mail, std::size_t length)
{
    auto* transfer = findTransfer (get32 (mail + 4));
    const auto requested = get32 (mail + 8);
    const auto count = std::min<std::size_t> (mail[12], (length - 13) / 2);
    if (transfer == nullptr || transfer->file == nullptr || transfer->ranges.empty())
        return;
    for (std::size_t i = 0; i < count; ++i)
        if (get16 (mail + 13 + 2 * i) > maxCrcSize)
            return;

    struct Crc
    {
        std::uint32_t length;
        std::uint16_t crc;
    };
    std::vector<Crc> crcs;
    std::vector<std::uint8_t> block (maxCrcSize);
    std::uint32_t firstAddress = 0;
    std::uint64_t firstPosition = 0, sum = 0;
    auto address = requested;

    for (std::size_t i = 0; i < count; ++i)
    {
        auto at = address;
        const std::uint32_t size = get16 (mail + 13 + 2 * i);
        auto n = size;
        const auto position = fwuReadBlock (*transfer->file, transfer->ranges, at, block.data(), n);
        if (readFailed (size, at, n))
            return transferFailed (*transfer);
        // Past the first block the CRCs must be of adjacent blocks: a gap ends the list.
        if (i > 0 && at != address)
            break;
        if (i == 0)
        {
            firstAddress = at;
            firstPosition = position;
        }
        crcs.push_back ({ n, crc16Ccitt (block.data(), n) });
        sum += n;
        address = at + n;
    }

    Writer answer (programId, API_FWU_MULTI_CRC_RES, 13 + 4 * crcs.size());
    answer.put16 (transfer->deviceNr).put32 (transfer->prvContext).put32 (firstAddress).put8 (static_cast<std::uint8_t> (crcs.size()));
    for (const auto& c : crcs)
        answer.put16 (static_cast<std::uint16_t> (c.length)).put16 (c.crc);
    answer.send();

    passStarts (*transfer, firstPosition, requested);
    transfer->done += sum;
    progressRule (*transfer);
}

void GfFwu::progressRule (Transfer& transfer)
{
    auto total = transfer.total, done = transfer.done;
    // Large images are counted in 256-byte units, so that done x 100 stays small.
    if (total > 0xFA0000)
    {
        total = (total + 128) / 256;
        done = (done + 128) / 256;
    }
    const int percent = total == 0 ? 0 : static_cast<int> (std::min<std::uint64_t> (100, done * 100 / total));
    if (percent == transfer.lastPercent)
        return;
    transfer.lastPercent = percent;

    for (auto& device : devices)
        if (device.deviceNr == transfer.deviceNr)
        {
            device.progressState = transfer.progressState;
            device.percent = static_cast<std::uint8_t> (percent);
            gfTrace ("FWU: EvtProgress %X %X=%s %u%%", device.deviceNr, static_cast<unsigned> (device.progressState),
                     progressText (device.progressState), static_cast<unsigned> (percent));
            if (progressHookFn)
                progressHookFn (*this, device);
            return;
        }
}

void GfFwu::onComplete (const std::uint8_t* mail)
{
    const auto prvContext = get32 (mail + 2);
    const auto* transfer = findTransfer (prvContext);
    if (transfer == nullptr)
        return;

    // The module announces its devices anew after the main device's update.
    if (enabled && transfer->deviceNr == 0)
        gfTimerStart (enableTimer, 16000);
    dropTransfer (prvContext);
}
