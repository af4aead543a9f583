// Writes seed show archives into the folder given: a small valid show, the same show with a member
// that would land outside its folder, the same show with one unused member whose stored name is
// not a text (another encoding, a zero byte, broken or over-long UTF-8) or is far too long, and the
// same show whose sound has a tag after it or is an AIFF file.

#include "files/ShowArchive.h"
#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"
#include "support/ZipMemberNames.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <string>

using namespace ShowIdentifiers;

namespace
{
void writeContents (const juce::File& file)
{
    juce::ValueTree show (HVX_Show);
    juce::ValueTree map (HVX_Map);
    juce::ValueTree entry ("12300000_96000000");
    entry.setProperty (HVX_FilePath, "Tone.wav", nullptr);
    map.appendChild (entry, nullptr);
    show.appendChild (map, nullptr);

    for (int b = 0; b < 8; ++b)
    {
        juce::ValueTree bank (HVX_Bank);
        bank.setProperty (Bank_Name, "Bank " + juce::String (b + 1), nullptr);

        for (int p = 0; p < 8; ++p)
        {
            juce::ValueTree pad (HVX_Pad);
            pad.setProperty (Pad_Name, p == 0 ? "Tone" : "", nullptr);
            pad.setProperty (Pad_Play_Style, p % 4, nullptr);
            pad.setProperty (Pad_Colour, "ffd3d3d3", nullptr);
            pad.setProperty (Pad_Jingle_Size, p == 0 ? 9600 : 0, nullptr);
            pad.setProperty (Pad_CRC, p == 0 && b == 0 ? "12300000_96000000" : "", nullptr);
            bank.appendChild (pad, nullptr);
        }

        show.appendChild (bank, nullptr);
    }

    saveTreeAsXmlFile (file, show);
}

void writeTone (const juce::File& file, juce::AudioFormat&& format = juce::WavAudioFormat())
{
    file.deleteFile();
    auto out = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 48000, 1, 16, {}, 0));
    out.release();
    juce::AudioBuffer<float> buffer (1, 4800);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.06f));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_show_seeds CORPUS_FOLDER" << std::endl;
        return 2;
    }

    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    corpus.createDirectory();
    const auto folder = corpus.getSiblingFile (corpus.getFileName() + "-seed");
    folder.createDirectory();

    writeContents (folder.getChildFile (show_hvxcontents.toString()));
    writeTone (folder.getChildFile ("Tone.wav"));
    ShowArchive::write (folder, corpus.getChildFile ("show.hvxshow"));

    // Stored names made of the placeholder's bytes once the archive is written.
    const std::pair<const char*, std::string> names[] = {
        { "latin1", std::string ("caf\xE9.wav") },
        { "stray", std::string ("a\xAF") },
        { "nested-stray", std::string ("a/\xAF") },
        { "overlong", std::string ("a\xC0\xAF") },
        { "zero", std::string ("a\0b", 3) },
    };

    for (const auto& [seed, name] : names)
    {
        const std::string placeholder (name.size(), 'q');
        const auto member = folder.getChildFile (placeholder);
        member.replaceWithText ("unused");
        const auto file = corpus.getChildFile (juce::String (seed) + ".hvxshow");
        ShowArchive::write (folder, file);
        renameZipMember (file, placeholder, name);
        member.deleteFile();
    }

    // A stored name of 401 bytes, longer than any file name.
    const auto longFolder = folder.getChildFile (juce::String::repeatedString ("d", 200));
    longFolder.createDirectory();
    longFolder.getChildFile (juce::String::repeatedString ("n", 200)).replaceWithText ("unused");
    ShowArchive::write (folder, corpus.getChildFile ("long-name.hvxshow"));
    longFolder.deleteRecursively();

    // The sound's header says where its sound ends: a tag after it, and an AIFF header.
    const auto tone = folder.getChildFile ("Tone.wav");
    juce::MemoryBlock tag (128, true);
    tag.copyFrom ("TAG", 0, 3);
    tone.appendData (tag.getData(), tag.getSize());
    ShowArchive::write (folder, corpus.getChildFile ("tagged.hvxshow"));
    writeTone (tone, juce::AiffAudioFormat());
    ShowArchive::write (folder, corpus.getChildFile ("aiff.hvxshow"));
    writeTone (tone);

    folder.getChildFile ("sub").createDirectory();
    folder.getChildFile ("sub/x").replaceWithText ("nested");
    ShowArchive::write (folder, corpus.getChildFile ("nested.hvxshow"));

    folder.deleteRecursively();
    return 0;
}
