// The real "Firmlane" program under the test display, against a simulated KQ-7 run by vant-devsim
// in another process on a private bus, driven by clicks on its window. Which page shows is read
// from the window's pixels: the gold of the texts and buttons in the places each page uses.

#include "ChildProcess.h"
#include "PrivateDisplay.h"
#include "X11Windows.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace guitest;

namespace
{
constexpr const char* title = "Vant Firmware Updater";

// Places on the 660 x 440 window.
struct Place
{
    int x, y;
};

const Place arrow { 330, 400 };   // next, bottom centre
const Place kq7Tile { 114, 240 }; // the chooser's first tile

struct Area
{
    int x, y, w, h;
};

const Area homeButtonArea { 10, 11, 66, 44 };     // top left, on pages 2, 3 and 9
const Area bottomButtonArea { 297, 374, 66, 50 }; // the arrow, or home on the result pages
const Area ringArea { 264, 363, 132, 57 };        // the progress widget
const Area headlineBand { 0, 132, 660, 22 };      // the version page's headline
const Area resultBand { 0, 264, 660, 22 };        // "Installing update...", the result headline
const Area secondLineBand { 0, 308, 660, 29 };    // the result's version line
const Area connectBand { 0, 299, 660, 20 };       // "Connect ... interface to your computer"

bool isGold (unsigned int c)
{
    const int r = (int) (c >> 16) & 255, g = (int) (c >> 8) & 255, b = (int) c & 255;
    return r > 140 && r < 200 && g > 120 && g < 175 && b > 60 && b < 120 && r > b + 50;
}

int count (const WindowImage& image, Area a, const std::function<bool (unsigned int)>& test)
{
    int n = 0;
    for (int y = a.y; y < a.y + a.h && y < image.height; ++y)
        for (int x = a.x; x < a.x + a.w && x < image.width; ++x)
            n += test (image.at (x, y)) ? 1 : 0;
    return n;
}

int gold (const WindowImage& image, Area a)
{
    return count (image, a, isGold);
}

/** The progress widget's grey ring and its gold arc. */
int ring (const WindowImage& image)
{
    return count (image, ringArea, [] (unsigned int c) { return c == 0xffdddddd || c == 0xffb3965e; });
}

/** What a page looks like, as far as these tests tell pages apart. */
struct Look
{
    const char* name;
    std::function<bool (const WindowImage&)> matches;
};

const Look homeLook { "home", [] (const WindowImage& i) { return isGold (i.at (288, 200)) && gold (i, homeButtonArea) == 0; } };
// The chooser's light grey background (greyLevel 0.935).
const Look chooserLook { "chooser", [] (const WindowImage& i) { return i.at (3, 100) == 0xffeeeeee || i.at (3, 100) == 0xffefefef; } };
const Look connectLook { "connect", [] (const WindowImage& i) {
    return gold (i, homeButtonArea) > 50 && gold (i, connectBand) > 100 && ring (i) == 0; } };
const Look connectReadyLook { "connect, arrow active", [] (const WindowImage& i) {
    return connectLook.matches (i) && gold (i, bottomButtonArea) > 150; } };
const Look versionLook { "version, needs updating", [] (const WindowImage& i) {
    return gold (i, homeButtonArea) > 50 && gold (i, headlineBand) > 100 && gold (i, connectBand) == 0; } };
const Look updatingLook { "updating", [] (const WindowImage& i) {
    return ring (i) > 500 && gold (i, homeButtonArea) == 0; } };
const Look resultLook { "result with a version line", [] (const WindowImage& i) {
    return gold (i, homeButtonArea) == 0 && ring (i) == 0 && gold (i, bottomButtonArea) > 50
           && gold (i, resultBand) > 100 && gold (i, secondLineBand) > 100; } };
const Look failedLook { "result without a version line", [] (const WindowImage& i) {
    return gold (i, homeButtonArea) == 0 && ring (i) == 0 && gold (i, bottomButtonArea) > 50
           && gold (i, resultBand) > 100 && gold (i, secondLineBand) == 0; } };

bool waitFor (const std::function<bool()>& done, int timeoutMs)
{
    return testsupport::waitUntil (done, timeoutMs, 50);
}

class UpdaterProgram : public ::testing::Test
{
protected:
    /** The test display's screen: "width x height x depth". */
    explicit UpdaterProgram (const std::string& screen = "1280x1024x24") : ownDisplay (screen) {}

    void SetUp() override
    {
        ASSERT_TRUE (ownDisplay.ready);

        char pattern[] = "/tmp/vupd-XXXXXX";
        home = ::mkdtemp (pattern);
        bus = home + "/bus";
        std::filesystem::create_directory (bus);
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("VANT_HID_BUS", bus.c_str(), 1);
    }

    void TearDown() override
    {
        program.stop (SIGINT, 10000);
        product.send ("quit");
        product.stop (SIGTERM, 5000);

        EXPECT_EQ (program.output().find ("Sanitizer"), std::string::npos) << program.output();

        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    /** The simulated KQ-7 with the given words (firmware=X.Y.Z, --fault ...), then the program. */
    void start (std::vector<std::string> productWords)
    {
        std::vector<std::string> arguments { VANT_DEVSIM, "product", "kq7", "--bus", bus };
        arguments.insert (arguments.end(), productWords.begin(), productWords.end());
        ASSERT_TRUE (product.start (arguments));
        ASSERT_TRUE (waitFor ([&] { return product.output().find ("plugged") != std::string::npos; }, 10000))
            << product.output();

        ASSERT_TRUE (program.start ({ VANT_FIRMLANE_PROGRAM }));
        // The window's client area is the fixed 660 x 440 page.
        std::vector<ShownWindow> windows;
        ASSERT_TRUE (waitFor ([&] {
            windows = findWindows (title, program.processId());
            return windows.size() == 1 && windows[0].width == 660 && windows[0].height == 440; }, 60000))
            << describeWindows (findProcessWindows (program.processId())) << program.output();
        window = windows[0].id;
        // A loaded machine makes the sanitized program slow to draw its first page.
        ASSERT_TRUE (shows (homeLook, 30000));
    }

    /** Waits for the page to show (slides take 350 ms). */
    bool shows (const Look& look, int timeoutMs = 10000)
    {
        return waitFor ([&] { raiseWindow (window); return look.matches (captureWindow (window)); }, timeoutMs);
    }

    /** Clicks once the slide that brought the page is over (the sliding page takes no clicks). */
    void click (Place at, bool withAlt = false)
    {
        juce::Thread::sleep (400);
        ASSERT_TRUE (clickWindow (window, at.x, at.y, withAlt));
    }

    /** Home, the chooser's KQ-7 tile, the start page: to the connect page with the product present. */
    void goToConnectPage (bool withAlt = false)
    {
        click (arrow);
        ASSERT_NO_FATAL_FAILURE (chooseTheProduct (withAlt));
    }

    /** From the chooser, through the start page to the connect page with the product present. */
    void chooseTheProduct (bool withAlt = false)
    {
        ASSERT_TRUE (shows (chooserLook)) << "chooser";
        click (kq7Tile, withAlt);
        ASSERT_TRUE (waitFor ([&] { raiseWindow (window); return gold (captureWindow (window), homeButtonArea) > 50; }, 10000))
            << "start page";
        click (arrow);
        ASSERT_TRUE (shows (connectReadyLook)) << "connect page";
    }

    /** From the connect page through the version page, whose headline says what will happen, to
        the updating page. */
    void startTheUpdate()
    {
        click (arrow);
        ASSERT_TRUE (shows (versionLook)) << "version page";
        click (arrow);
        ASSERT_TRUE (shows (updatingLook)) << "updating page";
    }

    juce::var dump()
    {
        const auto before = product.output().size();
        product.send ("dump");
        std::string line;
        waitFor ([&] {
            const auto text = product.output();
            const auto startAt = text.find ("\n{", before > 0 ? before - 1 : 0);
            const auto end = startAt == std::string::npos ? std::string::npos : text.find ('\n', startAt + 1);
            if (end == std::string::npos)
                return false;
            line = text.substr (startAt + 1, end - startAt - 1);
            return true;
        }, 5000);
        return juce::JSON::parse (juce::String (line));
    }

    /** What the product says it did (erase, program, restart, ...), oldest first, from its log
        ("dump log": the reports, then the product's own lines, then a closing line). */
    juce::StringArray productEvents()
    {
        const auto before = product.output().size();
        product.send ("dump log");
        std::string text;
        waitFor ([&] {
            text = product.output().substr (before);
            return text.find ("end of log") != std::string::npos;
        }, 5000);

        juce::StringArray lines, events;
        lines.addLines (juce::String (text));
        for (const auto& line : lines)
            if (const auto entry = juce::JSON::parse (line); entry.hasProperty ("event"))
                events.add (entry["event"].toString());
        return events;
    }

    /** Asks the window to close and gives the program the time to react; true when it ended. */
    bool closeAndWatch (int milliseconds)
    {
        if (! closeWindow (window))
            return false;
        return waitFor ([&] { nudgeWindow (window); return ! program.isRunning(); }, milliseconds);
    }

    // Each test has a display of its own: on the shared one, other tests' windows take the keyboard
    // focus and the pointer. Declared first, so that it goes last.
    PrivateDisplay ownDisplay;
    std::string home, bus;
    unsigned long window = 0;
    ChildProcess product, program;
};
}

// The window tells the window manager its one size, so that the manager offers no maximise and makes
// no other size (at 900 x 700 the home page's words would break apart), and keeps to it once shown.
TEST_F (UpdaterProgram, TheWindowHasOneSizeForTheWindowManager)
{
    ASSERT_NO_FATAL_FAILURE (start ({}));
    EXPECT_TRUE (waitFor ([&] { return sizeLimits (window) == SizeLimits { 660, 440, 660, 440 }; }, 10000));

    // A size asked for by another program is refused: the window keeps its own while the manager
    // answers a later request (a move) that it does grant.
    int x = 0, y = 0;
    ASSERT_TRUE (windowOrigin (window, x, y));
    SizeChanges changes (window);
    ASSERT_TRUE (requestWindowSize (window, 900, 700));
    ASSERT_TRUE (requestWindowPosition (window, x + 10, y + 10));
    int movedX = 0, movedY = 0;
    ASSERT_TRUE (waitFor ([&] { nudgeWindow (window); return windowOrigin (window, movedX, movedY) && movedX != x; }, 10000));
    for (const auto& size : changes.sizes())
        EXPECT_EQ (size, std::make_pair (660, 440)) << testing::PrintToString (changes.sizes());
    EXPECT_TRUE (shows (homeLook));
}

namespace
{
/** The program on a screen smaller than its window. */
class SmallScreenUpdater : public UpdaterProgram
{
protected:
    SmallScreenUpdater() : UpdaterProgram ("640x400x24") {}
};
}

TEST_F (SmallScreenUpdater, TheWindowKeepsItsTitleBarOnTheScreen)
{
    // Only the window: what it shows past the screen's edges cannot be read.
    ASSERT_TRUE (program.start ({ VANT_FIRMLANE_PROGRAM }));
    std::vector<ShownWindow> windows;
    ASSERT_TRUE (waitFor ([&] { windows = findWindows (title, program.processId()); return windows.size() == 1; }, 60000))
        << program.output();
    window = windows[0].id;

    // Centred, the window would reach past every edge of the screen: its frame starts at the
    // screen's top-left corner instead.
    int x = -1, y = -1, width = 0, height = 0;
    EXPECT_TRUE (waitFor ([&] { nudgeWindow (window); return frameBounds (window, x, y, width, height) && x == 0 && y == 0; }, 10000))
        << x << ", " << y;
}

TEST_F (UpdaterProgram, AnOlderProductIsUpdatedAndCannotBeClosedOnceInItsBootloader)
{
    // A slow version answer and slow pages keep the product in its bootloader long enough to try
    // closing the window before anything is written, and again while flashing.
    ASSERT_NO_FATAL_FAILURE (start ({ "firmware=1.2.2", "--fault", "late:V:2000", "--fault", "late:E:60" }));
    ASSERT_NO_FATAL_FAILURE (goToConnectPage());

    ASSERT_NO_FATAL_FAILURE (startTheUpdate());

    // Restarted into its bootloader and asked for its version; then the first page erased.
    const auto did = [&] (const char* prefix) {
        return [this, prefix] {
            for (const auto& e : productEvents())
                if (e.startsWith (prefix))
                    return true;
            return false;
        };
    };
    for (const auto* moment : { "V", "E " })
    {
        ASSERT_TRUE (waitFor (did (moment), 15000)) << product.output();
        EXPECT_FALSE (closeAndWatch (1000)) << "closing is refused after " << moment;
    }

    ASSERT_TRUE (shows (resultLook, 60000));
    const auto state = dump();
    EXPECT_TRUE ((bool) state["flashEqualsImage"]) << juce::JSON::toString (state);
    EXPECT_EQ (state["flashVersion"].toString(), "1.2.3");

    EXPECT_TRUE (closeAndWatch (10000)) << "after the result, closing quits";
}

TEST_F (UpdaterProgram, AnEqualVersionGoesStraightToTheUpToDatePage)
{
    ASSERT_NO_FATAL_FAILURE (start ({ "firmware=1.2.3" }));
    ASSERT_NO_FATAL_FAILURE (goToConnectPage());

    click (arrow);
    ASSERT_TRUE (shows (resultLook));
}

TEST_F (UpdaterProgram, AltOnTheChooserAsksBeforeInstallingTheSameVersion)
{
    ASSERT_NO_FATAL_FAILURE (start ({ "firmware=1.2.3" }));
    ASSERT_NO_FATAL_FAILURE (goToConnectPage (true));

    click (arrow);
    ASSERT_TRUE (shows (versionLook)) << "the headline asks whether to install the same version";
}

TEST_F (UpdaterProgram, ARefusedEraseEndsOnTheFailedPage)
{
    ASSERT_NO_FATAL_FAILURE (start ({ "firmware=1.2.2", "--fault", "nak-erase:5" }));
    ASSERT_NO_FATAL_FAILURE (goToConnectPage());

    ASSERT_NO_FATAL_FAILURE (startTheUpdate());
    ASSERT_TRUE (shows (failedLook, 60000));
    EXPECT_FALSE ((bool) dump()["flashEqualsImage"]);
}

TEST_F (UpdaterProgram, AnUpdateCutOffIsOfferedAgainWhenTheProductIsBack)
{
    ASSERT_NO_FATAL_FAILURE (start ({ "firmware=1.2.2", "--fault", "vanish:5" }));
    ASSERT_NO_FATAL_FAILURE (goToConnectPage());

    ASSERT_NO_FATAL_FAILURE (startTheUpdate());
    ASSERT_TRUE (shows (failedLook, 60000));

    // Back, in its bootloader with five pages of the new image: it must be given the image again.
    product.send ("plug");
    click (arrow); // home, at the bottom of the result page
    ASSERT_NO_FATAL_FAILURE (chooseTheProduct());
    ASSERT_NO_FATAL_FAILURE (startTheUpdate()); // the version page asks for the firmware to be installed
    ASSERT_TRUE (shows (resultLook, 60000));
    EXPECT_TRUE ((bool) dump()["flashEqualsImage"]);
}

TEST_F (UpdaterProgram, UnpluggingOnTheVersionPageGoesBackToTheConnectPage)
{
    ASSERT_NO_FATAL_FAILURE (start ({ "firmware=1.2.2" }));
    ASSERT_NO_FATAL_FAILURE (goToConnectPage());

    click (arrow);
    ASSERT_TRUE (shows (versionLook));
    product.send ("unplug");
    ASSERT_TRUE (shows (connectLook));
    raiseWindow (window);
    EXPECT_FALSE (connectReadyLook.matches (captureWindow (window))) << "the arrow waits for the product";

    product.send ("plug");
    EXPECT_TRUE (shows (connectReadyLook));
}
