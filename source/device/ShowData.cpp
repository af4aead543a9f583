/*
 * Holds the console model that the pages show. Each pad has a play style, a colour, a jingle size
 * and a normalise flag, each kept in its own atomic, plus a name and a sound key kept as strings
 * under one spin lock; bank names, free memory and the last bank index sit beside them. Each
 * setter stores a single field, and storePad writes a whole pad one field at a time, so a reader
 * can see a pad that is only partly updated. Copying reads the whole source before it writes any
 * field.
 */
#include "device/ShowData.h"

ShowData::ShowData()
{
    // Names count from one, so bank 0 is called "Bank 1".
    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
        bankNames[(size_t) bank] = "Bank " + juce::String (bank + 1);
}

// Copy construction goes through assignment, so it also takes each text lock on its own and never
// two at once.
ShowData::ShowData (const ShowData& other)
{
    *this = other;
}

ShowData& ShowData::operator= (const ShowData& other)
{
    if (this == &other)
        return *this;

    // Read the other model completely first so that no two text locks are ever held together.
    std::array<PadData, PadIndex::numPads> padCopies;
    std::array<juce::String, PadIndex::numBanks> nameCopies;

    for (int i = 0; i < PadIndex::numPads; ++i)
        padCopies[(size_t) i] = other.getPad (i);

    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
        nameCopies[(size_t) bank] = other.getBankName (bank);

    for (int i = 0; i < PadIndex::numPads; ++i)
        storePad (i, padCopies[(size_t) i]);

    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
        setBankName (bank, nameCopies[(size_t) bank]);

    freeMemory.store (other.freeMemory.load());
    lastBankIndex.store (other.lastBankIndex.load());
    return *this;
}

PadData ShowData::getPad (int index) const
{
    const auto& pad = pads[(size_t) PadIndex::mask (index)];

    // The numeric fields are loaded one by one without the lock; only the name and crc are read
    // together under it.
    PadData copy;
    copy.playStyle = pad.playStyle.load();
    copy.colour = pad.colour.load();
    copy.jingleSize = pad.jingleSize.load();
    copy.normalise = pad.normalise.load();

    const juce::SpinLock::ScopedLockType sl (textLock);
    copy.name = pad.name;
    copy.crc = pad.crc;
    return copy;
}

void ShowData::setPadPlayStyle (int index, int style)
{
    pads[(size_t) PadIndex::mask (index)].playStyle.store (style);
}

void ShowData::setPadColour (int index, juce::uint32 argb)
{
    pads[(size_t) PadIndex::mask (index)].colour.store (argb);
}

void ShowData::setPadName (int index, const juce::String& name)
{
    swapText (pads[(size_t) PadIndex::mask (index)].name, name);
}

void ShowData::setPadJingleSize (int index, int size)
{
    pads[(size_t) PadIndex::mask (index)].jingleSize.store (size);
}

void ShowData::setPadCrc (int index, const juce::String& key)
{
    swapText (pads[(size_t) PadIndex::mask (index)].crc, key);
}

void ShowData::setPadNormalise (int index, bool normalise)
{
    pads[(size_t) PadIndex::mask (index)].normalise.store (normalise);
}

void ShowData::emptyPad (int index)
{
    setPadName (index, {});
    setPadJingleSize (index, 0);
    setPadCrc (index, {});
    setPadNormalise (index, false);
}

juce::String ShowData::getBankName (int bank) const
{
    if (! PadIndex::isValidBank (bank))
        return {};

    const juce::SpinLock::ScopedLockType sl (textLock);
    return bankNames[(size_t) bank];
}

void ShowData::setBankName (int bank, const juce::String& name)
{
    if (PadIndex::isValidBank (bank))
        swapText (bankNames[(size_t) bank], name);
}

void ShowData::resetAllPads()
{
    // Every pad is overwritten with a default PadData, and bank names become empty rather than the
    // constructor's "Bank N" names.
    const PadData defaults;

    for (int i = 0; i < PadIndex::numPads; ++i)
        storePad (i, defaults);

    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
        setBankName (bank, {});
}

void ShowData::storePad (int index, const PadData& pad)
{
    setPadPlayStyle (index, pad.playStyle);
    setPadColour (index, pad.colour);
    setPadName (index, pad.name);
    setPadJingleSize (index, pad.jingleSize);
    setPadCrc (index, pad.crc);
    setPadNormalise (index, pad.normalise);
}

// Because newText is taken by value, the lock covers only the swap and never a string allocation
// or copy.
void ShowData::swapText (juce::String& field, juce::String newText)
{
    {
        const juce::SpinLock::ScopedLockType sl (textLock);
        std::swap (field, newText);
    }
    // newText now holds the old text, released here outside the lock.
}
