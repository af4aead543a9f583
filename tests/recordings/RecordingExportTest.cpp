#include "files/LeftoverRecord.h"
#include "files/RecordingExport.h"
#include "files/ReplacementFile.h"
#include "files/SoundsCache.h"

#include "RecordingFixtures.h"
#include "TempFolder.h"
#include "WavParts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The export, with something done to its files while it copies; gives why it failed.
AudioUtils::ExportFailure exportFailure (const PodcastRecord& record, const juce::File& folder, const juce::String& name,
                                         std::function<void()> meanwhile = {})
{
    AudioUtils::ExportContext context;
    context.progress = [&meanwhile] (float)
    {
        if (meanwhile)
            std::exchange (meanwhile, {})();
    };
    folder.createDirectory();
    const auto result = AudioUtils::deinterleaveRecording (folder, record, name, context);
    EXPECT_EQ (result, context.failure == AudioUtils::ExportFailure::none);
    return context.failure;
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
// Every entry of folder, hidden ones included, with its text (or what else it is).
std::map<juce::String, juce::String> folderContents (const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::map<juce::String, juce::String> contents;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        const auto status = fs::symlink_status (f.getFullPathName().toStdString());
        auto& entry = contents[f.getFileName()];
        if (fs::is_regular_file (status))
            entry = f.loadFileAsString();
        else if (fs::is_symlink (status))
            entry = "link to " + f.getLinkedTarget().getFullPathName();
        else
            entry = fs::is_directory (status) ? "folder" : "other";
    }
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
// contents, and nothing the export wrote stays. A target that no file can replace is found before
// any old file is replaced.
TEST (RecordingExport, AFailedExportLeavesTheFolderAsItWas)
{
    TempFolder temp;
    std::vector<RecordingSpec> threeFiles { spec (14, 1000, { 10 }), spec (14, 1000), spec (14, 500) };
    auto sourceGone = writeRecording (temp["card1"], threeFiles);
    ASSERT_TRUE (juce::File (sourceGone.files[1]).deleteFile());

    // The stereo mix, 6 bytes a frame, outgrows the limit well before its end.
    std::vector<RecordingSpec> long14 { spec (14, 60000) };
    const auto diskFull = writeRecording (temp["card2"], long14);

    std::vector<RecordingSpec> short14 { spec (14, 1000) };
    const auto fine = writeRecording (temp["card3"], short14);

    const auto mic3 = [] (const juce::File& folder) { return AudioUtils::trackFile (folder, "Cut - Mic 3"); };
    const auto makeFolder = [] (const juce::File& folder)
    {
        return folder.createDirectory() && folder.getChildFile ("take.wav").replaceWithText ("inside");
    };

    // A target that no file can replace is found before anything is copied.
    const auto copiedOrExported = [&] (const juce::File& f)
    {
        bool copied = false;
        return exportFailure (fine, f, "Cut", [&] { copied = true; }) == AudioUtils::ExportFailure::none || copied;
    };

    struct Case
    {
        const char* what;
        std::function<bool (const juce::File& folder)> wentAhead;
        std::function<bool (const juce::File& folder)> prepare = [] (const juce::File&) { return true; };
    };

    const Case cases[] {
        { "the second of three source files has gone", [&] (const juce::File& f) { return exportRecording (sourceGone, f, "Cut"); } },
        { "the disk fills up", [&] (const juce::File& f) { return exportWithFileSizeLimit (diskFull, f, "Cut", 100000); } },
        { "one target is a folder", copiedOrExported,
          [&] (const juce::File& f) { return mic3 (f).deleteFile() && makeFolder (mic3 (f)); } },
        { "one target is a pipe", copiedOrExported,
          [&] (const juce::File& f) { return mic3 (f).deleteFile() && ::mkfifo (mic3 (f).getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "one target is a link to a folder", copiedOrExported,
          [&] (const juce::File& f) { return makeFolder (f.getChildFile ("sub")) && mic3 (f).deleteFile()
                                             && f.getChildFile ("sub").createSymbolicLink (mic3 (f), true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = temp.get().getChildFile (c.what);
        writeUsersFiles (folder, "Cut");
        ASSERT_TRUE (c.prepare (folder));
        const auto before = folderContents (folder);

        EXPECT_FALSE (c.wentAhead (folder));
        EXPECT_EQ (folderContents (folder), before);
        EXPECT_EQ (leftoverRecords(), 0);
    }
}

// Replacing is all or nothing: a target that cannot be replaced is found before any is, and when a
// new file cannot take its place after others have, those others get their old files back. A new
// file keeps the permissions of the old one.
TEST (RecordingExport, ReplacingTheTargetsIsAllOrNothing)
{
    TempFolder temp;
    const auto folder = temp["out"];
    const auto layout = AudioUtils::trackLayout (14);
    const auto target = [&] (const juce::String& suffix) { return AudioUtils::trackFile (folder, "Take" + suffix); };

    using Files = std::vector<std::unique_ptr<ReplacementFile>>;
    struct Case
    {
        const char* what;
        std::function<bool (Files& files)> spoil;
    };

    const Case cases[] {
        { "every new file is there", nullptr },
        { "the fifth new file has gone", [] (Files& files) { return files[4]->getFile().deleteFile(); } },
        { "the fourth target has become a folder",
          [&] (Files&) { return target (" - Mic 3").deleteFile() && target (" - Mic 3").createDirectory(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeUsersFiles (folder, "Take");
        ASSERT_EQ (::chmod (target (" - Mic 2").getFullPathName().toRawUTF8(), 0600), 0);
        std::map<juce::String, juce::String> before;

        {
            Files files;
            for (auto& track : layout)
            {
                files.push_back (std::make_unique<ReplacementFile> (target (track.suffix)));
                ASSERT_TRUE (files.back()->getFile().replaceWithText ("new" + track.suffix));
            }
            // A target that did not exist is replaced (and taken away again) as well.
            files.push_back (std::make_unique<ReplacementFile> (target (" - extra")));
            ASSERT_TRUE (files.back()->getFile().replaceWithText ("new extra"));

            if (c.spoil != nullptr)
            {
                ASSERT_TRUE (c.spoil (files));
            }
            before = folderContents (folder);

            EXPECT_EQ (ReplacementFile::replaceAll (files), c.spoil == nullptr);
        }

        auto after = folderContents (folder);
        if (c.spoil != nullptr)
        {
            // Only the new files, hidden, are gone.
            for (auto it = before.begin(); it != before.end();)
                it = it->first.startsWith (".") ? before.erase (it) : std::next (it);
            EXPECT_EQ (after, before);
        }
        else
        {
            EXPECT_EQ (after.size(), 11u);
            for (auto& track : layout)
                EXPECT_EQ (after["Take" + track.suffix + ".wav"], "new" + track.suffix);
            EXPECT_EQ (after["Take - extra.wav"], "new extra");
            EXPECT_EQ (after["notes.txt"], "notes");
        }

        struct stat info {};
        ASSERT_EQ (::stat (target (" - Mic 2").getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0600u);
        EXPECT_EQ (leftoverRecords(), 0);
        ASSERT_TRUE (folder.deleteRecursively());
    }
}

// A temporary that cannot be deleted when the export fails (its folder turned read-only, or its
// card pulled, an empty mount point left at its path) keeps its record, and the next start's sweep
// deletes it once it can.
TEST (RecordingExport, TemporariesThatCannotBeDeletedAreLeftToTheSweep)
{
    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (14, 1000) };
    const auto record = writeRecording (temp["card"], specs);
    const auto out = temp["out"];
    const auto pulled = temp["pulled"];

    const auto hiddenEntries = [] (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*");
    };

    struct Case
    {
        const char* what;
        std::function<void()> meanwhile, afterwards;
    };

    const Case cases[] {
        // A folder at each temporary's path makes its deletion fail, as a read-only folder would.
        { "the folder turns read-only",
          [&]
          {
              for (auto& hidden : hiddenEntries (out))
                  ASSERT_TRUE (hidden.deleteFile() && hidden.createDirectory() && hidden.getChildFile ("x").create());
          },
          [&]
          {
              for (auto& hidden : hiddenEntries (out))
                  ASSERT_TRUE (hidden.deleteRecursively() && hidden.replaceWithText ("half a track"));
          } },
        { "the card is pulled",
          [&] { ASSERT_TRUE (out.moveFileTo (pulled) && out.createDirectory()); },
          [&] { ASSERT_TRUE (out.deleteRecursively() && pulled.moveFileTo (out)); } },
        // A start without the card keeps the records for the start that finds it again.
        { "the card is absent at the next start",
          [&] { ASSERT_TRUE (out.moveFileTo (pulled)); },
          [&]
          {
              LeftoverRecord::sweepLeftovers();
              EXPECT_EQ (leftoverRecords(), 9);
              EXPECT_EQ (hiddenEntries (pulled).size(), 9);
              ASSERT_TRUE (pulled.moveFileTo (out));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = writeUsersFiles (out, "Pull");

        EXPECT_EQ (exportFailure (record, out, "Pull", c.meanwhile), AudioUtils::ExportFailure::failed);
        EXPECT_EQ (leftoverRecords(), 9);

        c.afterwards();
        EXPECT_EQ (hiddenEntries (out).size(), 9);
        LeftoverRecord::sweepLeftovers();
        EXPECT_EQ (folderContents (out), before);
        EXPECT_EQ (leftoverRecords(), 0);
        ASSERT_TRUE (out.deleteRecursively());
    }
}

// A track that would replace one of the recording's own files is refused before anything is
// written: by its path, through a link, or, where the card's driver gives another spelling of a
// name (or the card bound at another folder) an inode of its own, by what it holds: the same size,
// time and first bytes. A name or a folder that differs in case only is another file where the
// file system tells case apart, as here.
TEST (RecordingExport, ATrackNamedAsTheSourceIsRefused)
{
    TempFolder temp;
    std::vector<RecordingSpec> specs { spec (2, 600), spec (2, 400) };
    auto record = writeRecording (temp["card"], specs);
    ASSERT_TRUE (temp["card"].createSymbolicLink (temp["linked"], true));
    ASSERT_TRUE (temp["Card"].createDirectory());

    // Sources named as the tracks are, so that a track can have the very path of one.
    for (auto& path : record.files)
    {
        const auto named = juce::File (path).withFileExtension ("wav");
        ASSERT_TRUE (juce::File (path).moveFileTo (named));
        path = named.getFullPathName();
    }

    // A file in folder "alias" under name, standing for the source seen through another spelling:
    // a copy with the source's time, its first bytes changed or its time moved as the case says.
    const auto alias = [&temp] (const char* name, bool otherFirstByte, int secondsEarlier)
    {
        return [&temp, name, otherFirstByte, secondsEarlier]
        {
            namespace fs = std::filesystem;
            const auto source = temp.path ("card/REC0001A.wav");
            const auto copy = temp.path ("alias/" + juce::String (name) + ".wav");
            std::error_code error;
            fs::create_directories (temp.path ("alias"), error);
            fs::copy_file (source, copy, error);
            if (otherFirstByte)
                std::fstream (copy, std::ios::binary | std::ios::in | std::ios::out).put ('X');
            fs::last_write_time (copy, fs::last_write_time (source) - std::chrono::seconds (secondsEarlier), error);
            ASSERT_FALSE (error);
        };
    };

    struct Case
    {
        const char* folder;
        const char* name;
        bool refused;
        std::function<void()> prepare;
    };

    const Case cases[] {
        { "card", "REC0001A", true, {} },
        { "card", "REC0001B", true, {} },
        { "linked", "REC0001B", true, {} },
        { "alias", "podcast_0001", true, alias ("podcast_0001", false, 0) },
        { "alias", "first_byte", false, alias ("first_byte", true, 0) },
        { "alias", "earlier", false, alias ("earlier", false, 10) },
        { "card", "rec0001a", false, {} },
        { "Card", "REC0001A", false, {} },
        { "card", "REC0001", false, {} },
        { "out", "REC0001A", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.folder) + "/" + c.name);
        if (c.prepare)
            c.prepare();
        const auto before = folderContents (temp["card"]);
        const auto failure = exportFailure (record, temp[c.folder], c.name);

        if (c.refused)
        {
            EXPECT_EQ (failure, AudioUtils::ExportFailure::namesSource);
            EXPECT_EQ (folderContents (temp["card"]), before);
        }
        else
        {
            EXPECT_EQ (failure, AudioUtils::ExportFailure::none);
            const auto written = temp[c.folder].getChildFile (juce::String (c.name) + ".wav");
            const auto track = readTrack (written.getParentDirectory(), written.getFileName());
            const auto* data = track.find ("data");
            EXPECT_TRUE (data != nullptr && data->payload == fixtures::expectedTrackData (specs[0], 0, 2, 0, 1000));
            EXPECT_TRUE (written.deleteFile());
        }
        EXPECT_EQ (leftoverRecords(), 0);
    }
}

// The export copies the recording the user chose from the list: when its files no longer hold what
// the list read (a file still being copied onto the card when it was read, or one grown or cut
// since, or while the export runs), that is told, and nothing is written.
TEST (RecordingExport, ASourceThatNoLongerHoldsTheListedRecordingIsTold)
{
    const auto grow = [] (const juce::String& path)
    {
        std::ofstream file (path.toStdString(), std::ios::binary | std::ios::app);
        const std::string frames (100 * 6, '\0');
        file << frames;
        ASSERT_TRUE (file.good());
    };
    const auto cut = [] (const juce::String& path)
    {
        ASSERT_EQ (::truncate (path.toRawUTF8(), juce::File (path).getSize() - 100 * 6), 0);
    };

    struct Case
    {
        const char* what;
        std::function<void (const PodcastRecord&)> before, meanwhile;
    };

    const Case cases[] {
        { "grown since it was listed", [&] (const PodcastRecord& r) { grow (r.files[0]); }, {} },
        { "cut since it was listed", [&] (const PodcastRecord& r) { cut (r.files[1]); }, {} },
        { "grows during the export", {}, [&] (const PodcastRecord& r) { grow (r.files[1]); } },
        { "cut during the export", {}, [&] (const PodcastRecord& r) { cut (r.files[1]); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;

        // Both files declare more sample bytes than they hold, as a file still being copied does.
        std::vector<RecordingSpec> specs { spec (2, 600), spec (2, 400) };
        for (auto& s : specs)
            s.dataSizeExtra = 60000;
        const auto record = writeRecording (temp["card"], specs);
        ASSERT_EQ (record.frames, 1000);

        ASSERT_TRUE (temp["out"].createDirectory());
        ASSERT_TRUE (temp["out/Take.wav"].replaceWithText ("the old take"));
        const auto before = folderContents (temp["out"]);

        if (c.before)
            c.before (record);

        // A change made before the export is found before anything is copied.
        bool copied = false;
        const auto meanwhile = [&]
        {
            copied = true;
            if (c.meanwhile)
                c.meanwhile (record);
        };

        EXPECT_EQ (exportFailure (record, temp["out"], "Take", meanwhile), AudioUtils::ExportFailure::sourceChanged);
        EXPECT_EQ (copied, c.meanwhile != nullptr);
        EXPECT_EQ (folderContents (temp["out"]), before);
        EXPECT_EQ (leftoverRecords(), 0);
    }
}

// A recording that can no longer be reached (its card pulled before or during the export, or a
// card whose files are still listed while every read of them fails) is told as such, not as a
// recording that changed.
TEST (RecordingExport, ARecordingThatCanNoLongerBeReachedIsToldSo)
{
    const auto pull = [] (const PodcastRecord& r)
    {
        const auto card = juce::File (r.files[0]).getParentDirectory();
        ASSERT_TRUE (card.moveFileTo (card.getSiblingFile ("pulled")));
    };
    const auto unreadable = [] (const PodcastRecord& r)
    {
        ASSERT_TRUE (juce::File (r.files[1]).deleteFile() && juce::File (r.files[1]).createDirectory());
    };

    struct Case
    {
        const char* what;
        std::function<void (const PodcastRecord&)> before, meanwhile;
    };

    const Case cases[] {
        { "pulled since it was listed", pull, {} },
        { "pulled during the export", {}, pull },
        { "listed but unreadable", unreadable, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        std::vector<RecordingSpec> specs { spec (2, 600), spec (2, 400) };
        const auto record = writeRecording (temp["card"], specs);
        const auto before = writeUsersFiles (temp["out"], "Take");

        if (c.before)
            c.before (record);

        const auto meanwhile = [&]
        {
            if (c.meanwhile)
                c.meanwhile (record);
        };
        EXPECT_EQ (exportFailure (record, temp["out"], "Take", meanwhile), AudioUtils::ExportFailure::sourceGone);
        EXPECT_EQ (folderContents (temp["out"]), before);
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
