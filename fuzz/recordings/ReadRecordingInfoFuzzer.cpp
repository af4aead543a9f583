// Feeds arbitrary bytes to the recording reader as a file: it must end (no endless chunk search),
// read nothing outside the file and accept only what it can describe.

#include "files/PodcastRecord.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const std::string path = []
    {
        static std::string name = "/tmp/vant-fuzz-recording-" + std::to_string (getpid()) + ".wav";
        std::atexit ([] { std::remove (name.c_str()); });
        return name;
    }();

    if (auto* file = std::fopen (path.c_str(), "wb"))
    {
        std::fwrite (data, 1, size, file);
        std::fclose (file);
    }

    PodcastRecord record;
    if (AudioUtils::readRecordingInfo (juce::String (path), record))
    {
        // What the reader accepts must describe a file of this size.
        if (record.dataBytes > (juce::int64) size || record.markers.size() != 1 || record.fileFrames.size() != 1
            || (record.channels != 2 && record.channels != 14))
            __builtin_trap();
    }
    return 0;
}
