#pragma once

// The vocabulary of show files and of the sounds-cache map. Code refers to them by their texts,
// so these texts are what stored shows contain and must never change.

#include <juce_core/juce_core.h>

namespace ShowIdentifiers
{
/** Type of the root of a show's contents tree. */
inline const juce::Identifier HVX_Show { "HVX_Show" };
/** Name of the contents member inside a show archive. */
inline const juce::Identifier show_hvxcontents { "show.hvxcontents" };
/** Type of a sound map: the first child of a show, and the root of the sounds-cache map. */
inline const juce::Identifier HVX_Map { "HVX_Map" };
/** Property of a sound-map entry: the sound's file. */
inline const juce::Identifier HVX_FilePath { "HVX_FilePath" };
inline const juce::Identifier HVX_Data { "HVX_Data" };
inline const juce::Identifier HVX_Banks { "HVX_Banks" };
/** Type of one bank of a show. */
inline const juce::Identifier HVX_Bank { "HVX_Bank" };
/** Type of one pad of a bank. */
inline const juce::Identifier HVX_Pad { "HVX_Pad" };
/** Bank property: the bank's name. */
inline const juce::Identifier Bank_Name { "Bank_Name" };
/** Pad property: the pad's name. */
inline const juce::Identifier Pad_Name { "Pad_Name" };
/** Pad property: the playback style number. */
inline const juce::Identifier Pad_Play_Style { "Pad_Play_Style" };
/** Pad property: the pad colour as hexadecimal text. */
inline const juce::Identifier Pad_Colour { "Pad_Colour" };
/** Pad property: byte size of the pad's sound on the console. */
inline const juce::Identifier Pad_Jingle_Size { "Pad_Jingle_Size" };
/** Pad property: the sound key of the pad's sound; also the key of the sounds cache. */
inline const juce::Identifier Pad_CRC { "Pad_CRC" };
}
