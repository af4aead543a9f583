#pragma once

#include <cstdint>
#include <vector>

namespace sim
{
/** The simulated console's side of the settings transfer, after command 21.

    - Read: the console answers the frame, then sends one report 6 holding its settings block and,
      after it, filler bytes (so that a host taking bytes from outside the block shows it).
    - Write: once the command's data block is acknowledged, the next report 3 is the settings block;
      it is acknowledged with a report 4. A command frame arriving instead abandons the upload. */
class ConsoleSettingsTransfer
{
public:
    static constexpr std::uint8_t fillerByte = 0xA5;

    /** Report 6, report id first, of reportLength bytes: the block (as much as fits) then filler. */
    static std::vector<std::uint8_t> downloadReport (const std::vector<std::uint8_t>& settings, std::size_t reportLength);

    void expectBlock() { expecting = true; }
    bool isExpectingBlock() const { return expecting; }

    /** Takes the first settings.size() bytes of the bulk block as the new settings. */
    void receiveBlock (const std::uint8_t* block, std::size_t blockSize, std::vector<std::uint8_t>& settings);

    /** A command frame came instead of the block: the settings stay as they were. */
    void abandonForFrame (std::uint8_t command);

private:
    bool expecting = false;
};
} // namespace sim
