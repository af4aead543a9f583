#pragma once

/** A pad index is one byte: the bank (0-7) in bits 3-5 and the pad within the bank (0-7) in
    bits 0-2, 64 pads in all. */
struct PadIndex
{
    static constexpr int numBanks = 8;
    static constexpr int padsPerBank = 8;
    static constexpr int numPads = numBanks * padsPerBank;

    static constexpr int make (int bank, int pad) noexcept { return ((bank & 7) << 3) | (pad & 7); }

    /** Every lookup keeps only the six index bits, so any int addresses one of the 64 pads. */
    static constexpr int mask (int index) noexcept { return index & 0x3f; }

    /** Banks are 0-7. */
    static constexpr bool isValidBank (int bank) noexcept { return bank >= 0 && bank < numBanks; }

    /** The next pad of the same bank: the pad bits wrap from 7 to 0, the bank bits stay. */
    static constexpr int next (int index) noexcept { return ((index + 1) & 7) | (index & 0x38); }
};
