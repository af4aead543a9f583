#include "files/Settings.h"

#include "files/RegularFileInputStream.h"
#include "files/SafeXmlText.h"

#include "platform/FileReplace.h"

JUCE_IMPLEMENT_SINGLETON (Settings)

namespace
{
const juce::String lastSaveKey { "LastSavePosition" };
const juce::String lastLoadKey { "LastLoadPosition" };

// Per user, XML, saved at every change.
juce::PropertiesFile::Options storageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "HALVEX PRO";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // The framework would put the maker's folder straight into the home folder; desktop settings
    // belong in the user's configuration folder. An absolute folder name replaces the default parent.
    auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (! juce::File::isAbsolutePath (configHome))
        configHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config").getFullPathName();

    options.folderName = juce::File (configHome).getChildFile ("Vant").getFullPathName();
    return options;
}
}

Settings::Settings()
{
    setAsideUnsafeFile();
}

void Settings::setAsideUnsafeFile()
{
    // A settings file holding more than a few thousand recordings' titles is no file of ours.
    constexpr int maxBytes = 4 << 20;
    constexpr int maxDepth = 8;

    // The file's text goes to the framework's parser, which must never see text that could
    // overflow its stack or fill the memory (see isSafeXmlText); every save parses again each
    // value that begins like XML (SettingsFile). A file with such text is kept under another
    // name, and the settings start from their defaults.
    const auto file = storageOptions().getDefaultFile();
    safeXml.reset();

    if (! file.exists())
        return;

    // Read only as a plain file: a FIFO in its place would hold the start for ever, and is set
    // aside as unsafe text is. An empty file holds the defaults.
    const auto in = RegularFileInputStream::open (file);

    if (in != nullptr && in->getTotalLength() == 0)
        return;

    const auto text = in != nullptr ? readSafeXmlText (*in, maxBytes, maxDepth) : juce::String();
    bool safe = text.isNotEmpty();
    auto xml = safe ? juce::parseXML (text) : nullptr;

    if (xml != nullptr)
        for (const auto* value : xml->getChildIterator())
            for (int i = 0; i < value->getNumAttributes(); ++i)
                if (const auto v = value->getAttributeValue (i); v.trimStart().startsWithChar ('<'))
                    safe = safe && isSafeXmlText (v, maxBytes, maxDepth);

    if (safe)
    {
        safeXml = std::move (xml);
        return;
    }

    // Every refused file is kept, each under a name of its own: an earlier one is never replaced.
    constexpr int maxRefusedCopies = 100;

    for (int n = 1; n <= maxRefusedCopies; ++n)
    {
        const auto aside = file.getSiblingFile (file.getFileName() + ".refused" + (n > 1 ? "-" + juce::String (n) : juce::String()));

        if (! aside.exists() && file.moveFileTo (aside))
            return;
    }

    // Neither read nor saved over: the user's file stays as it is for them to look at, and the
    // changes of this run are lost rather than it.
    unsafeFileKept = true;
    juce::Logger::writeToLog ("The settings file " + file.getFullPathName()
                              + " is not safe to read and could not be moved aside: the settings start from"
                                " their defaults and are not saved in this run");
}

Settings::~Settings()
{
    getUserSettings().setValue ("PAD MODES", "L,L,L,L,L,L,L,L");
    userSettings.reset();
    clearSingletonInstance();
}

SettingsFile& Settings::getUserSettings()
{
    // Without a file the values stay in memory. A settings file that is a symbolic link stays one:
    // the file it leads to is saved.
    if (userSettings == nullptr)
    {
        const auto options = storageOptions();
        const auto file = options.getDefaultFile().getFullPathName().toStdString();
        userSettings = std::make_unique<SettingsFile> (unsafeFileKept ? juce::File()
                                                                      : juce::File (juce::String (platform::linkedFile (file).string())),
                                                       std::move (safeXml), options);
    }

    return *userSettings;
}

bool Settings::getSyncTime()        { return getUserSettings().getBoolValue ("SyncTime", true); }
bool Settings::getUseTooltips()     { return getUserSettings().getBoolValue ("Use Tooltips", true); }
bool Settings::getSmallWindowMode() { return getUserSettings().getBoolValue ("Small Window Mode", false); }

void Settings::setLastSavePosition (const juce::File& folder) { storeFolder (lastSaveKey, folder); }
void Settings::setLastLoadPosition (const juce::File& folder) { storeFolder (lastLoadKey, folder); }
juce::File Settings::getLastSavePosition()                    { return storedFolder (lastSaveKey); }
juce::File Settings::getLastLoadPosition()                    { return storedFolder (lastLoadKey); }

void Settings::storeFolder (const juce::String& key, const juce::File& folder)
{
    if (! folder.isDirectory())
    {
        // Callers hand over the folder of a chosen file; anything else is their mistake.
        jassertfalse;
        return;
    }

    getUserSettings().setValue (key, folder.getFullPathName());
}

juce::File Settings::storedFolder (const juce::String& key)
{
    const auto path = getUserSettings().getValue (key);

    if (juce::File::isAbsolutePath (path))
        if (const juce::File folder (path); folder.isDirectory())
            return folder;

    // A new desktop user may have no documents folder yet: a chooser opened on a missing folder
    // shows nothing and saves nowhere.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
