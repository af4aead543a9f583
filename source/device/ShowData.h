#pragma once

#include "device/PadData.h"
#include "device/PadIndex.h"

#include <array>
#include <atomic>

/** The application's mirror of the console: 64 pads, 8 bank names, the free sound memory and the
    index of the last bank in use.

    The job thread writes the live model while the message thread reads it. Numbers are atomics;
    each text is swapped in whole under a short lock, so a reader gets either the old or the new
    text. A reader that needs several fields at once takes a copy (getPad, or a whole ShowData);
    a job may change the model between two fields of that copy. */
class ShowData
{
public:
    ShowData();

    /** A complete snapshot of every pad, bank name, freeMemory and lastBankIndex. */
    ShowData (const ShowData& other);
    ShowData& operator= (const ShowData& other);

    /** A copy of the pad at index & 0x3f. */
    PadData getPad (int index) const;

    void setPadPlayStyle (int index, int style);
    void setPadColour (int index, juce::uint32 argb);
    void setPadName (int index, const juce::String& name);
    void setPadJingleSize (int index, int size);
    void setPadCrc (int index, const juce::String& key);
    void setPadNormalise (int index, bool normalise);

    /** What a cleared pad holds on the console: no sound and no name. Its colour and style stay,
        as the clearing does not carry them. */
    void emptyPad (int index);

    /** The bank's name; the empty text for a bank above 7. */
    juce::String getBankName (int bank) const;
    /** Banks above 7 are ignored. */
    void setBankName (int bank, const juce::String& name);

    juce::uint32 getFreeMemory() const noexcept { return freeMemory.load(); }
    void setFreeMemory (juce::uint32 bytes) noexcept { freeMemory.store (bytes); }

    juce::uint8 getLastBankIndex() const noexcept { return lastBankIndex.load(); }
    void setLastBankIndex (juce::uint8 index) noexcept { lastBankIndex.store (index); }

    /** Every pad back to its defaults and every bank name to the empty text (what the console
        holds after all its banks were cleared). freeMemory and lastBankIndex stay. */
    void resetAllPads();

private:
    struct Pad
    {
        std::atomic<int> playStyle { PadData::latch };
        std::atomic<juce::uint32> colour { PadData::defaultColour };
        juce::String name;
        std::atomic<int> jingleSize { 0 };
        juce::String crc;
        std::atomic<bool> normalise { false };
    };

    void storePad (int index, const PadData& pad);
    void swapText (juce::String& field, juce::String newText);

    std::array<Pad, PadIndex::numPads> pads;
    std::array<juce::String, PadIndex::numBanks> bankNames;
    std::atomic<juce::uint32> freeMemory { 0 };
    std::atomic<juce::uint8> lastBankIndex { 0 };

    // Guards only the swap or copy of a text, never an exchange with the console.
    mutable juce::SpinLock textLock;
};
