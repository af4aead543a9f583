#include "files/RecordingExport.h"
#include "files/SoundsCache.h"

#include "RecordingFixtures.h"
#include "TempFolder.h"
#include "WavParts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>

#include <sys/resource.h>

namespace
{
using fixtures::RecordingSpec;
using Bytes = std::vector<std::uint8_t>;

// Writes the parts of one recording into folder (letters A, B, C ...) and joins them as the
// recordings page does.
PodcastRecord writeRecording (const juce::File& folder, std::vector<RecordingSpec>& specs)
{
    folder.createDirectory();
    PodcastRecord joined;
    juce::int64 first = 0;
    for (size_t i = 0; i < specs.size(); ++i)
    {
        specs[i].partLetter = (char) ('A' + i);
        specs[i].firstFrame = first;
        first += specs[i].frames;

        const auto path = folder.getChildFile ("REC0001" + juce::String::charToString ((juce::juce_wchar) ('A' + i)) + ".WAV");
        EXPECT_TRUE (fixtures::writeRecording (path.getFullPathName().toStdString(), specs[i]));

        PodcastRecord part;
        EXPECT_TRUE (AudioUtils::readRecordingInfo (path.getFullPathName(), part));
        if (i == 0)
        {
            joined = part;
            joined.title = "Podcast 1";
        }
        else
        {
            const auto start = joined.frames;
            joined.dataBytes += part.dataBytes;
            joined.frames += part.frames;
            joined.seconds += part.seconds;
            joined.markers.push_back (part.markers.at (0));
            joined.fileStartFrames.push_back (start);
            joined.fileFrames.push_back (part.frames);
        }
        joined.files.push_back (path.getFullPathName());
    }
    return joined;
}

RecordingSpec spec (int channels, juce::int64 frames, std::vector<std::uint32_t> markers = {})
{
    RecordingSpec s;
    s.channels = channels;
    s.frames = frames;
    s.cues = fixtures::numberedCues (markers);
    return s;
}

Bytes text (const std::string& s) { return { s.begin(), s.end() }; }

void append (Bytes& out, const Bytes& more) { out.insert (out.end(), more.begin(), more.end()); }

void appendU32 (Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}

// The "cue " chunk and "adtl" list for markers at positions, labelled from first + 1.
Bytes markerChunks (const std::vector<std::uint32_t>& positions, const std::vector<std::string>& labels)
{
    Bytes out = text ("cue ");
    appendU32 (out, (std::uint32_t) (4 + 24 * positions.size()));
    appendU32 (out, (std::uint32_t) positions.size());
    for (std::uint32_t i = 0; i < positions.size(); ++i)
    {
        appendU32 (out, i);
        appendU32 (out, positions[i]);
        append (out, text ("data"));
        appendU32 (out, 0);
        appendU32 (out, 0);
        appendU32 (out, positions[i]);
    }
    append (out, text ("LIST"));
    appendU32 (out, (std::uint32_t) (4 + 20 * positions.size()));
    append (out, text ("adtl"));
    for (std::uint32_t i = 0; i < positions.size(); ++i)
    {
        append (out, text ("labl"));
        appendU32 (out, 12);
        appendU32 (out, i);
        auto label = text (labels[i]);
        label.resize (8, 0);
        append (out, label);
    }
    return out;
}

WavParts readTrack (const juce::File& folder, const juce::String& name)
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.existsAsFile()) << name;
    return parseWav (fixtures::readFile (file.getFullPathName().toStdString()));
}

juce::StringArray wavNames (const juce::File& folder)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

bool exportRecording (const PodcastRecord& record, const juce::File& folder, const juce::String& name,
                      juce::int64 partFrames = AudioUtils::maxPartFrames)
{
    AudioUtils::ExportContext context;
    context.partFrames = partFrames;
    folder.createDirectory();
    return AudioUtils::deinterleaveRecording (folder, record, name, context);
}
}

TEST (RecordingExport, NineTracksTakeTheirChannelsInOrder)
{
    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (14, 1001, { 10, 500 }) };
    const auto record = writeRecording (temp["card"], specs);
    ASSERT_TRUE (exportRecording (record, temp["out"], "Ep. 5"));

    const juce::StringArray suffixes { " - Bluetooth", " - Mic 1", " - Mic 2", " - Mic 3", " - Mic 4",
                                       " - Sounds", " - Stereo Mix", " - TRRS", " - USB" };
    juce::StringArray expected;
    for (auto& s : suffixes)
        expected.add ("Ep. 5" + s + ".wav");
    expected.sort (false);
    EXPECT_EQ (wavNames (temp["out"]), expected);

    struct Track { const char* suffix; int firstChannel, channels; };
    const Track tracks[] = { { " - Stereo Mix", 0, 2 }, { " - Mic 1", 2, 1 }, { " - Mic 2", 3, 1 }, { " - Mic 3", 4, 1 },
                             { " - Mic 4", 5, 1 }, { " - USB", 6, 2 }, { " - TRRS", 8, 2 }, { " - Bluetooth", 10, 2 },
                             { " - Sounds", 12, 2 } };
    for (auto& t : tracks)
    {
        const auto wav = readTrack (temp["out"], juce::String ("Ep. 5") + t.suffix + ".wav");
        ASSERT_NE (wav.find ("fmt "), nullptr);
        ASSERT_EQ (wav.find ("fmt ")->payload.size(), 16u);
        EXPECT_EQ (wav.fmtU16 (0), 1);
        EXPECT_EQ (wav.fmtU16 (2), t.channels);
        EXPECT_EQ (wav.fmtU32 (4), 48000u);
        EXPECT_EQ (wav.fmtU32 (8), 48000u * 3u * (unsigned) t.channels);
        EXPECT_EQ (wav.fmtU16 (12), 3 * t.channels);
        EXPECT_EQ (wav.fmtU16 (14), 24);

        ASSERT_NE (wav.find ("data"), nullptr);
        EXPECT_EQ (wav.find ("data")->payload, fixtures::expectedTrackData (specs[0], t.firstChannel, t.channels, 0, 1001)) << t.suffix;
        EXPECT_EQ (wav.from ("cue "), markerChunks ({ 10, 500 }, { "01    ", "02    " })) << t.suffix;
    }
}

TEST (RecordingExport, StereoRecordingsKeepTheirFormat)
{
    struct Case { const char* name; int formatTag, bits; };
    const Case cases[] = { { "pcm24", 1, 24 }, { "float", 3, 32 } };

    for (auto& c : cases)
    {
        TempFolder temp;
        auto s = spec (2, 777);
        s.formatTag = c.formatTag;
        s.bits = c.bits;
        std::vector<RecordingSpec> specs { s };
        const auto record = writeRecording (temp["card"], specs);
        ASSERT_TRUE (exportRecording (record, temp["out"], "Show"));

        EXPECT_EQ (wavNames (temp["out"]), juce::StringArray ("Show.wav")) << c.name;
        const auto wav = readTrack (temp["out"], "Show.wav");
        EXPECT_EQ (wav.fmtU16 (0), c.formatTag) << c.name;
        EXPECT_EQ (wav.fmtU16 (2), 2) << c.name;
        EXPECT_EQ (wav.fmtU32 (8), 48000u * 2u * (unsigned) c.bits / 8u) << c.name;
        EXPECT_EQ (wav.fmtU16 (12), 2 * c.bits / 8) << c.name;
        EXPECT_EQ (wav.fmtU16 (14), c.bits) << c.name;
        EXPECT_EQ (wav.find ("data")->payload, fixtures::expectedTrackData (s, 0, 2, 0, 777)) << c.name;

        // Without markers every file still carries an empty "cue " and an empty "adtl" list.
        EXPECT_EQ (wav.from ("cue "), markerChunks ({}, {})) << c.name;
    }
}

TEST (RecordingExport, PartsSplitAcrossSourceFilesWithGlobalMarkerNumbers)
{
    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (2, 1000, { 10 }), spec (2, 1000, { 5, 990 }), spec (2, 500, { 499 }) };
    const auto record = writeRecording (temp["card"], specs);
    ASSERT_EQ (record.frames, 2500);
    ASSERT_TRUE (exportRecording (record, temp["out"], "Talk", 1200));

    EXPECT_EQ (wavNames (temp["out"]), juce::StringArray ({ "Talk 2.wav", "Talk 3.wav", "Talk.wav" }));

    struct Part { const char* file; juce::int64 first, frames; std::vector<std::uint32_t> markers; std::vector<std::string> labels; };
    const Part parts[] = { { "Talk.wav", 0, 1200, { 10, 1005 }, { "01    ", "02    " } },
                           { "Talk 2.wav", 1200, 1200, { 790 }, { "03    " } },
                           { "Talk 3.wav", 2400, 100, { 99 }, { "04    " } } };
    for (auto& p : parts)
    {
        const auto wav = readTrack (temp["out"], p.file);
        EXPECT_EQ (wav.find ("data")->payload, fixtures::expectedTrackData (specs[0], 0, 2, p.first, p.frames)) << p.file;
        EXPECT_EQ (wav.from ("cue "), markerChunks (p.markers, p.labels)) << p.file;
    }
}

TEST (RecordingExport, PartBoundary)
{
    // A recording of exactly one part length gives one part; one frame more gives a second part of
    // one frame, whose marker at the boundary sits at position 0 with its global number.
    for (const juce::int64 frames : { 500, 501 })
    {
        TempFolder temp;
        std::vector<RecordingSpec> specs { spec (14, frames, { 3, 500 }) };
        const auto record = writeRecording (temp["card"], specs);
        ASSERT_TRUE (exportRecording (record, temp["out"], "B", 500));

        EXPECT_EQ (wavNames (temp["out"]).size(), frames == 500 ? 9 : 18);
        if (frames == 501)
        {
            const auto wav = readTrack (temp["out"], "B - Mic 4 2.wav");
            EXPECT_EQ (wav.find ("data")->payload, fixtures::expectedTrackData (specs[0], 5, 1, 500, 1));
            EXPECT_EQ (wav.from ("cue "), markerChunks ({ 0 }, { "02    " }));
        }
    }
}

TEST (RecordingExport, FailuresAreNotReportedAsSuccess)
{
    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (2, 600) };
    const auto record = writeRecording (temp["card"], specs);

    auto missing = record;
    missing.files[0] = temp["card/GONE.WAV"].getFullPathName();
    EXPECT_FALSE (exportRecording (missing, temp["out1"], "x"));

    // A source shorter than the record says fails instead of repeating its last frame.
    auto longer = record;
    longer.frames += 10;
    longer.fileFrames[0] += 10;
    EXPECT_FALSE (exportRecording (longer, temp["out2"], "x"));

    auto strange = record;
    strange.channels = 4;
    EXPECT_FALSE (exportRecording (strange, temp["out3"], "x"));

    // A source whose format is no recording's, even one the record agrees with, is not read: a
    // frame of no bytes would be a division by zero.
    auto noBytes = spec (2, 600);
    noBytes.bits = 0;
    const auto noBytesSource = temp["card/EMPTY.WAV"];
    ASSERT_TRUE (fixtures::writeRecording (noBytesSource.getFullPathName().toStdString(), noBytes));
    auto zeroWidth = record;
    zeroWidth.files[0] = noBytesSource.getFullPathName();
    zeroWidth.bitsPerSample = 0;
    EXPECT_FALSE (exportRecording (zeroWidth, temp["out5"], "x"));

    // Exporting the card's file onto itself is refused before anything is written.
    auto onCard = record;
    const auto source = temp["card/Show.wav"];
    ASSERT_TRUE (juce::File (record.files[0]).copyFileTo (source));
    onCard.files[0] = source.getFullPathName();
    const auto before = fixtures::readFile (source.getFullPathName().toStdString());
    EXPECT_FALSE (exportRecording (onCard, temp["card"], "Show"));
    EXPECT_EQ (fixtures::readFile (source.getFullPathName().toStdString()), before);

    auto empty = record;
    empty.frames = 0;
    EXPECT_TRUE (exportRecording (empty, temp["out4"], "x"));
    EXPECT_TRUE (wavNames (temp["out4"]).isEmpty());
}

namespace
{
// Every file of folder, hidden ones included, with its text.
std::map<juce::String, juce::String> folderContents (const juce::File& folder)
{
    std::map<juce::String, juce::String> contents;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        contents[f.getFileName()] = f.loadFileAsString();
    return contents;
}

// The user's own files in folder under the names of a 14-channel export's tracks, and one more.
std::map<juce::String, juce::String> writeUsersFiles (const juce::File& folder, const juce::String& name)
{
    EXPECT_TRUE (folder.createDirectory());
    for (auto& track : AudioUtils::trackLayout (14))
        EXPECT_TRUE (AudioUtils::trackFile (folder, name + track.suffix).replaceWithText ("the user's" + track.suffix));
    EXPECT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("notes"));
    return folderContents (folder);
}

// Runs the export with every file of this process limited to limit bytes: a write past it fails as
// it would on a full disk.
bool exportWithFileSizeLimit (const PodcastRecord& record, const juce::File& folder, const juce::String& name, rlim_t limit)
{
    rlimit old {};
    ::getrlimit (RLIMIT_FSIZE, &old);
    auto limited = old;
    limited.rlim_cur = limit;
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    ::setrlimit (RLIMIT_FSIZE, &limited);

    const auto result = exportRecording (record, folder, name);

    ::setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);
    return result;
}

int leftoverRecords()
{
    return getSoundsCacheFolder().getSiblingFile ("Leftovers").getNumberOfChildFiles (juce::File::findFiles, "*");
}
}

// An export that fails leaves the folder as it was: the user's files of the tracks' names keep their
// contents, and nothing the export wrote stays.
TEST (RecordingExport, AFailedExportLeavesTheFolderAsItWas)
{
    TempFolder temp;
    std::vector<RecordingSpec> threeFiles { spec (14, 1000, { 10 }), spec (14, 1000), spec (14, 500) };
    auto sourceGone = writeRecording (temp["card1"], threeFiles);
    ASSERT_TRUE (juce::File (sourceGone.files[1]).deleteFile());

    // The stereo mix, 6 bytes a frame, outgrows the limit well before its end.
    std::vector<RecordingSpec> long14 { spec (14, 60000) };
    const auto diskFull = writeRecording (temp["card2"], long14);

    struct Case
    {
        const char* what;
        std::function<bool (const juce::File& folder)> run;
    };

    const Case cases[] {
        { "the second of three source files has gone", [&] (const juce::File& f) { return exportRecording (sourceGone, f, "Cut"); } },
        { "the disk fills up", [&] (const juce::File& f) { return exportWithFileSizeLimit (diskFull, f, "Cut", 100000); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = temp.get().getChildFile (c.what);
        const auto before = writeUsersFiles (folder, "Cut");

        EXPECT_FALSE (c.run (folder));
        EXPECT_EQ (folderContents (folder), before);
        EXPECT_EQ (leftoverRecords(), 0);
    }
}

// A complete export replaces the files of its names, and leaves no temporary behind.
TEST (RecordingExport, ACompleteExportReplacesTheFilesOfItsNames)
{
    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (14, 1000, { 10 }) };
    const auto record = writeRecording (temp["card"], specs);
    const auto before = writeUsersFiles (temp["out"], "Take");

    ASSERT_TRUE (exportRecording (record, temp["out"], "Take"));

    const auto after = folderContents (temp["out"]);
    ASSERT_EQ (after.size(), before.size());
    EXPECT_EQ (after.at ("notes.txt"), "notes");
    EXPECT_EQ (readTrack (temp["out"], "Take - Mic 2.wav").find ("data")->payload, fixtures::expectedTrackData (specs[0], 3, 1, 0, 1000));
    for (const auto& [name, text] : after)
        EXPECT_TRUE (name == "notes.txt" || text != before.at (name)) << name;
    EXPECT_EQ (leftoverRecords(), 0);
}

TEST (RecordingExport, ARecordingCutShortExportsWhatIsThere)
{
    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (2, 700) };
    specs[0].dataSizeLess = 4;
    specs[0].dataSizeExtra = 100000;
    const auto record = writeRecording (temp["card"], specs);
    ASSERT_EQ (record.frames, 699);

    ASSERT_TRUE (exportRecording (record, temp["out"], "Pulled"));
    EXPECT_EQ (readTrack (temp["out"], "Pulled.wav").find ("data")->payload, fixtures::expectedTrackData (specs[0], 0, 2, 0, 699));
}

TEST (RecordingExport, NamesReplaceForbiddenCharacters)
{
    EXPECT_EQ (AudioUtils::trackFile (juce::File ("/tmp"), "a\\b/c:d*e?f|g<h>i\"j - Mic 1").getFileName(),
               "a_b_c_d_e_f_g_h_i_j - Mic 1.wav");
}

TEST (RecordingExport, LabelsFrom1000OnFitTheirField)
{
    TempFolder temp;
    CRiffFile track;
    ASSERT_EQ (track.open (temp["m.wav"].getFullPathName(), "wb"), CFile::ok);
    ASSERT_EQ (track.writeHeader(), CFile::ok);
    ASSERT_TRUE (AudioUtils::writeMarkers (track, { 1, 2, 3 }, 997));
    ASSERT_TRUE (AudioUtils::writeMarkers (track, { 4 }, 9999));
    ASSERT_EQ (track.close(), CFile::ok);

    const auto wav = parseWav (fixtures::readFile (temp.path ("m.wav")));
    std::vector<std::string> labels;
    for (auto& chunk : wav.chunks)
        if (chunk.id == "LIST")
            for (size_t at = 4; at + 20 <= chunk.payload.size(); at += 20)
                labels.emplace_back (chunk.payload.begin() + (long) at + 12, chunk.payload.begin() + (long) at + 20);

    EXPECT_EQ (labels, (std::vector<std::string> { std::string ("998    \0", 8), std::string ("999    \0", 8),
                                                   "1000    ", "10000   " }));
}

TEST (RecordingExport, PartsFitTheRiffSize)
{
    PodcastRecord record;
    record.sampleRate = 48000;
    record.frames = 2'000'000'000;
    record.markers = { { 1, 2, 3 } };
    record.fileStartFrames = { 0 };

    AudioUtils::ExportContext context;
    struct Case { int channels, tag, bits; bool capped; };
    for (auto c : { Case { 2, 1, 24, false }, Case { 14, 1, 24, false }, Case { 2, 3, 32, true } })
    {
        record.channels = c.channels;
        record.formatTag = c.tag;
        record.bitsPerSample = c.bits;
        const auto frames = AudioUtils::partLength (record, AudioUtils::trackLayout (c.channels), context);
        if (! c.capped)
        {
            EXPECT_EQ (frames, AudioUtils::maxPartFrames);
            continue;
        }
        EXPECT_LT (frames, AudioUtils::maxPartFrames);
        EXPECT_GT (frames, 500'000'000);
        // Header, fmt, data, the markers' chunks: all inside a 32-bit RIFF size.
        EXPECT_LE (frames * 8 + 4 + 24 + 9 + 12 + 12 + 3 * 44, 0xFFFFFFFFLL);
    }
}

TEST (RecordingExport, StopRequestEndsTheExport)
{
    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (14, 200000) };
    const auto record = writeRecording (temp["card"], specs);

    struct Worker : juce::Thread
    {
        Worker() : juce::Thread ("export") {}
        void run() override
        {
            context.thread = this;
            context.progress = [this] (float percent) { if (percent > 10) signalThreadShouldExit(); };
            result = AudioUtils::deinterleaveRecording (folder, *record, "Stop", context);
        }
        juce::File folder;
        const PodcastRecord* record = nullptr;
        AudioUtils::ExportContext context;
        std::atomic<bool> result { true };
    } worker;

    const auto before = writeUsersFiles (temp["out"], "Stop");
    worker.folder = temp["out"];
    worker.record = &record;
    worker.startThread();
    ASSERT_TRUE (worker.waitForThreadToExit (30000));
    EXPECT_FALSE (worker.result);
    EXPECT_EQ (folderContents (temp["out"]), before);
}

TEST (RecordingExport, TrackDataEqualsSoxRemix)
{
    juce::ChildProcess probe;
    if (! probe.start ("sox --version") || ! probe.waitForProcessToFinish (10000) || probe.getExitCode() != 0)
        GTEST_SKIP() << "sox is not installed";

    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (14, 4801) };
    const auto record = writeRecording (temp["card"], specs);
    ASSERT_TRUE (exportRecording (record, temp["out"], "S"));

    struct Case { const char* suffix; const char* remix; };
    for (auto c : { Case { " - Stereo Mix", "1 2" }, Case { " - Mic 3", "5" }, Case { " - Sounds", "13 14" } })
    {
        const auto soxOut = temp[juce::String ("sox") + c.suffix + ".wav"];
        juce::ChildProcess sox;
        juce::StringArray args { "sox", record.files[0], "-b", "24", soxOut.getFullPathName(), "remix" };
        args.addTokens (c.remix, " ", "");
        ASSERT_TRUE (sox.start (args));
        sox.waitForProcessToFinish (30000);
        ASSERT_EQ (sox.getExitCode(), 0u) << c.remix;

        const auto ours = readTrack (temp["out"], juce::String ("S") + c.suffix + ".wav");
        const auto theirs = parseWav (fixtures::readFile (soxOut.getFullPathName().toStdString()));
        ASSERT_NE (theirs.find ("data"), nullptr);
        EXPECT_EQ (ours.find ("data")->payload, theirs.find ("data")->payload) << c.remix;
    }
}
