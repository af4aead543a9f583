// The real "Halvex Pro" program under the test display, against a simulated console run by
// vant-devsim in another process, on a private bus and with a private home.

#include "ChildProcess.h"
#include "PrivateDisplay.h"
#include "X11Input.h"
#include "X11Windows.h"
#include "support/SavedPicture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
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

class CompanionProgram : public ::testing::Test
{
protected:
    /** The test display's screen: "width x height x depth". */
    explicit CompanionProgram (const std::string& screen = "1280x1024x24") : ownDisplay (screen) {}

    void SetUp() override
    {
        ASSERT_TRUE (ownDisplay.ready);

        char pattern[] = "/tmp/vgui-XXXXXX";
        home = ::mkdtemp (pattern);
        bus = home + "/bus";
        std::filesystem::create_directory (bus);

        // The program and the simulator inherit all of this.
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv ("VANT_HID_BUS", bus.c_str(), 1);
        ::setenv ("VANT_APPS_USE_LIGHT_THEME", "1", 1);

        std::vector<std::string> arguments { VANT_DEVSIM, "console" };
        arguments.insert (arguments.end(), consoleWords.begin(), consoleWords.end());
        arguments.insert (arguments.end(), { "--bus", bus });
        ASSERT_TRUE (console.start (arguments));
        ASSERT_TRUE (waitFor ([&] { return console.output().find ("plugged") != std::string::npos; }, 10000))
            << console.output();
    }

    void TearDown() override
    {
        program.stop (SIGINT, 10000);
        console.send ("quit");
        console.stop (SIGTERM, 5000);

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

    /** Writes what a window showed into the screenshot folder, for people to look at. */
    static void saveScreenshot (const WindowImage& shot, const char* name)
    {
        juce::Image image (juce::Image::RGB, shot.width, shot.height, false);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) shot.at (x, y)));

        EXPECT_TRUE (testsupport::savePicture (image, juce::File (VANT_SCREENSHOT_DIR).getChildFile (name))) << name;
    }

    /** The windows of the program under test. */
    std::vector<ShownWindow> shownWindows() { return findWindows (title, program.processId()); }

    std::vector<ShownWindow> waitForWindow()
    {
        std::vector<ShownWindow> windows;
        waitFor ([&] { windows = shownWindows(); return ! windows.empty(); }, 30000);
        return windows;
    }

    /** Waits for the one main window of a run of the program at its full height, the menu bar
        added: its id, or 0 after a failure that shows what the run wrote. */
    unsigned long waitForMainWindow (const ChildProcess& run)
    {
        std::vector<ShownWindow> windows;

        if (waitFor ([&] { windows = findWindows (title, run.processId()); return windows.size() == 1 && windows[0].height == 790 + 24; }, 30000))
            return windows[0].id;

        ADD_FAILURE() << "no main window of height 790 + 24\n" << run.output();
        return 0;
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

    /** Connected and polled twice: by then the pages have had their first data notification. */
    bool waitUntilPolled() { return waitFor ([&] { return countPolls (frames()) >= 2; }, 30000); }

    /** Clicks at a point of the window, then makes sure the program reads the click. */
    static bool clickInWindow (unsigned long window, int x, int y)
    {
        int left = 0, top = 0;
        return windowOrigin (window, left, top) && clickAt (left + x, top + y) && nudgeWindow (window);
    }

    /** Clicks at a point of the window and waits for the call-out that the click opens (the
        program's one untitled window); 0 when none shows. */
    unsigned long openCallOut (unsigned long window, int x, int y)
    {
        std::vector<ShownWindow> untitled;
        const bool opened = clickInWindow (window, x, y)
                            && waitFor ([&] { nudgeWindow (window); untitled = findWindows ("", program.processId()); return untitled.size() == 1; }, 10000);
        return opened ? untitled[0].id : 0;
    }

    /** A point of a call-out's content on the screen; the call-out's border is 16 pixels wide. */
    static juce::Point<int> onCallOut (unsigned long callOut, int x, int y)
    {
        int left = 0, top = 0;
        windowOrigin (callOut, left, top);
        return { left + 16 + x, top + 16 + y };
    }

    bool callOutShown (unsigned long window)
    {
        nudgeWindow (window);
        return ! findWindows ("", program.processId()).empty();
    }

    bool callOutCloses (unsigned long window) { return waitFor ([&] { return ! callOutShown (window); }, 10000); }

    /** What closes a call-out does so as soon as the program handles it: still there after a while
        of handling everything sent to it, it stays. */
    bool callOutStaysOpen (unsigned long window) { return ! waitFor ([&] { return ! callOutShown (window); }, 2000); }

    /** Opens the File menu from the menu bar and walks it with the keyboard: Down steps over the
        separators, Right opens the "Advanced" submenu, Return chooses. Each step waits for the
        program to show it. */
    void chooseFromFileMenu (unsigned long mainWindow, int downs, bool advanced, int downsInAdvanced)
    {
        const auto windowCount = [&] { return (int) findProcessWindows (program.processId()).size(); };
        const int alone = windowCount();

        // A menu opened by a click closes when it sees the button come up late and away from it,
        // which a loaded machine can make happen: then it is clicked again, as a person would.
        bool opened = false;

        for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
        {
            clickInWindow (mainWindow, 16, 12);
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
    }

    /** The dialog a menu item opened: the second window titled with the product name. */
    ShownWindow waitForDialog (unsigned long mainWindow)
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
    }

    bool dialogGone (unsigned long mainWindow)
    {
        return waitFor ([&] { nudgeWindow (mainWindow); return shownWindows().size() == 1; }, 15000);
    }

    /** Leaves the program alone long enough for the framework to drop the window's paint buffer:
        the window's next paint then asks for the window's place again, and the window manager
        answers as if it had been moved. */
    static void letTheWindowRest() { std::this_thread::sleep_for (std::chrono::milliseconds (4000)); }

    // Each test has a display of its own: on the shared one, other tests' windows take the keyboard
    // focus and stand over the program's window. Declared first, so that it goes last.
    PrivateDisplay ownDisplay;
    std::string home, bus;
    /** Given to the simulated console after its name. */
    std::vector<std::string> consoleWords;
    ChildProcess console, program;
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
    // The poll timer keeps its beat, so a late poll lengthens one interval and shortens the next:
    // the median stays near 250 ms on a busy machine, and a beat of 400 ms or more is plainly wrong.
    const auto median = intervals[intervals.size() / 2];
    EXPECT_GT (median, 200.0);
    EXPECT_LT (median, 375.0);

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

TEST_F (CompanionProgram, ASecondStartOfTheUserSaysItIsRunningAndExitsAndClosingTheWindowQuits)
{
    ASSERT_TRUE (startProgram (program));
    ASSERT_EQ (waitForWindow().size(), 1u) << program.output();

    // The same user: the second start says why it ends, and fails.
    ChildProcess second;
    ASSERT_TRUE (startProgram (second));
    ASSERT_TRUE (second.waitForExit (15000)) << second.output();
    EXPECT_EQ (second.exitCode(), 1) << second.output();
    EXPECT_NE (second.output().find ("Halvex Pro is already running."), std::string::npos) << second.output();

    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    EXPECT_TRUE (program.isRunning());
    const auto windows = shownWindows();
    ASSERT_EQ (windows.size(), 1u);

    // Another user (a runtime folder of its own) is not stopped by it.
    const auto otherRuntime = home + "/other-user-runtime";
    std::filesystem::create_directory (otherRuntime);
    std::filesystem::permissions (otherRuntime, std::filesystem::perms::owner_all);
    const std::string runtime = std::getenv ("XDG_RUNTIME_DIR") != nullptr ? std::getenv ("XDG_RUNTIME_DIR") : "";
    ::setenv ("XDG_RUNTIME_DIR", otherRuntime.c_str(), 1);
    ChildProcess otherUser;
    const bool otherStarted = otherUser.start ({ VANT_HALVEX_PROGRAM });
    ::setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE (otherStarted);
    EXPECT_TRUE (waitFor ([&] { return ! findWindows (title, otherUser.processId()).empty(); }, 30000)) << otherUser.output();
    otherUser.stop (SIGINT, 10000);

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

TEST_F (CompanionProgram, TheWindowManagerCannotGiveTheWindowAnotherSize)
{
    ASSERT_TRUE (startProgram (program));
    const auto window = waitForMainWindow (program);
    ASSERT_NE (window, 0ul);

    // The window tells the manager its one size, so that the manager offers no maximise and makes
    // no other size, by itself (tiling) or for another program.
    EXPECT_TRUE (waitFor ([&] { return sizeLimits (window) == SizeLimits { 320, 814, 320, 814 }; }, 10000));

    // Another program asks for a size and for full screen, then for a move, which the manager
    // grants. The manager handles the requests in order: once the window has moved, the others were
    // answered, and the window kept its size.
    int x = 0, y = 0;
    ASSERT_TRUE (windowOrigin (window, x, y));
    SizeChanges changes (window);
    ASSERT_TRUE (requestWindowSize (window, 800, 1000));
    ASSERT_TRUE (requestFullScreen (window));
    ASSERT_TRUE (requestWindowPosition (window, x + 10, y + 10));

    int movedX = x, movedY = y;
    ASSERT_TRUE (waitFor ([&] { nudgeWindow (window); return windowOrigin (window, movedX, movedY) && movedX != x; }, 10000));
    for (const auto& size : changes.sizes())
        EXPECT_EQ (size, std::make_pair (320, 814)) << testing::PrintToString (changes.sizes());
    EXPECT_TRUE (sizeLimits (window) == (SizeLimits { 320, 814, 320, 814 }));

    // The content fills the window to its bottom-right corner, in the light page's white.
    EXPECT_TRUE (waitFor ([&] {
        nudgeWindow (window);
        const auto shot = captureWindow (window);
        return shot.width == 320 && shot.at (319, 813) == 0xffffffffu; }, 10000));
}

// A run killed while saving a show left its show folder and the archive it was writing, each
// named in a record of the leftovers folder; the next start deletes both, and their records.
TEST_F (CompanionProgram, AtStartItRemovesWhatARunThatDiedLeftBehind)
{
    const juce::File folder (home + "/tmp/temp_1a2b3c"), archive (home + "/shows/.Gig_temp5e6f.hvxshow");
    const juce::File records (home + "/.cache/Vant/Leftovers");
    for (const auto& parent : { folder, archive.getParentDirectory(), records })
        ASSERT_TRUE (parent.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Intro.wav").replaceWithText ("a sound"));
    ASSERT_TRUE (archive.replaceWithText ("half an archive"));
    ASSERT_TRUE (records.getChildFile ("1.record").replaceWithText (folder.getFullPathName()));
    ASSERT_TRUE (records.getChildFile ("2.record").replaceWithText (archive.getFullPathName()));

    // Show folders are swept only from the program's temporary folder.
    ::setenv ("TMPDIR", (home + "/tmp").c_str(), 1);
    const auto started = startProgram (program);
    ::unsetenv ("TMPDIR");
    ASSERT_TRUE (started);
    ASSERT_EQ (waitForWindow().size(), 1u) << program.output();

    EXPECT_FALSE (folder.exists());
    EXPECT_FALSE (archive.exists());
    EXPECT_EQ (records.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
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

    // A copy of the sample card, given as the one volume.
    const auto card = home + "/card";
    std::filesystem::copy (VANT_SAMPLE_CARD, card, std::filesystem::copy_options::recursive);
    ::setenv ("VANT_VOLUMES", card.c_str(), 1);
    const bool started = startProgram (program);
    ::unsetenv ("VANT_VOLUMES");
    ASSERT_TRUE (started);

    const auto window = waitForMainWindow (program);
    ASSERT_NE (window, 0ul);
    ASSERT_TRUE (waitUntilPolled());

    // The "Podcasts" half of the page selector, below the menu bar.
    constexpr int menuBar = 24;
    ASSERT_TRUE (clickInWindow (window, 235, menuBar + 128));
    waitFor ([&] { nudgeWindow (window); return false; }, 1000);

    const auto shot = captureWindow (window);
    ASSERT_EQ (shot.height, 790 + menuBar);
    saveScreenshot (shot, "podcasts-page.png");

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
    EXPECT_EQ (shadedRows, 2) << "screenshot in " << VANT_SCREENSHOT_DIR;

    // The first row's call-out: a colour chosen after a rest shows in the row's strip, and the
    // call-out stays open until Escape.
    const auto callOut = openCallOut (window, 160, pageTop + rowHeight / 2);
    ASSERT_NE (callOut, 0ul);
    letTheWindowRest();
    const auto strip = [&] { return captureWindow (window).at (4 + 2, pageTop + rowHeight / 2); };
    const auto stripBefore = strip();
    const auto secondColour = onCallOut (callOut, 85, 128);
    ASSERT_TRUE (clickAt (secondColour.x, secondColour.y));
    EXPECT_TRUE (waitFor ([&] { nudgeWindow (window); return strip() != stripBefore; }, 10000));
    EXPECT_TRUE (callOutStaysOpen (window)) << "choosing a colour closed the call-out";
    ASSERT_TRUE (pressKey ("Escape"));
    EXPECT_TRUE (callOutCloses (window));
}

namespace
{
/** The program on a screen lower than its window. */
class SmallScreenProgram : public CompanionProgram
{
protected:
    SmallScreenProgram() : CompanionProgram ("1280x720x24") {}
};
}

TEST_F (SmallScreenProgram, TheWindowKeepsItsTitleBarAndMenuBarOnTheScreen)
{
    struct Case
    {
        const char* what;
        const char* storedPosition;   // "WinPos", or none
        bool centred;
    };

    // Centred on the screen, the window would have its title bar and menu bar above it; a place
    // stored on a larger screen would put the window below its bottom and past its right edge.
    const Case cases[] {
        { "first start", nullptr, true },
        { "a place stored on a larger screen", "1100 500 320 814", false },
    };

    // One run of the program for each case, each ended before the next.
    ChildProcess runs[std::size (cases)];

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        auto& run = runs[i];
        SCOPED_TRACE (c.what);

        if (c.storedPosition != nullptr)
        {
            juce::XmlElement settings ("PROPERTIES");
            auto* value = settings.createNewChildElement ("VALUE");
            value->setAttribute ("name", "WinPos");
            value->setAttribute ("val", c.storedPosition);
            ASSERT_TRUE (settings.writeTo (juce::File (home + "/.config/Vant/HALVEX PRO.settings")));
        }

        ASSERT_TRUE (startProgram (run));
        const auto window = waitForMainWindow (run);
        ASSERT_NE (window, 0ul);

        // The frame, title bar included, starts at the top of the screen and lies within its width;
        // where the window fits across, it stays centred across.
        int x = 0, y = 0, width = 0, height = 0;
        EXPECT_TRUE (waitFor ([&] { nudgeWindow (window); return frameBounds (window, x, y, width, height) && y == 0; }, 10000))
            << x << ", " << y;
        EXPECT_GE (x, 0);
        EXPECT_LE (x + width, 1280);

        int clientX = 0, clientY = 0;
        ASSERT_TRUE (windowOrigin (window, clientX, clientY));
        if (c.centred)
        {
            EXPECT_EQ (clientX, (1280 - 320) / 2);
        }

        run.stop (SIGINT, 10000);
        EXPECT_EQ (run.output().find ("Sanitizer"), std::string::npos) << run.output();
    }
}

namespace
{
// The on-screen colours of the demo's console colours; empty pads are grey.
const std::vector<std::uint32_t> firstBankColours { 0xffdd0000, 0xff388e3c, 0xff9c27b0, 0xffdafcfd,
                                                    0xff0470a2, 0xffd99825, 0xff888888, 0xff888888 };
const std::vector<std::uint32_t> secondBankColours { 0xffc6b900, 0xffff69b4, 0xff00bfa5, 0xff888888,
                                                     0xff888888, 0xff888888, 0xff888888, 0xff888888 };

/** The console with the content a new user sees. */
class DemoConsoleProgram : public CompanionProgram
{
protected:
    DemoConsoleProgram() { consoleWords = { "demo" }; }

    // The soundboard page of the normal window: below the 24-pixel menu bar, 150 pixels into the
    // main component; pads of 131 pixels in columns at 23 and 166 and rows 143 apart.
    static constexpr int pageTop = 24 + 150;

    static juce::Rectangle<int> padFace (int pad)
    {
        return { (pad % 2 == 0 ? 23 : 166) + 5, pageTop + 6 + (pad / 2) * 143 + 5, 121, 121 };
    }

    /** The face colour of the eight pads, as the window shows them. */
    std::vector<std::uint32_t> padColours (unsigned long window)
    {
        const auto image = captureWindow (window);
        std::vector<std::uint32_t> colours;

        for (int pad = 0; pad < 8; ++pad)
            colours.push_back (image.at (padFace (pad).getX() + 8, padFace (pad).getY() + 8));

        return colours;
    }

    bool waitForPadColours (unsigned long window, const std::vector<std::uint32_t>& expected)
    {
        return waitFor ([&] { nudgeWindow (window); return padColours (window) == expected; }, 30000);
    }

    /** Waits for the main window to show the first bank's pads: its id, or 0 after a failure that
        shows what the program wrote or the colours the window showed. */
    unsigned long waitForFirstBank()
    {
        const auto window = waitForMainWindow (program);

        if (window != 0 && ! waitForPadColours (window, firstBankColours))
        {
            ADD_FAILURE() << testing::PrintToString (padColours (window));
            return 0;
        }

        return window;
    }

    /** The middle of the area that shows this colour across most of a row (a label's background). */
    static juce::Point<int> middleOfColour (const WindowImage& image, std::uint32_t colour)
    {
        juce::Rectangle<int> area;

        for (int y = 0; y < image.height; ++y)
        {
            int count = 0, first = -1;

            for (int x = 0; x < image.width; ++x)
                if (image.at (x, y) == colour)
                    first = first < 0 ? x : first, ++count;

            if (count > 100)
                area = area.isEmpty() ? juce::Rectangle<int> (first, y, count, 1) : area.getUnion ({ first, y, count, 1 });
        }

        return area.getCentre();
    }
};
}

TEST_F (DemoConsoleProgram, ShowsTheConsolePadsTakesARenameAndSwitchesToTheNextBank)
{
    ASSERT_TRUE (startProgram (program));
    ASSERT_EQ (waitForWindow().size(), 1u) << program.output();

    // The first bank's colours, and a name in white on the red pad.
    const auto window = waitForFirstBank();
    ASSERT_NE (window, 0ul);
    const auto image = captureWindow (window);
    int whiteInk = 0;
    for (int y = padFace (0).getY(); y < padFace (0).getBottom(); ++y)
        for (int x = padFace (0).getX(); x < padFace (0).getRight(); ++x)
            whiteInk += image.at (x, y) == 0xffffffff ? 1 : 0;
    EXPECT_GT (whiteInk, 50);

    // A click on the pad opens its editor; a click on the name starts the edit.
    ASSERT_TRUE (clickInWindow (window, padFace (0).getCentreX(), padFace (0).getCentreY()));
    std::vector<ShownWindow> callOuts;
    ASSERT_TRUE (waitFor ([&] { callOuts = findWindows ("", program.processId()); return callOuts.size() == 1; }, 10000));
    juce::Point<int> nameLabel;
    ASSERT_TRUE (waitFor ([&] {
        nameLabel = middleOfColour (captureWindow (callOuts[0].id), 0xffeeeeee);   // the light theme's name field
        return ! nameLabel.isOrigin(); }, 10000));

    // The test display has no compositor: nothing black shows around the call-out's shape, whose
    // window is filled with the light page's white up to its corners.
    const auto callOut = captureWindow (callOuts[0].id);
    saveScreenshot (callOut, "pad-editor-callout.png");
    for (const auto& corner : { juce::Point<int> (0, 0), { callOut.width - 1, 0 }, { 0, callOut.height - 1 },
                                { callOut.width - 1, callOut.height - 1 } })
        EXPECT_EQ (callOut.at (corner.x, corner.y), 0xffffffffu) << corner.toString() << ", screenshot in " << VANT_SCREENSHOT_DIR;

    ASSERT_TRUE (clickInWindow (callOuts[0].id, nameLabel.x, nameLabel.y));

    ASSERT_TRUE (typeText ("guest chat"));
    ASSERT_TRUE (pressKey ("Return"));
    EXPECT_TRUE (waitFor ([&] {
        nudgeWindow (callOuts[0].id);
        return consoleState()["pads"][0]["name"].toString() == "guest chat"; }, 10000))
        << juce::JSON::toString (consoleState()["pads"][0]).toStdString();

    ASSERT_TRUE (pressKey ("Escape"));
    ASSERT_TRUE (waitFor ([&] { nudgeWindow (callOuts[0].id); return findWindows ("", program.processId()).empty(); }, 10000));

    // The next-bank button, centred 32 pixels from the right and 36 from the bottom of the page.
    ASSERT_TRUE (clickInWindow (window, 320 - 32, pageTop + 640 - 36));
    EXPECT_TRUE (waitForPadColours (window, secondBankColours)) << testing::PrintToString (padColours (window));
}

TEST_F (DemoConsoleProgram, ThePadEditorStaysOpenUntilAClickOutsideItEscapeOrAMoveOfTheWindow)
{
    ASSERT_TRUE (startProgram (program));
    const auto window = waitForFirstBank();
    ASSERT_NE (window, 0ul);
    ASSERT_TRUE (waitUntilPolled());

    unsigned long callOut = 0;
    const auto openEditor = [&] { return (callOut = openCallOut (window, padFace (0).getCentreX(), padFace (0).getCentreY())) != 0; };
    const auto tooltips = [&] { nudgeWindow (window); return findWindows ("tooltip", program.processId()); };

    // The send button's tooltip shows; after a rest the pointer goes on to the clear button, whose
    // tooltip takes its place.
    ASSERT_TRUE (openEditor());
    const auto send = onCallOut (callOut, 135, 293), clear = onCallOut (callOut, 220, 293);
    ASSERT_TRUE (moveTo (send.x, send.y));
    std::vector<ShownWindow> tips;
    ASSERT_TRUE (waitFor ([&] { tips = tooltips(); return tips.size() == 1; }, 10000));
    const auto sendTipWidth = tips[0].width;
    letTheWindowRest();
    ASSERT_TRUE (moveTo (clear.x, clear.y));
    EXPECT_TRUE (waitFor ([&] { tips = tooltips(); return tips.size() == 1 && tips[0].width != sendTipWidth; }, 10000))
        << "the clear button's tooltip did not show";
    EXPECT_TRUE (callOutStaysOpen (window)) << "moving from one button's tooltip to another's closed the editor";

    // A colour chosen after a rest reaches the console, with the editor open.
    letTheWindowRest();
    const auto colourBefore = juce::JSON::toString (consoleState()["pads"][0]["colour"]);
    const auto secondColour = onCallOut (callOut, 85, 123);
    ASSERT_TRUE (clickAt (secondColour.x, secondColour.y));
    EXPECT_TRUE (waitFor ([&] { nudgeWindow (window); return juce::JSON::toString (consoleState()["pads"][0]["colour"]) != colourBefore; }, 10000));
    EXPECT_TRUE (callOutStaysOpen (window)) << "choosing a colour closed the editor";

    // Escape closes it; so does a click on the window outside it (on the page's margin), and a
    // move of the window, which leaves the call-out pointing at nothing.
    ASSERT_TRUE (pressKey ("Escape"));
    EXPECT_TRUE (callOutCloses (window)) << "Escape";

    ASSERT_TRUE (openEditor());
    ASSERT_TRUE (clickInWindow (window, 10, pageTop + 300));
    EXPECT_TRUE (callOutCloses (window)) << "a click outside";

    ASSERT_TRUE (openEditor());
    int left = 0, top = 0;
    ASSERT_TRUE (windowOrigin (window, left, top));
    ASSERT_TRUE (requestWindowPosition (window, left + 40, top));
    EXPECT_TRUE (callOutCloses (window)) << "a move of the window";
}

TEST_F (DemoConsoleProgram, MenusStayOpenWhenTheWindowPaintsAfterARest)
{
    ASSERT_TRUE (startProgram (program));
    const auto window = waitForFirstBank();
    ASSERT_NE (window, 0ul);

    // What is open beside the main window: menus, call-outs.
    const auto alone = findProcessWindows (program.processId()).size();
    const auto opened = [&] { nudgeWindow (window); return findProcessWindows (program.processId()).size() - alone; };
    const auto openFileMenu = [&]
    {
        // A menu opened by a click closes when it sees the button come up late and away from it,
        // which a loaded machine can make happen: then it is clicked again, as a person would.
        for (int attempt = 0; attempt < 3; ++attempt)
            if (clickInWindow (window, 16, 12) && waitFor ([&] { return opened() == 1; }, 3000))
                return true;

        return false;
    };

    struct Case
    {
        const char* what;
        std::function<bool()> open;
        std::size_t windowsOpen;
    };

    const Case cases[] {
        { "the File menu", openFileMenu, 1 },
        { "the File and Advanced menus", [&]
          {
              if (! openFileMenu())
                  return false;

              for (int i = 0; i < 5; ++i)
                  pressKey (window, "Down");

              return pressKey (window, "Right");
          }, 2 },
        { "the pad editor's Name field's menu", [&]
          {
              const auto callOut = openCallOut (window, padFace (0).getCentreX(), padFace (0).getCentreY());
              juce::Point<int> name;

              if (callOut == 0 || ! waitFor ([&] { name = middleOfColour (captureWindow (callOut), 0xffeeeeee); return ! name.isOrigin(); }, 10000))
                  return false;

              int left = 0, top = 0;
              return windowOrigin (callOut, left, top) && clickAt (left + name.x, top + name.y)
                     && clickAt (left + name.x, top + name.y, 3);
          }, 2 },
    };

    // The bank's name as the page shows it, below the pads, where no call-out reaches; the console
    // gives it a new one for each case.
    const auto bankLabel = [&]
    {
        const auto image = captureWindow (window);
        std::vector<std::uint32_t> pixels;

        for (int y = pageTop + 640 - 64; y < pageTop + 640 - 39; ++y)
            for (int x = 60; x < 260; ++x)
                pixels.push_back (image.at (x, y));

        return pixels;
    };
    const char* bankNames[] { "Morning", "Midday", "Evening" };
    int bankName = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.open());
        ASSERT_TRUE (waitFor ([&] { return opened() == c.windowsOpen; }, 10000)) << opened();

        // The pointer rests on the page's margin (on a menu's item it keeps the menu open by
        // itself) and the window is left alone; then the console changes the bank's name, which the
        // window paints.
        int left = 0, top = 0;
        ASSERT_TRUE (windowOrigin (window, left, top) && moveTo (left + 10, top + pageTop + 300));
        letTheWindowRest();
        const auto before = bankLabel();
        console.send (std::string ("set bank 0 name ") + bankNames[bankName++]);
        console.send ("set changed 1");
        ASSERT_TRUE (waitFor ([&] { nudgeWindow (window); return bankLabel() != before; }, 10000));

        EXPECT_FALSE (waitFor ([&] { return opened() != c.windowsOpen; }, 2000)) << opened() << " windows open";

        // Escape closes what is open, the innermost first (and ends the name's edit on its way).
        for (int escapes = 0; escapes < 4 && opened() > 0; ++escapes)
        {
            const auto open = opened();
            pressKey ("Escape");
            waitFor ([&] { return opened() < open; }, 3000);
        }

        ASSERT_EQ (opened(), 0u);
    }
}

// The chooser of sounds for a pad takes several files, so its name box takes no typing: the file
// list has the keys as soon as the chooser's window has the keyboard, and End and Return there
// choose the last file, after the folders.
TEST_F (DemoConsoleProgram, TheSoundChooserListTakesTheKeysAsSoonAsItOpens)
{
    // A short tone where the chooser starts, the home folder of a new user (no documents folder).
    {
        juce::AudioBuffer<float> tone (1, 4800);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.1f));

        auto stream = std::make_unique<juce::FileOutputStream> (juce::File (home).getChildFile ("tone.wav"));
        ASSERT_TRUE (stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    }

    ASSERT_TRUE (startProgram (program));
    const auto window = waitForFirstBank();
    ASSERT_NE (window, 0ul);
    ASSERT_TRUE (waitUntilPolled());
    ASSERT_EQ ((int) consoleState()["pads"][7]["soundSize"], 0);

    // A click on the last pad, which is empty, asks for its sound.
    ASSERT_TRUE (clickInWindow (window, padFace (7).getCentreX(), padFace (7).getCentreY()));

    const auto chooser = waitForDialog (window);
    ASSERT_NE (chooser.id, 0ul) << program.output();
    ASSERT_TRUE (waitFor ([&] { return hasInputFocus (chooser.id); }, 10000));
    ASSERT_TRUE (pressKey ("End"));
    ASSERT_TRUE (pressKey ("Return"));
    EXPECT_TRUE (waitFor ([&] { nudgeWindow (window); return (int) consoleState()["pads"][7]["soundSize"] > 0; }, 30000));
}

TEST_F (CompanionProgram, TheFileMenuOpensItsItemsAndClearCurrentBankClearsTheShownBank)
{

    console.send ("set pad 3 name Drum");
    console.send ("set pad 3 size 4096");
    console.send ("set pad 11 name Other");
    ASSERT_TRUE (startProgram (program));

    const auto mainWindow = waitForMainWindow (program);
    ASSERT_NE (mainWindow, 0ul);
    ASSERT_TRUE (waitUntilPolled());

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

    // Where a window stands among the window manager's windows, the lowest first.
    const auto stackingPlace = [] (unsigned long id)
    {
        const auto stacking = propertyOf (0, "_NET_CLIENT_LIST_STACKING");
        return std::distance (stacking.begin(), std::find (stacking.begin(), stacking.end(), id));
    };

    for (const auto& item : items)
    {
        SCOPED_TRACE (item.what);
        chooseFromFileMenu (mainWindow, item.downs, item.advanced, item.downsInAdvanced);
        const auto dialog = waitForDialog (mainWindow);
        ASSERT_NE (dialog.id, 0ul) << program.output();
        EXPECT_EQ (dialog.height > 300, item.chooser) << dialog.width << " x " << dialog.height;

        // A dialog of the main window for the window manager, which keeps it above that window:
        // a click on the window's title bar leaves it on top. The manager handles requests in
        // order, so once the window has then been moved, the click was handled.
        EXPECT_EQ (propertyOf (dialog.id, "WM_TRANSIENT_FOR"), std::vector<unsigned long> { mainWindow });
        EXPECT_EQ (windowTypes (dialog.id), std::vector<std::string> { "_NET_WM_WINDOW_TYPE_DIALOG" });
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE (frameBounds (mainWindow, x, y, width, height));
        ASSERT_TRUE (clickAt (x + width / 2, y + 8));
        ASSERT_TRUE (requestWindowPosition (mainWindow, x + 10, y));
        ASSERT_TRUE (waitFor ([&] { nudgeWindow (mainWindow); int movedX = x, movedY = y, w = 0, h = 0;
                                    return frameBounds (mainWindow, movedX, movedY, w, h) && movedX != x; }, 10000));
        EXPECT_GT (stackingPlace (dialog.id), stackingPlace (mainWindow));

        // Escape is "Cancel" in choosers and confirmations alike.
        pressKey (dialog.id, "Escape");

        ASSERT_TRUE (dialogGone (mainWindow));
    }

    // Nothing reached the console's pads so far.
    auto state = consoleState();
    ASSERT_TRUE (state.isObject());
    EXPECT_EQ (state["pads"][3]["name"].toString(), "Drum");

    // "Clear Current Bank" on the bank shown at start, confirmed with Return ("OK").
    chooseFromFileMenu (mainWindow, 1, false, 0);
    const auto confirmation = waitForDialog (mainWindow);
    ASSERT_NE (confirmation.id, 0ul);
    EXPECT_LE (confirmation.height, 300);
    pressKey (confirmation.id, "Return");
    ASSERT_TRUE (dialogGone (mainWindow));

    ASSERT_TRUE (waitFor ([&] { state = consoleState(); return state["pads"][3]["name"].toString().isEmpty(); }, 15000));
    EXPECT_EQ ((int) state["pads"][3]["soundSize"], 0);
    EXPECT_EQ (state["pads"][11]["name"].toString(), "Other");
}

// A name typed into a chooser as soon as its window has the keyboard, with no click first, is the
// name the file is saved under, or the file that is opened.
TEST_F (CompanionProgram, AChooserTakesTheNameTypedAsSoonAsItOpens)
{
    ASSERT_TRUE (startProgram (program));
    const auto mainWindow = waitForMainWindow (program);
    ASSERT_NE (mainWindow, 0ul);
    ASSERT_TRUE (waitUntilPolled());

    // The choosers of a new user (no documents folder) start in the home folder.
    const juce::File folder (home);
    constexpr int settingsCommand = 21;
    const auto settingsWritten = [&]
    {
        const auto log = frames();
        return std::any_of (log.begin(), log.end(), [] (const juce::var& f) {
            return (int) f["command"] == settingsCommand && (int) f["mode"] != modeRead; });
    };

    struct Item
    {
        const char* what;
        int downs;
        bool advanced;
        int downsInAdvanced;
        const char* typed;
        std::function<bool()> done;
    };

    const Item items[] {
        { "Save Show...", 2, false, 0, "myshow", [&] { return folder.getChildFile ("myshow.hvxshow").existsAsFile(); } },
        { "Save Settings...", 5, true, 0, "myconsole", [&] { return folder.getChildFile ("myconsole.hvxsettings").existsAsFile(); } },
        { "Load Settings...", 5, true, 1, "myconsole.hvxsettings", settingsWritten },
    };

    for (const auto& item : items)
    {
        SCOPED_TRACE (item.what);
        chooseFromFileMenu (mainWindow, item.downs, item.advanced, item.downsInAdvanced);
        const auto chooser = waitForDialog (mainWindow);
        ASSERT_NE (chooser.id, 0ul) << program.output();
        ASSERT_TRUE (waitFor ([&] { return hasInputFocus (chooser.id); }, 10000));

        ASSERT_TRUE (typeText (item.typed));
        ASSERT_TRUE (pressKey ("Return"));
        ASSERT_TRUE (dialogGone (mainWindow));
        EXPECT_TRUE (waitFor ([&] { nudgeWindow (mainWindow); return item.done(); }, 15000));
    }
}
