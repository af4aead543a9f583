// bench_card_watch
//
// The idle cost of the recordings list's card watch, which looks at the card once a second while
// the program runs: one watch tick (the folder listed and compared with the last listing, nothing
// changed) with 2000 recordings on the card against one with none, printed as a ratio; beside it
// the tick with 2000 against the tick with 1000 (about 2 when the cost grows with the recordings,
// 4 when it grows with their square), and the tick with 2000 against the bare listing of the same
// folder (the compare's share). Each card is its own folder, given as the one mounted volume; the
// lists are measured in turn round by round so that all see the same machine load, and the best
// round counts.

#include "../support/BenchSupport.h"
#include "platform/Volumes.h"
#include "ui/recordings/RecordingsList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int ticksPerRound = 20;
constexpr int rounds = 15;

/** A card folder with VANT/PODCASTS holding that many small WAV files. */
juce::File makeCard (const juce::File& parent, int recordings)
{
    const auto card = parent.getChildFile ("card" + juce::String (recordings));
    const auto podcasts = card.getChildFile ("VANT/PODCASTS");
    podcasts.createDirectory();

    for (int i = 0; i < recordings; ++i)
        podcasts.getChildFile ("PODCAST_" + juce::String (i).paddedLeft ('0', 4) + ".WAV").replaceWithText ("RIFF");

    return card;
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
        std::vector<double> listings;

        for (int round = 0; round < rounds; ++round)
        {
            for (size_t i = 0; i < sizes.size(); ++i)
            {
                useCard (cards[i]);
                ticks[i].push_back (millisecondsPerCall ([&] { lists[i]->timerCallback(); }));
            }

            listings.push_back (millisecondsPerCall ([&] {
                const auto folder = cards.back().getChildFile ("VANT/PODCASTS").getFullPathName().toStdString();
                (void) platform::filesWithExtensionIgnoringCase (folder, ".wav");
            }));
        }

        const auto none = benchsupport::best (ticks[0]), half = benchsupport::best (ticks[1]), full = benchsupport::best (ticks[2]);
        const auto listing = benchsupport::best (listings);

        if (none <= 0 || half <= 0 || listing <= 0)
        {
            std::printf ("the clock did not move\n");
            status = 1;
        }
        else
        {
            std::printf ("idle card watch, 2000 recordings / none:  %.1f\n", full / none);
            std::printf ("idle card watch, 2000 recordings / 1000:  %.2f (about 2 when linear, 4 when quadratic)\n", full / half);
            std::printf ("idle card watch / bare folder listing, 2000 recordings: %.2f (target <= 3)\n", full / listing);
        }

        lists.clear();
    }

    home.deleteRecursively();
    return status;
}
