/*
 * Describes the sample card's recordings, each 48000 frames long, built by recording() and, for
 * the float parts, by floatParts. writeSampleCard writes them with writeRecording into a podcasts
 * folder.
 */
#include "SampleCard.h"

namespace fixtures
{
namespace
{
constexpr std::int64_t oneSecond = 48000;

RecordingSpec recording (int channels, int year, int month, int day, int hour, int minute, int second,
                         char part, std::vector<std::uint32_t> markers)
{
    RecordingSpec spec;
    spec.channels = channels;
    spec.frames = oneSecond;
    spec.year = year;
    spec.month = month;
    spec.day = day;
    spec.hour = hour;
    spec.minute = minute;
    spec.secondsByte = second;
    spec.partLetter = part;
    // A part's first frame is one second per letter after 'A', so 'B' starts at 48000 and 'C' at
    // 96000.
    spec.firstFrame = (part - 'A') * oneSecond;
    spec.cues = numberedCues (markers);
    return spec;
}
}

std::vector<CardFile> sampleCardFiles()
{
    auto floatParts = [] (char part, std::vector<std::uint32_t> markers)
    {
        auto spec = recording (2, 2023, 1, 20, 9, 0, 0, part, std::move (markers));
        // Format tag 3 with 32 bits means IEEE float samples.
        spec.formatTag = 3;
        spec.bits = 32;
        return spec;
    };

    return {
        { "PODCAST_0001.WAV", recording (2, 2021, 4, 12, 10, 15, 30, 'A', { 4800, 24000, 40000 }) },
        { "PODCAST_0002.WAV", recording (14, 2022, 9, 3, 18, 40, 5, 'A', { 12000 }) },
        { "PODCAST_0003_A.WAV", floatParts ('A', { 1000 }) },
        { "PODCAST_0003_B.WAV", floatParts ('B', { 2000, 30000 }) },
        { "PODCAST_0003_C.WAV", floatParts ('C', {}) },
        { "PODCAST_0004_B.WAV", recording (2, 2023, 5, 5, 12, 0, 0, 'B', {}) },
    };
}

bool writeSampleCard (const std::string& podcastsFolder)
{
    // Stops at the first failing file, leaving the files already written in place.
    for (const auto& file : sampleCardFiles())
        if (! writeRecording (podcastsFolder + "/" + file.name, file.spec))
            return false;
    return true;
}
}
