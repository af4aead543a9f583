// bench_card_watch
//
// The idle cost of the recordings list's card watch, which looks at the card once a second while
// the program runs: one watch tick (the folder listed, each file's size and time looked at, and
// all compared with the last look, nothing changed) with 2000 recordings on the card against one
// with none, printed as a ratio; beside it the tick with 2000 against the tick with 1000 (about 2
// when the cost grows with the recordings, 4 when it grows with their square), the tick with 2000
// against the bare listing of the folder's names (the share of the looks at each file and of the
// compare), and against the listing that looks at each file, the least a watch that sees a file
// grow or a card swapped must do (the compare's share, the one with a target). Last, a tick
// that finds one of the 2000 recordings changed (its time moved) against a rebuild that reads the
// whole card, as every change cost while the watch compared names only; both then store and apply
// the known-recordings list of the settings. Each card is its own folder, given as the one mounted
// volume; the lists are measured in turn round by round so that all see the same machine load, and
// the best round counts.

#include "../support/BenchSupport.h"
#include "RecordingFixtures.h"
#include "platform/Volumes.h"
#include "ui/recordings/RecordingsList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int ticksPerRound = 20;
constexpr int rounds = 15;

juce::File podcastFile (const juce::File& card, int index)
{
    return card.getChildFile ("VANT/PODCASTS/PODCAST_" + juce::String (index).paddedLeft ('0', 4) + ".WAV");
}

/** A card folder with VANT/PODCASTS holding that many short recordings, each a minute apart. */
juce::File makeCard (const juce::File& parent, int recordings)
{
    const auto card = parent.getChildFile ("card" + juce::String (recordings));
    card.getChildFile ("VANT/PODCASTS").createDirectory();

    for (int i = 0; i < recordings; ++i)
    {
        fixtures::RecordingSpec spec;
        spec.day = 1 + i / (24 * 60);
        spec.hour = (i / 60) % 24;
        spec.minute = i % 60;
        fixtures::writeRecording (podcastFile (card, i).getFullPathName().toStdString(), spec);
    }

    return card;
}

/** Moves the file's time on by one second from its last move: the watch sees it changed. */
void touch (const juce::File& file, int count)
{
    const struct timespec times[2] { { 1600000000 + count, 0 }, { 1600000000 + count, 0 } };
    ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0);
}

/** Milliseconds per call of work, over ticksPerRound calls. */
template <typename Work>
double millisecondsPerCall (Work&& work)
{
    const auto start = Clock::now();
    for (int i = 0; i < ticksPerRound; ++i)
        work();
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count() / ticksPerRound;
}

/** The names in folder, without a look at any file: what a watch by names alone would cost. */
std::vector<std::string> bareListing (const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
        names.push_back (it->path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

void useCard (const juce::File& card)
{
    ::setenv ("VANT_VOLUMES", card.getFullPathName().toRawUTF8(), 1);
}
}

int main()
{
    // The list keeps titles in the settings: those of a scratch home, not the user's.
    const auto home = juce::File::createTempFile ("card-watch");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        const std::vector<int> sizes { 0, 1000, 2000 };
        std::vector<juce::File> cards;
        std::vector<std::unique_ptr<RecordingsList>> lists;

        for (const auto n : sizes)
        {
            cards.push_back (makeCard (home, n));
            useCard (cards.back());
            lists.push_back (std::make_unique<RecordingsList>());
            // The first scan, as the page makes it: the watch then finds nothing new.
            lists.back()->refreshRecordings();
        }

        std::vector<std::vector<double>> ticks (sizes.size());
        std::vector<double> listings, lookedAtListings;

        for (int round = 0; round < rounds; ++round)
        {
            for (size_t i = 0; i < sizes.size(); ++i)
            {
                useCard (cards[i]);
                ticks[i].push_back (millisecondsPerCall ([&] { lists[i]->timerCallback(); }));
            }

            listings.push_back (millisecondsPerCall ([&] {
                const auto folder = cards.back().getChildFile ("VANT/PODCASTS").getFullPathName().toStdString();
                (void) bareListing (folder);
            }));

            lookedAtListings.push_back (millisecondsPerCall ([&] {
                const auto folder = cards.back().getChildFile ("VANT/PODCASTS").getFullPathName().toStdString();
                (void) platform::filesWithExtensionIgnoringCase (folder, ".wav");
            }));
        }

        // One recording changed on every tick, against a rebuild that reads all of them.
        std::vector<double> changedTicks, rebuilds;
        int touches = 0;
        useCard (cards.back());

        for (int round = 0; round < rounds; ++round)
        {
            changedTicks.push_back (millisecondsPerCall ([&] {
                touch (podcastFile (cards.back(), 1234), ++touches);
                lists.back()->timerCallback();
            }));
            rebuilds.push_back (millisecondsPerCall ([&] {
                RecordingsList fresh;
                fresh.refreshRecordings();
            }));
        }

        const auto none = benchsupport::best (ticks[0]), half = benchsupport::best (ticks[1]), full = benchsupport::best (ticks[2]);
        const auto listing = benchsupport::best (listings), lookedAtListing = benchsupport::best (lookedAtListings);
        const auto changed = benchsupport::best (changedTicks), rebuild = benchsupport::best (rebuilds);

        if (none <= 0 || half <= 0 || listing <= 0 || lookedAtListing <= 0 || rebuild <= 0)
        {
            std::printf ("the clock did not move\n");
            status = 1;
        }
        else
        {
            std::printf ("idle card watch, 2000 recordings / none:  %.1f\n", full / none);
            std::printf ("idle card watch, 2000 recordings / 1000:  %.2f (about 2 when linear, 4 when quadratic)\n", full / half);
            std::printf ("idle card watch / bare folder listing, 2000 recordings: %.2f\n", full / listing);
            std::printf ("idle card watch / folder listing with a look at each file, 2000 recordings: %.2f (target <= 2)\n", full / lookedAtListing);
            std::printf ("card watch with one of 2000 recordings changed / rebuild reading all 2000: %.3f\n", changed / rebuild);
        }

        lists.clear();
    }

    home.deleteRecursively();
    return status;
}
