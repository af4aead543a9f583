#include "engine/HalvexProUpdater.h"

#include "engine/HidLayer.h"
#include "engine/ThreadExitWait.h"

#include <vector>

bool HalvexProUpdater::update (std::atomic<int>& progress)
{
    if (image == nullptr)
        return false;

    if (! connectDevice (false))
    {
        progress = 100;
        return false;
    }

    int remaining = imageSize;
    int written = 0;
    std::uint16_t page = 1;
    std::vector<std::uint8_t> block (blockSize);
    bool ok = true;

    while (remaining > 0 && ok)
    {
        // A page that announces no blocks takes none; the image goes on with the next page. Page
        // numbers end at lastPage, so a bootloader that keeps announcing no blocks is not asked
        // for pages for ever while the image is still unsent.
        std::uint16_t blocks = 0;
        ok = page <= lastPage && eraseBlockPage (page, blocks);

        // More blocks than remain stop at the image's end; a short last block is filled up with
        // 0xFF (erased flash) rather than read from beyond the image.
        for (int b = 0; ok && b < blocks && remaining > 0; ++b)
        {
            const int length = juce::jmin (blockSize, remaining);
            std::fill (std::copy (image + written, image + written + length, block.begin()), block.end(), std::uint8_t (0xFF));

            ok = writePage (block.data(), blockSize);
            if (ok)
            {
                written += length;
                remaining -= length;
                progress = percentOf (written, imageSize);
            }
        }

        ++page;
    }

    progress = 100;
    return ok;
}

bool HalvexProUpdater::requestBootloader()
{
    bool ok = false;

    if (record.isOpen())
    {
        // The console restarts without answering; it is given 2000 ms to go.
        ok = sendCommand (bootloaderReport, 'R');
        if (ok)
            waitUnlessThreadExits (2000);
    }

    releaseDevice();
    return ok;
}
