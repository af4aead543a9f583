// The real "Halvex Pro" program under the test display, against a simulated console run by
// vant-devsim in another process, on a private bus and with a private home.

#include "ChildProcess.h"
#include "X11Windows.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

using namespace guitest;

namespace
{
constexpr const char* title = "Halvex Pro";
constexpr int versionTarget = 1;
constexpr int padNameCommand = 2;
constexpr int bankNameCommand = 17;
constexpr int contentChangedCommand = 13;
constexpr int modeRead = 1;

// The program's windows and the console's log are read through other processes: look every 50 ms.
bool waitFor (const std::function<bool()>& done, int timeoutMs)
{
    return testsupport::waitUntil (done, timeoutMs, 50);
}

/** An X display of the test's own, with a window manager, for as long as it lives. On the shared
    display the other tests' windows come and go at any time: they take the keyboard focus (and a
    menu open in the program closes when its program loses it) and stand over the program's
    window in a screenshot. */
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        previous = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";

        for (int n = 150; n < 250 && ! ready; ++n)
        {
            const auto number = std::to_string (n);

            if (std::filesystem::exists ("/tmp/.X11-unix/X" + number) || std::filesystem::exists ("/tmp/.X" + number + "-lock"))
                continue;

            server = std::make_unique<ChildProcess>();

            if (! server->start ({ "/usr/bin/Xvfb", ":" + number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }))
                continue;

            // Another server may have taken the number meanwhile: then this one ends at once.
            ::setenv ("DISPLAY", (":" + number).c_str(), 1);
            ready = waitFor ([&] { return displayOpens() || ! server->isRunning(); }, 10000) && server->isRunning();
        }

        if (ready)
        {
            ready = windowManager.start ({ "/usr/bin/openbox" });
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
        }
    }

    ~PrivateDisplay()
    {
        windowManager.stop (SIGTERM, 5000);

        if (server != nullptr)
            server->stop (SIGTERM, 5000);

        ::setenv ("DISPLAY", previous.c_str(), 1);
    }

    bool ready = false;

private:
    std::string previous;
    std::unique_ptr<ChildProcess> server;
    ChildProcess windowManager;
};

class CompanionProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vgui-XXXXXX";
        home = ::mkdtemp (pattern);
        bus = home + "/bus";
        std::filesystem::create_directory (bus);

        // The program and the simulator inherit all of this.
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv ("VANT_HID_BUS", bus.c_str(), 1);
        ::setenv ("VANT_APPS_USE_LIGHT_THEME", "1", 1);

        ASSERT_TRUE (console.start ({ VANT_DEVSIM, "console", "--bus", bus }));
        ASSERT_TRUE (waitFor ([&] { return console.output().find ("plugged") != std::string::npos; }, 10000))
            << console.output();
    }

    void TearDown() override
    {
        program.stop (SIGINT, 10000);
        console.send ("quit");
        console.stop (SIGTERM, 5000);
        ownDisplay.reset();

        // A sanitizer report in the program fails the test even when everything else went well.
        EXPECT_EQ (program.output().find ("Sanitizer"), std::string::npos) << program.output();

        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    bool startProgram (ChildProcess& process) { return process.start ({ VANT_HALVEX_PROGRAM }); }

    /** Clicks the window's close button, then keeps the program reading its events for the time
        given (see nudgeWindow); true when the program has ended by then. */
    bool closeAndWatch (unsigned long window, int milliseconds)
    {
        if (! closeWindow (window))
            return false;

        return waitFor ([&] { nudgeWindow (window); return ! program.isRunning(); }, milliseconds);
    }

    /** The windows of the program under test. */
    std::vector<ShownWindow> shownWindows() { return findWindows (title, program.processId()); }

    std::vector<ShownWindow> waitForWindow()
    {
        std::vector<ShownWindow> windows;
        waitFor ([&] { windows = shownWindows(); return ! windows.empty(); }, 30000);
        return windows;
    }

    /** The command frames that reached the console, oldest first, from its log ("dump log": one
        JSON line per report, then a closing line). */
    std::vector<juce::var> frames()
    {
        const auto before = console.output().size();
        console.send ("dump log");
        std::string text;

        waitFor ([&]
        {
            text = console.output().substr (before);
            return text.find ("end of log") != std::string::npos;
        }, 5000);

        std::vector<juce::var> result;
        juce::StringArray lines;
        lines.addLines (juce::String (text));

        for (const auto& line : lines)
            if (const auto entry = juce::JSON::parse (line); entry["kind"].toString() == "frame")
                result.push_back (entry);

        return result;
    }

    /** The simulated console's state ("dump": one JSON line). */
    juce::var consoleState()
    {
        const auto before = console.output().size();
        console.send ("dump");
        juce::var state;

        waitFor ([&]
        {
            juce::StringArray lines;
            lines.addLines (juce::String (console.output().substr (before)));

            for (const auto& line : lines)
                if (const auto json = juce::JSON::parse (line); json.hasProperty ("console"))
                    state = json["console"];

            return ! state.isVoid();
        }, 5000);

        return state;
    }

    static int countPolls (const std::vector<juce::var>& log, size_t from = 0)
    {
        return (int) std::count_if (log.begin() + (long) from, log.end(),
                                    [] (const juce::var& f) { return (int) f["command"] == contentChangedCommand; });
    }

    std::string home, bus;
    ChildProcess console, program;
    // For a test that needs the screen or the keyboard focus to itself; gone after the program.
    std::unique_ptr<PrivateDisplay> ownDisplay;
};
}

TEST_F (CompanionProgram, ConnectsReadsTheConsoleAndPollsItUntilUnplugged)
{
    ASSERT_TRUE (startProgram (program));
    ASSERT_EQ (waitForWindow().size(), 1u) << program.output();

    // The window shows first and then grows by the menu bar.
    std::vector<ShownWindow> windows;
    EXPECT_TRUE (waitFor ([&] {
        windows = shownWindows();
        return windows.size() == 1 && windows[0].width == 320 && windows[0].height == 790 + 24; }, 10000));

    std::vector<juce::var> log;
    ASSERT_TRUE (waitFor ([&] { log = frames(); return countPolls (log) >= 8; }, 30000));

    // The version query opens the connection, then the console is read in full, then the polls.
    EXPECT_EQ ((int) log.front()["target"], versionTarget);

    const auto firstPoll = (size_t) std::distance (log.begin(), std::find_if (log.begin(), log.end(), [] (const juce::var& f) {
        return (int) f["command"] == contentChangedCommand; }));
    std::set<int> padsRead, banksRead;

    for (size_t i = 1; i < firstPoll; ++i)
    {
        if ((int) log[i]["mode"] != modeRead)
            continue;

        if ((int) log[i]["command"] == padNameCommand)
            padsRead.insert ((int) log[i]["arguments"][0]);
        else if ((int) log[i]["command"] == bankNameCommand)
            banksRead.insert ((int) log[i]["arguments"][0]);
    }

    EXPECT_EQ (padsRead.size(), 64u);
    EXPECT_EQ (banksRead.size(), 8u);

    std::vector<double> intervals;
    double last = -1;

    for (size_t i = firstPoll; i < log.size(); ++i)
    {
        if ((int) log[i]["command"] != contentChangedCommand)
            continue;

        if (last >= 0)
            intervals.push_back ((double) log[i]["timeMs"] - last);

        last = (double) log[i]["timeMs"];
    }

    ASSERT_GE (intervals.size(), 6u);
    std::sort (intervals.begin(), intervals.end());
    const auto median = intervals[intervals.size() / 2];
    EXPECT_GT (median, 200.0);
    EXPECT_LT (median, 320.0);

    // Unplugged, nothing reaches the console; plugged again, the connection starts over with the
    // version query and the polls come back.
    console.send ("unplug");
    ASSERT_TRUE (waitFor ([&] { return console.output().find ("unplugged") != std::string::npos; }, 5000));
    const auto whilePlugged = frames().size();
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    EXPECT_EQ (frames().size(), whilePlugged);
    EXPECT_TRUE (program.isRunning());

    console.send ("plug");
    ASSERT_TRUE (waitFor ([&] { log = frames(); return countPolls (log, whilePlugged) >= 2; }, 30000));
    EXPECT_EQ ((int) log[whilePlugged]["target"], versionTarget);
}

TEST_F (CompanionProgram, ASecondStartExitsAtOnceAndClosingTheWindowQuits)
{
    ASSERT_TRUE (startProgram (program));
    ASSERT_EQ (waitForWindow().size(), 1u) << program.output();

    ChildProcess second;
    ASSERT_TRUE (startProgram (second));
    ASSERT_TRUE (second.waitForExit (15000)) << second.output();
    EXPECT_EQ (second.exitCode(), 0) << second.output();

    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    EXPECT_TRUE (program.isRunning());
    const auto windows = shownWindows();
    ASSERT_EQ (windows.size(), 1u);

    // Connected and polling, no dialog open: the close button quits, and the position is stored.
    ASSERT_TRUE (waitFor ([&] { return countPolls (frames()) >= 1; }, 30000));
    ASSERT_TRUE (closeAndWatch (windows[0].id, 15000)) << program.output();
    EXPECT_EQ (program.exitCode(), 0) << program.output();

    const auto settings = juce::parseXML (juce::File (home + "/.config/Vant/HALVEX PRO.settings"));
    ASSERT_NE (settings, nullptr);
    const auto* position = settings->getChildByAttribute ("name", "WinPos");
    ASSERT_NE (position, nullptr);
    const auto tokens = juce::StringArray::fromTokens (position->getStringAttribute ("val"), false);
    ASSERT_GE (tokens.size(), 4);
    EXPECT_EQ (tokens[2], "320");
    EXPECT_EQ (tokens[3], "814");
}

TEST_F (CompanionProgram, OldFirmwareIsWarnedAboutAndTheOpenBoxHoldsTheWindowUntilUnplugged)
{
    console.send ("set version 1.3.9");
    ASSERT_TRUE (startProgram (program));

    // The warning is a box of its own, titled with the product name like the main window, which
    // is the taller of the two.
    std::vector<ShownWindow> windows;
    ASSERT_TRUE (waitFor ([&] { windows = shownWindows(); return windows.size() == 2; }, 30000)) << program.output();
    const auto mainWindow = std::max_element (windows.begin(), windows.end(), [] (const ShownWindow& a, const ShownWindow& b) {
        return a.height < b.height; })->id;

    EXPECT_FALSE (closeAndWatch (mainWindow, 1500));

    // Unplugging closes the box; then closing quits.
    console.send ("unplug");
    ASSERT_TRUE (waitFor ([&] { return shownWindows().size() == 1; }, 10000));
    ASSERT_TRUE (closeAndWatch (mainWindow, 15000)) << program.output();
    EXPECT_EQ (program.exitCode(), 0);
}

TEST_F (CompanionProgram, ThePodcastsPageListsTheRecordingsOfTheCard)
{
    // The screenshot shows what is on the screen: no other test's window may stand over it.
    ownDisplay = std::make_unique<PrivateDisplay>();
    ASSERT_TRUE (ownDisplay->ready);

    // A copy of the sample card, given as the one volume.
    const auto card = home + "/card";
    std::filesystem::copy (VANT_SAMPLE_CARD, card, std::filesystem::copy_options::recursive);
    ::setenv ("VANT_VOLUMES", card.c_str(), 1);
    const bool started = startProgram (program);
    ::unsetenv ("VANT_VOLUMES");
    ASSERT_TRUE (started);

    std::vector<ShownWindow> windows;
    ASSERT_TRUE (waitFor ([&] { windows = shownWindows(); return windows.size() == 1 && windows[0].height == 790 + 24; }, 30000))
        << program.output();
    // Connected and polled: the pages have had their first data notification.
    ASSERT_TRUE (waitFor ([&] { return countPolls (frames()) >= 2; }, 30000));

    // The "Podcasts" half of the page selector, below the menu bar.
    constexpr int menuBar = 24;
    ASSERT_TRUE (clickAt (windows[0].id, 235, menuBar + 128));
    waitFor ([&] { nudgeWindow (windows[0].id); return false; }, 1000);

    const auto shot = capture (windows[0].id);
    ASSERT_EQ (shot.height, 790 + menuBar);

    juce::Image image (juce::Image::RGB, shot.width, shot.height, false);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) shot.at (x, y)));

    const juce::File folder (VANT_SCREENSHOT_DIR);
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile ("podcasts-page.png"));
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));

    // Four recordings (the three parts are one): rows 0 and 2 are shaded, between the colour strip
    // and the text, in the recordings page's area.
    constexpr int pageTop = menuBar + 158, rowHeight = 624 / 8;
    int shadedRows = 0;
    for (int row = 0; row < 8; ++row)
    {
        const auto pixel = shot.at (4 + 14, pageTop + row * rowHeight + rowHeight / 2);
        if (pixel == 0xfff2f2f2u)
        {
            EXPECT_EQ (row % 2, 0) << row;
            ++shadedRows;
        }
    }
    EXPECT_EQ (shadedRows, 2) << "screenshot in " << folder.getFullPathName();
}

TEST_F (CompanionProgram, TheFileMenuOpensItsItemsAndClearCurrentBankClearsTheShownBank)
{
    ownDisplay = std::make_unique<PrivateDisplay>();
    ASSERT_TRUE (ownDisplay->ready);

    console.send ("set pad 3 name Drum");
    console.send ("set pad 3 size 4096");
    console.send ("set pad 11 name Other");
    ASSERT_TRUE (startProgram (program));

    std::vector<ShownWindow> windows;
    ASSERT_TRUE (waitFor ([&] { windows = shownWindows(); return windows.size() == 1 && windows[0].height == 790 + 24; }, 30000))
        << program.output();
    const auto mainWindow = windows[0].id;
    ASSERT_TRUE (waitFor ([&] { return countPolls (frames()) >= 2; }, 30000));

    const auto windowCount = [&] { return (int) findProcessWindows (program.processId()).size(); };
    const int alone = windowCount();

    // Opens the File menu from the menu bar and walks it with the keyboard: Down steps over the
    // separators, Right opens the "Advanced" submenu. Each step waits for the program to show it.
    const auto choose = [&] (int downs, bool advanced, int downsInAdvanced)
    {
        // A menu opened by a click closes when it sees the button come up late and away from it,
        // which a loaded machine can make happen: then it is clicked again, as a person would.
        bool opened = false;

        for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
        {
            clickAt (mainWindow, 16, 12);
            opened = waitFor ([&] { nudgeWindow (mainWindow); return windowCount() == alone + 1; }, 3000);
        }

        EXPECT_TRUE (opened) << "File menu";

        for (int i = 0; i < downs; ++i)
            pressKey (mainWindow, "Down");

        if (advanced)
        {
            pressKey (mainWindow, "Right");
            EXPECT_TRUE (waitFor ([&] { nudgeWindow (mainWindow); return windowCount() == alone + 2; }, 10000)) << "Advanced";

            for (int i = 0; i < downsInAdvanced; ++i)
                pressKey (mainWindow, "Down");
        }

        pressKey (mainWindow, "Return");
    };

    // The dialog an item opened: the second window titled with the product name.
    const auto waitForDialog = [&]
    {
        std::vector<ShownWindow> titled;
        waitFor ([&]
        {
            nudgeWindow (mainWindow);
            titled = shownWindows();
            return titled.size() == 2;
        }, 15000);

        const auto dialog = std::find_if (titled.begin(), titled.end(), [&] (const ShownWindow& w) { return w.id != mainWindow; });
        return dialog != titled.end() ? *dialog : ShownWindow {};
    };

    const auto dialogGone = [&] { return waitFor ([&] { nudgeWindow (mainWindow); return shownWindows().size() == 1; }, 15000); };

    struct Item
    {
        const char* what;
        int downs;
        bool advanced;
        int downsInAdvanced;
        bool chooser;   // else a confirmation, a much smaller box
    };

    const Item items[] {
        { "Save Show...", 2, false, 0, true },
        { "Load Show...", 3, false, 0, true },
        { "Restore Factory Sounds", 4, false, 0, false },
        { "Save Settings...", 5, true, 0, true },
        { "Load Settings...", 5, true, 1, true },
    };

    for (const auto& item : items)
    {
        SCOPED_TRACE (item.what);
        choose (item.downs, item.advanced, item.downsInAdvanced);
        const auto dialog = waitForDialog();
        ASSERT_NE (dialog.id, 0ul) << program.output();
        EXPECT_EQ (dialog.height > 300, item.chooser) << dialog.width << " x " << dialog.height;

        // Escape is "Cancel" in choosers and confirmations alike.
        pressKey (dialog.id, "Escape");

        ASSERT_TRUE (dialogGone());
    }

    // Nothing reached the console's pads so far.
    auto state = consoleState();
    ASSERT_TRUE (state.isObject());
    EXPECT_EQ (state["pads"][3]["name"].toString(), "Drum");

    // "Clear Current Bank" on the bank shown at start, confirmed with Return ("OK").
    choose (1, false, 0);
    const auto confirmation = waitForDialog();
    ASSERT_NE (confirmation.id, 0ul);
    EXPECT_LE (confirmation.height, 300);
    pressKey (confirmation.id, "Return");
    ASSERT_TRUE (dialogGone());

    ASSERT_TRUE (waitFor ([&] { state = consoleState(); return state["pads"][3]["name"].toString().isEmpty(); }, 15000));
    EXPECT_EQ ((int) state["pads"][3]["soundSize"], 0);
    EXPECT_EQ (state["pads"][11]["name"].toString(), "Other");
}
