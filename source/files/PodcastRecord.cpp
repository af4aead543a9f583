/*
 * Reads the headers of the console's WAV recordings into a PodcastRecord and checks them again
 * later. readRecordingInfo walks one file forward: the INFO list and its 20-byte ICRD entry first,
 * which give the date, the part letter and the key, then "fmt ", which must be one of three
 * formats, then the cue points as marker frames, and last the "data" size, which gives the frames
 * and seconds. continuesRecording and isStillRecording compare such records part by part.
 * recordingKey turns the localised date text into a key that the settings can store.
 */
#include "files/PodcastRecord.h"

#include "files/CRiffFile.h"
#include "platform/DateFormat.h"

#include <algorithm>

namespace AudioUtils
{
namespace
{
constexpr int pcmTag = 1;
constexpr int floatTag = 3;

// The ICRD bytes up to the minute: the parts of one recording share them.
constexpr size_t startMinuteBytes = 16;

juce::uint16 readU16 (const juce::uint8* p) { return juce::ByteOrder::littleEndianShort (p); }
juce::uint32 readU32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }

// The number at the start of text, stopping at the first non-digit.
int leadingNumber (const juce::uint8* text, int length)
{
    int value = 0;
    // Stops at the first byte that is not a digit, so "7-" gives 7 and a field that starts with a
    // letter gives 0.
    for (int i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

bool isXmlNameSafe (juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
           || c == '.' || c == '-' || c == '_'
           || c == ' ' || c == ',' || c == ':' || c == '/';
}

bool isLayoutMark (juce::juce_wchar c)
{
    // These characters are dropped from the key, not spelled out, together with '?'.
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF || c == '?';
}

const std::locale& recordingLocale()
{
    // Read once, on first use, and kept for every later record.
    static const std::locale locale = platform::userLocale();
    return locale;
}

void takeDate (const juce::uint8* icrd, PodcastRecord& record)
{
    platform::LocalDateTime t;
    // The fixed ICRD offsets: year at 0, month at 5, day at 8, hour at 11 and minute at 14, each
    // read as digits.
    t.year = leadingNumber (icrd, 4);
    t.month = leadingNumber (icrd + 5, 2);
    t.day = leadingNumber (icrd + 8, 2);
    t.hour = leadingNumber (icrd + 11, 2);
    t.minute = leadingNumber (icrd + 14, 2);
    // The second is the raw byte value, not digits; a negative or oversized byte is clamped into
    // 0..59.
    t.second = juce::jlimit (0, 59, (int) (signed char) icrd[18]);

    // Byte 17 is the part letter: 'A' gives 0 and 'C' gives 2.
    record.part = (int) (signed char) icrd[17] - 'A';
    std::copy (icrd, icrd + 20, record.created.begin());
    std::fill (record.created.begin() + 20, record.created.end(), (juce::uint8) 0);
    // juce::Time counts months from 0, hence month - 1; the final true builds local time.
    record.time = juce::Time (t.year, t.month - 1, t.day, t.hour, t.minute, t.second, 0, true);

    const auto& locale = recordingLocale();
    const auto date = juce::String::fromUTF8 (platform::formatDate (t, locale).c_str());
    // The key keeps the seconds (24-hour time), while the text shown to the user leaves them out.
    record.key = recordingKey (date + " " + juce::String::fromUTF8 (platform::formatTime24 (t, locale).c_str()));
    record.dateText = date + " " + juce::String::fromUTF8 (platform::formatTimeWithoutSeconds (t, locale).c_str());
}

// The first "INFO" list from here on: its first entry gives the date when it is a 20-byte ICRD.
void readInfoList (CRiffFile& file, PodcastRecord& record)
{
    if (! file.findInfoList())
        return;

    juce::uint32 id = 0, size = 0;
    // The entry is taken only when its 8-byte header and its 20 bytes both fit inside the list;
    // any other first entry leaves the record undated.
    if (file.fitsInChunk (file.tell(), 8) && file.readIdAndSize (&id, &size) == CFile::ok
        && id == CRiffFile::icrdId && size == 20)
    {
        juce::uint8 icrd[20] {};
        if (file.fitsInChunk (file.tell(), 20) && file.read (sizeof (icrd), icrd) == CFile::ok)
            takeDate (icrd, record);
    }

    // Leaves the list on every path, so the next forward search starts after it.
    file.endChunk();
}

std::vector<juce::uint32> readCuePoints (CRiffFile& file)
{
    std::vector<juce::uint32> offsets;
    if (! file.findChunk (CRiffFile::cueId, false))
        return offsets;

    juce::uint8 countBytes[4] {};
    if (file.readInChunk (sizeof (countBytes), countBytes) == CFile::ok)
    {
        // The count cannot promise more points than the chunk holds.
        constexpr juce::uint32 pointSize = 24;
        const auto chunkSize = file.getCurrentChunk()->size;
        // Each point takes 24 bytes after the 4-byte count: a 52-byte chunk allows at most 2
        // points, whatever the count says.
        const auto count = std::min (readU32 (countBytes), (chunkSize - 4) / pointSize);

        for (juce::uint32 i = 0; i < count; ++i)
        {
            juce::uint8 point[pointSize] {};
            // A point whose id is not its index ends the list, so only the points before it are
            // kept.
            if (file.readInChunk (sizeof (point), point) != CFile::ok || readU32 (point) != i)
                break;

            // Bytes 20..23 of a point hold its offset in sample frames.
            offsets.push_back (readU32 (point + 20));
        }
    }

    file.endChunk();
    return offsets;
}
}

bool readWaveFormat (CRiffFile& file, WaveFormat& format)
{
    if (! file.findChunk (CRiffFile::fmtId, false))
        return false;

    // Only the 16 bytes a format needs are read; a shorter chunk cannot describe one.
    juce::uint8 fmt[16] {};
    const bool ok = file.getCurrentChunk()->size >= sizeof (fmt) && file.readInChunk (sizeof (fmt), fmt) == CFile::ok;
    // The chunk is left even when the read failed, so the stream is past "fmt " on both paths.
    file.endChunk();
    if (! ok)
        return false;

    format.formatTag = readU16 (fmt);
    format.channels = readU16 (fmt + 2);
    format.sampleRate = readU32 (fmt + 4);
    format.byteRate = readU32 (fmt + 8);
    format.blockAlign = readU16 (fmt + 12);
    format.bitsPerSample = readU16 (fmt + 14);
    return true;
}

bool isRecordingFormat (const WaveFormat& f)
{
    // Traced: 2 channels of 24-bit PCM need block align 6 and byte rate 288000; 14 channels need
    // 42 and 2016000; 32-bit float stereo needs 8 and 384000.
    const bool accepted = f.sampleRate == 48000
                          && ((f.channels == 2 && f.formatTag == pcmTag && f.bitsPerSample == 24)
                              || (f.channels == 2 && f.formatTag == floatTag && f.bitsPerSample == 32)
                              || (f.channels == 14 && f.formatTag == pcmTag && f.bitsPerSample == 24));

    // Block align and byte rate are used as divisors and as frame sizes, so they must agree with the
    // channels and bits rather than be trusted as they stand.
    return accepted
           && f.blockAlign == f.channels * f.bitsPerSample / 8
           && f.byteRate == f.sampleRate * (juce::uint32) f.blockAlign;
}

bool continuesRecording (const PodcastRecord& file, const PodcastRecord& before)
{
    // Only the first 16 bytes of created (up to the minute) must match, so a later part may carry
    // a different second; its part must be exactly one above.
    return std::equal (file.created.begin(), file.created.begin() + startMinuteBytes, before.created.begin())
           && file.channels == before.channels && file.formatTag == before.formatTag
           && file.bitsPerSample == before.bitsPerSample && file.part == before.part + 1;
}

bool isStillRecording (const PodcastRecord& record)
{
    // Both lists must line up file for file; an empty record never counts as still there.
    if (record.files.empty() || record.files.size() != record.fileFrames.size())
        return false;

    PodcastRecord previous;

    for (size_t i = 0; i < record.files.size(); ++i)
    {
        // A fresh record on each pass, since readRecordingInfo expects an empty one.
        PodcastRecord file;
        if (! readRecordingInfo (record.files[i], file))
            return false;

        // The first file must match the whole 24-byte created entry and the part; each later file
        // is checked against the file read before it, not against the record.
        const bool sameStart = i == 0 ? file.created == record.created && file.part == record.part
                                            && file.channels == record.channels && file.formatTag == record.formatTag
                                            && file.bitsPerSample == record.bitsPerSample
                                      : continuesRecording (file, previous);

        if (! sameStart || file.frames != record.fileFrames[i])
            return false;

        previous = std::move (file);
    }

    return true;
}

juce::String recordingKey (const juce::String& text)
{
    juce::String key;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isLayoutMark (c))
            continue;

        if (isXmlNameSafe (c))
            key += juce::String::charToString (c);
        else
            key += "u" + juce::String::toHexString ((int) c).toUpperCase();
    }
    return key;
}

bool readRecordingInfo (const juce::String& path, PodcastRecord& record)
{
    CRiffFile file;
    juce::uint32 formType = 0;
    if (file.open (path, "rb") != CFile::ok || file.readHeader (&formType, nullptr) != CFile::ok
        || formType != CRiffFile::waveId)
        return false;

    // Must come before the format is read, because "fmt " is searched forward only from where the
    // INFO list left off.
    readInfoList (file, record);

    WaveFormat format;
    // Checking the format here keeps blockAlign and byteRate non-zero for the divisions below.
    if (! readWaveFormat (file, format) || ! isRecordingFormat (format))
        return false;

    record.formatTag = format.formatTag;
    record.sampleRate = format.sampleRate;
    record.bitsPerSample = format.bitsPerSample;
    record.channels = format.channels;

    record.markers.push_back (readCuePoints (file));
    // Within this one-file record, the file starts at frame 0.
    record.fileStartFrames.push_back (0);

    if (! file.findChunk (CRiffFile::dataId, true))
        return false;

    const juce::int64 size = file.getCurrentChunk()->size;
    record.dataBytes = size;
    // Traced for 24-bit stereo: 2880000 bytes give 480000 frames and 10 whole seconds.
    record.frames = size / format.blockAlign;
    record.seconds = size / format.byteRate;
    record.fileFrames.push_back (record.frames);
    file.endChunk();
    return true;
}
}
