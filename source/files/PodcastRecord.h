#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** One recording found on the console's card: the files of all its parts, what their headers say,
    and the title and colour the user gave it. Counts of frames and bytes are 64-bit, since a long
    recording outgrows 32 bits once its parts are joined. */
struct PodcastRecord
{
    juce::String title;      // "Podcast " + n, or the stored title; empty from the reader
    juce::String key;        // local date and time; identifies the recording in the settings
    juce::String dateText;   // date and time shown to the user

    /** The file's 20-byte ICRD entry followed by 4 zero bytes; all zero without one. */
    std::array<juce::uint8, 24> created {};

    juce::Time time;         // start of the recording, local time; 0 without an ICRD entry

    int formatTag = 0;       // 1 integer PCM, 3 float
    juce::uint32 sampleRate = 0;
    int bitsPerSample = 0;
    juce::int64 dataBytes = 0;   // sample bytes of all files
    juce::int64 frames = 0;      // sample frames of all files
    juce::int64 seconds = 0;     // sum of each file's whole seconds
    int channels = 0;            // 2 or 14
    int part = 0;                // ICRD part letter minus 'A'
    bool readOnly = false;
    juce::uint32 colour = 0x00ffffff;

    std::vector<juce::String> files;                  // full paths, in part order
    std::vector<std::vector<juce::uint32>> markers;   // per file: marker frames from that file's start
    std::vector<juce::int64> fileFrames;              // per file: its frame count
    std::vector<juce::int64> fileStartFrames;         // per file: its first frame within the recording
};

class CRiffFile;

namespace AudioUtils
{
/** The fields of a "fmt " chunk that a recording is described by. */
struct WaveFormat
{
    int formatTag = 0;
    int channels = 0;
    juce::uint32 sampleRate = 0;
    juce::uint32 byteRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
};

/** Searches forward, without rescan, for "fmt " and reads the 16 bytes a format needs; false when
    there is no such chunk or it is shorter. The stream is left past the chunk. */
bool readWaveFormat (CRiffFile& file, WaveFormat& format);

/** One of the console's three recording formats, with a block align and a byte rate that agree
    with its channels and bits (so both are safe to divide by). */
bool isRecordingFormat (const WaveFormat& format);

/** Reads one WAV file of the card into record, which must come in empty. True when the file is a
    recording: RIFF/WAVE, an "INFO" list before "fmt ", one of the console's three formats, and a
    "data" chunk inside the file. */
bool readRecordingInfo (const juce::String& path, PodcastRecord& record);

/** Whether file, one file's record, carries on the recording whose previous file gave before: the
    same start minute, the same sample format, and the next part letter. */
bool continuesRecording (const PodcastRecord& file, const PodcastRecord& before);

/** Whether the files of record still hold the recording it describes, each read again: the first
    with the same date and part, each later one continuing it, all in the same format and each of
    the length the record gives it. False as soon as one differs or cannot be read. The card can
    change under a listed record: another card put in at the same place, a file still being
    written. */
bool isStillRecording (const PodcastRecord& record);

/** The key of a recording from its date and time text. The settings turn the key into an XML name
    after replacing space, ",", ":" and "/"; so reading-order marks are dropped and every other
    character that an XML name may not hold, or whose class the XML parser takes from the process
    locale (anything beyond ASCII), is spelled "u" + its code in hexadecimal. Keys of different
    dates stay different in every locale. */
juce::String recordingKey (const juce::String& dateAndTime);
}
