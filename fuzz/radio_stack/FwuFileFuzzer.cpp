// Feeds arbitrary bytes to the update file reader as a file: reading must end, every range it
// accepts must lie inside the file, and every block read must stay inside its range. Then a module
// announces the devices the file's header names to the firmware-update engine, asks for their
// update and for blocks and CRCs: every mail the engine writes must stay inside its frame, whose
// size field must tell its length.

#include "engine/radio/Crc16.h"
#include "engine/radio/FwuFile.h"
#include "engine/radio/GfFwu.h"
#include "engine/radio/GfRuntime.h"
#include "engine/radio/GfTrace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

void readBlocks (FwuFile& file, const std::vector<FwuRange>& ranges, std::uint64_t fileSize)
{
    std::uint64_t total = 0;
    for (const auto& range : ranges)
    {
        check (range.dataOffset + range.size <= fileSize);
        total += range.size;
    }

    std::uint8_t buffer[4096];
    for (const auto& range : ranges)
        for (const std::uint64_t offset : { std::uint64_t (0), std::uint64_t (range.size / 2), std::uint64_t (range.size) })
        {
            auto address = static_cast<std::uint32_t> (range.address + offset);
            std::uint32_t length = sizeof (buffer);
            const auto position = fwuReadBlock (file, ranges, address, buffer, length);
            check (length <= sizeof (buffer) && position <= total);
            if (length > 0)
                check (position + length <= total);
        }

    std::uint32_t address = 0xFFFFFFFF, length = sizeof (buffer);
    fwuReadBlock (file, ranges, address, buffer, length);
}

class FrameChecker : public GfDescriptor
{
public:
    FrameChecker() : GfDescriptor (gfDriverBaseName, "FrameChecker", 0) {}

    bool send (const GfMail& mail) override
    {
        check (mail.frame.size() == GfMail::frameHeaderSize + mail.mailLength);
        check (static_cast<std::size_t> (mail.frame[1] << 8 | mail.frame[2]) == mail.mailLength + 3u);
        // A module takes an update response in one frame of a size up to 1029.
        if ((mail.mail()[0] | mail.mail()[1] << 8) == GfFwu::API_FWU_UPDATE_RES)
            check (mail.mailLength <= 1026);
        return true;
    }
};

/** A mail from the module: the primitive, then each field in little-endian order with its size. */
void receive (std::uint16_t primitive, std::initializer_list<std::pair<std::uint32_t, int>> fields)
{
    std::vector<std::uint8_t> mail { static_cast<std::uint8_t> (primitive), static_cast<std::uint8_t> (primitive >> 8) };
    for (const auto& [value, bytes] : fields)
        for (int i = 0; i < bytes; ++i)
            mail.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    gfReceiveMail (GfFwu::programId, mail.data(), mail.size());
}

void updateThroughTheEngine (const std::string& path, const FwuHeader& header)
{
    FrameChecker driver;
    GfFwu fwu;
    gfStart ({ &driver, &fwu });
    gfDriverState (driver, gfDevicePresent);
    fwu.CmdAddPath (path);
    fwu.CmdEnable (1);
    receive (GfFwu::API_FWU_SET_FEATURES_CFM, { { 0, 1 }, { 1, 1 } });
    receive (GfFwu::API_FWU_ENABLE_CFM, { { 0, 1 } });
    receive (GfFwu::API_FWU_ENABLE_CFM, { { 0, 1 } });

    // Each image's device is announced in update-loader mode (any file of it is taken) and asks.
    std::uint32_t deviceNr = 0;
    for (const auto* image : { &header.lo, &header.hi })
    {
        for (const auto primitive : { GfFwu::API_FWU_DEVICE_NOTIFY_IND, GfFwu::API_FWU_UPDATE_IND })
        {
            // Only the announcement begins with the present flag.
            const bool notify = primitive == GfFwu::API_FWU_DEVICE_NOTIFY_IND;
            receive (primitive, { { 1, notify ? 1 : 0 }, { deviceNr, 2 }, { image->deviceId, 4 }, { 0, 4 }, { 0, 1 },
                                  { 0, 4 }, { 0, 1 }, { image->start, 4 }, { image->size, 4 } });
        }
        ++deviceNr;
    }

    // The transfers handed out have the contexts 1 and 2.
    for (std::uint32_t context = 1; context <= 2; ++context)
    {
        for (const auto address : { std::uint32_t (0), header.lo.start, header.hi.start + header.hi.size / 2 })
        {
            receive (GfFwu::API_FWU_GET_BLOCK_IND, { { 0, 2 }, { context, 4 }, { address, 4 }, { GfFwu::maxBlockSize, 4 } });
            receive (GfFwu::API_FWU_GET_CRC_IND, { { 0, 2 }, { context, 4 }, { address, 4 }, { GfFwu::maxCrcSize, 4 } });
            receive (GfFwu::API_FWU_MULTI_CRC_IND,
                     { { 0, 2 }, { context, 4 }, { address, 4 }, { 3, 1 }, { GfFwu::maxCrcSize, 2 }, { 0, 2 }, { 512, 2 } });
        }
        receive (GfFwu::API_FWU_COMPLETE_IND, { { context, 4 } });
    }
    gfStop();
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        gfSetTraceSink ([] (const std::string&) {});
        return true;
    }();
    (void) quiet;

    static const std::string path = [] {
        static std::string name = "/tmp/vant-fuzz-fwu-" + std::to_string (getpid()) + ".fwu";
        std::atexit ([] { std::remove (name.c_str()); });
        return name;
    }();

    // An odd byte 3 (which the reader ignores) asks for a correct header CRC, so that the ranges
    // behind the header are reached without the fuzzer having to find the CRC first.
    std::vector<std::uint8_t> bytes (data, data + size);
    if (size >= 64 && (bytes[3] & 1) != 0)
    {
        const auto crc = crc16Ccitt (bytes.data(), 60);
        bytes[60] = static_cast<std::uint8_t> (crc);
        bytes[61] = static_cast<std::uint8_t> (crc >> 8);
    }

    if (auto* out = std::fopen (path.c_str(), "wb"))
    {
        std::fwrite (bytes.data(), 1, bytes.size(), out);
        std::fclose (out);
    }

    FwuFile file (path);
    if (fwuReadHeader (file) == nullptr)
    {
        check (! fwuReadRanges (file));
        return 0;
    }

    if (fwuReadRanges (file))
    {
        readBlocks (file, file.loRanges, size);
        readBlocks (file, file.hiRanges, size);
    }
    else
        check (file.loRanges.empty() && file.hiRanges.empty());

    updateThroughTheEngine (path, file.header);
    return 0;
}
