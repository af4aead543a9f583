#pragma once

// Small audio files in the shapes that recorders, editors and taggers leave, each one a pad takes:
// WAV files with tags or stray bytes after their sound, with sizes never filled in, odd sizes,
// chunks inside, the wider and float formats, AIFF and AIFF-C, FLAC, Ogg-Vorbis and MP3 with tags.

#include "ShowFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <optional>
#include <vector>

namespace showtest
{
struct SoundShape
{
    juce::String file;
    juce::MemoryBlock bytes;
};

/** A WAV file at 48 kHz holding pcm: its RIFF size is riffSize when given (the true size
    otherwise), an odd sound is followed by its pad byte when padded, inside follows the sound
    within the RIFF chunk and outside after it. */
inline juce::MemoryBlock handMadeWav (const padtest::Bytes& pcm, int channels, int bits, std::optional<std::uint32_t> riffSize = {},
                                      const juce::MemoryBlock& inside = {}, const juce::MemoryBlock& outside = {}, bool padded = true)
{
    const auto pad = padded ? pcm.size() & 1 : 0;
    const auto frameBytes = channels * bits / 8;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) riffSize.value_or ((std::uint32_t) (36 + pcm.size() + pad + inside.getSize())));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (48000);
    out.writeInt (48000 * frameBytes);
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) pcm.size());
    out.write (pcm.data(), pcm.size());
    out.writeRepeatedByte (0, pad);
    out << inside << outside;
    return out.getMemoryBlock();
}

/** A chunk of the given identifier holding bytes, padded to an even size. */
inline juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& bytes)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeInt ((int) bytes.getSize());
    out << bytes;
    out.writeRepeatedByte (0, bytes.getSize() & 1);
    return out.getMemoryBlock();
}

/** A LIST chunk of the INFO kind holding one text under the given identifier. */
inline juce::MemoryBlock infoList (const char* id, const char* text)
{
    juce::MemoryOutputStream info;
    info.write ("INFO", 4);
    info << chunk (id, juce::MemoryBlock (text, std::strlen (text) + 1));
    return chunk ("LIST", info.getMemoryBlock());
}

/** An ID3v1 tag: 128 bytes. */
inline juce::MemoryBlock id3v1Tag()
{
    juce::MemoryBlock tag (128, true);
    tag.copyFrom ("TAGA title", 0, 10);
    return tag;
}

/** An ID3v2.3 tag holding a title. */
inline juce::MemoryBlock id3v2Tag()
{
    const juce::String title ("A title");
    juce::MemoryOutputStream frame, tag;
    frame.write ("TIT2", 4);
    frame.writeIntBigEndian ((int) title.length() + 1);
    frame.writeShort (0);
    frame.writeByte (0);
    frame << title;
    tag.write ("ID3\x03\x00\x00", 6);
    tag.writeIntBigEndian ((int) frame.getDataSize());   // syncsafe, as it is below 128
    tag << frame.getMemoryBlock();
    return tag.getMemoryBlock();
}

/** A one-second-and-a-bit sine written by the framework's writer of format. */
inline juce::MemoryBlock written (juce::AudioFormat& format, int channels, int bits, double rate = 44100)
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate,
                                                                            (unsigned int) channels, bits, {}, 0));
    juce::AudioBuffer<float> sound (channels, 3000);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < sound.getNumSamples(); ++i)
            sound.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f * (float) (c + 1)));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
    writer.reset();
    return bytes;
}

/** An AIFF-C file of uncompressed 16-bit mono samples at 44.1 kHz. */
inline juce::MemoryBlock aifc (const padtest::Bytes& samples)
{
    juce::MemoryOutputStream comm, body, file;
    comm.writeShortBigEndian (1);
    comm.writeIntBigEndian ((int) samples.size() / 2);
    comm.writeShortBigEndian (16);
    const std::uint8_t rate[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    comm.write (rate, sizeof (rate));
    comm.write ("NONE\0\0", 6);

    body.write ("AIFCFVER", 8);
    body.writeIntBigEndian (4);
    body.writeIntBigEndian ((int) 0xA2805140);
    body.write ("COMM", 4);
    body.writeIntBigEndian ((int) comm.getDataSize());
    body << comm.getMemoryBlock();
    body.write ("SSND", 4);
    body.writeIntBigEndian ((int) samples.size() + 8);
    body.writeIntBigEndian (0);
    body.writeIntBigEndian (0);
    body.write (samples.data(), samples.size());
    file.write ("FORM", 4);
    file.writeIntBigEndian ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

/** The bytes of a file. */
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

inline juce::MemoryBlock joined (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    juce::MemoryBlock both (a);
    both.append (b.getData(), b.getSize());
    return both;
}

/** The shapes whose sound stops before the file does, or whose RIFF size was never filled in. */
inline std::vector<SoundShape> soundsWithSomethingAfter()
{
    return {
        { "id3v1-after.wav", handMadeWav (pcmPattern (4800, 11), 1, 16, {}, {}, id3v1Tag()) },
        { "id3v2-after.wav", handMadeWav (pcmPattern (4800, 15), 1, 16, {}, {}, id3v2Tag()) },
        { "stray-byte.wav", handMadeWav (pcmPattern (4802, 12), 2, 16, {}, {}, juce::MemoryBlock (1, true)) },
        { "list-after.wav", handMadeWav (pcmPattern (3000, 13), 1, 16, {}, {}, infoList ("ISFT", "Tool")) },
        { "riff-size-0.wav", handMadeWav (pcmPattern (6000, 14), 2, 16, 0u) },
    };
}

/** Every shape: those above and the others a pad takes; mp3Folder holds tone-48000-2.mp3. */
inline std::vector<SoundShape> soundShapes (const juce::File& mp3Folder)
{
    auto shapes = soundsWithSomethingAfter();
    const auto tone = bytesOf (mp3Folder.getChildFile ("tone-48000-2.mp3"));
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    const SoundShape more[] = {
        { "odd-padded.wav", handMadeWav (pcmPattern (4801, 21), 1, 8) },
        { "odd-unpadded.wav", handMadeWav (pcmPattern (4801, 22), 1, 8, 36 + 4801, {}, {}, false) },
        { "list-inside.wav", handMadeWav (pcmPattern (4000, 23), 1, 16, {}, infoList ("INAM", "Name")) },
        { "id3-inside.wav", handMadeWav (pcmPattern (4000, 24), 1, 16, {}, chunk ("id3 ", id3v2Tag())) },
        { "riff-size-all-ones.wav", handMadeWav (pcmPattern (4000, 25), 1, 16, 0xffffffffu) },
        { "extensible.wav", written (wav, 3, 16) },
        { "24-bit.wav", written (wav, 2, 24) },
        { "float.wav", written (wav, 2, 32) },
        { "sound.aiff", written (aiff, 2, 16) },
        { "sound.flac", written (flac, 2, 16) },
        { "sound.ogg", written (ogg, 2, 16) },
        { "id3v2-xing.mp3", joined (id3v2Tag(), tone) },
        { "id3v1.mp3", joined (tone, id3v1Tag()) },
        { "named.aifc", aifc (pcmPattern (3000, 26)) },
    };

    shapes.insert (shapes.end(), std::begin (more), std::end (more));
    return shapes;
}
} // namespace showtest
