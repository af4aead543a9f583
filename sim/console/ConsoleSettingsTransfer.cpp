/*
 * Moves the simulated console's settings block in both directions. downloadReport packs the block
 * into one bulk-in report. expectBlock sets a flag saying the next bulk-out block holds the
 * settings to store; receiveBlock and abandonForFrame both clear that flag.
 */
#include "sim/ConsoleSettingsTransfer.h"

#include <algorithm>
#include <iostream>

namespace sim
{
namespace
{
constexpr std::uint8_t bulkInReport = 6;
}

std::vector<std::uint8_t> ConsoleSettingsTransfer::downloadReport (const std::vector<std::uint8_t>& settings,
                                                                   std::size_t reportLength)
{
    // Bytes after the settings are fillerByte; settings longer than the report lose their tail.
    std::vector<std::uint8_t> report (reportLength, fillerByte);
    report[0] = bulkInReport;
    const auto n = std::min (settings.size(), reportLength - 1);
    std::copy (settings.begin(), settings.begin() + (long) n, report.begin() + 1);
    return report;
}

void ConsoleSettingsTransfer::receiveBlock (const std::uint8_t* block, std::size_t blockSize,
                                            std::vector<std::uint8_t>& settings)
{
    expecting = false;
    // Copies at most the current settings size, so an incoming block never changes the length of
    // the settings.
    const auto n = std::min (settings.size(), blockSize);
    std::copy (block, block + n, settings.begin());
}

void ConsoleSettingsTransfer::abandonForFrame (std::uint8_t command)
{
    expecting = false;
    std::clog << "console: settings upload abandoned, command " << (int) command << " came instead of the block"
              << std::endl;
}
} // namespace sim
