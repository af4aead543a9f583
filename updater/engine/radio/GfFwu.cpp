/*
 * Runs the host side of the module's firmware-update handshake, device announcements and file
 * selection; the transfer handlers share its device, file and transfer lists. Every subscribed
 * handler is wrapped so that each mail restarts or stops the silence timer, depending on whether
 * an update is still wanted. An enabled announcement scans the search patterns, picks a file with
 * selectFile, answers with an update request and reports the status hook. init must run first
 * because it sets up both timers, and cleanUp reports each device gone before dropping it.
 */
#include "engine/radio/GfFwu.h"

#include "engine/radio/GfMailFields.h"
#include "engine/radio/GfTrace.h"

#include <juce_core/juce_core.h>

#include <algorithm>

using namespace gfmail;

namespace
{
void traceDescriptor (const char* which, const FwuImageDescriptor& d)
{
    // A device id with no known type name is traced with an empty name.
    const auto* name = moduleTypeName (d.deviceId);
    // Three link-date bytes follow a literal 20, and the last two are printed as a colon pair;
    // each byte is printed as two hex digits.
    gfTrace ("FWU:   %s: DeviceId=%X %s LD=20%02X%02X%02X %02X:%02X Offset=%X Start=%X Size=%X", which,
             static_cast<unsigned> (d.deviceId), name != nullptr ? name : "", d.linkDate[0], d.linkDate[1], d.linkDate[2],
             d.linkDate[3], d.linkDate[4], static_cast<unsigned> (d.offset), static_cast<unsigned> (d.start),
             static_cast<unsigned> (d.size));
}

bool describes (const FwuImageDescriptor& d, std::uint32_t deviceId, std::uint32_t start, std::uint32_t size)
{
    // Offset and link date are not compared: a file matches a request on id, start and size alone.
    return d.deviceId == deviceId && d.start == start && d.size == size;
}
}

const char* GfFwu::statusText (int status)
{
    static const char* const texts[] = { "Up to date", "No files found", "No files matching", "Update pending", "Update in progress",
                                         "No device",  "No response",    "Unknown",           "No capability",  "Blocked" };
    // Indexed by DeviceStatus value, so 9 gives Blocked; a negative value or 10 and above gives
    // <unknown>.
    return status >= 0 && status < static_cast<int> (std::size (texts)) ? texts[status] : "<unknown>";
}

const char* GfFwu::progressText (int state)
{
    static const char* const texts[] = { "Idle", "Checking", "Writing", "Verifying", "N/A" };
    // Indexed by ProgressState value; anything outside 0 to 4 gives <unknown>.
    return state >= 0 && state < static_cast<int> (std::size (texts)) ? texts[state] : "<unknown>";
}

const char* GfFwu::fwuModeText (int mode)
{
    switch (mode)
    {
        // 255 is the value a Device starts with and the one given to a device that has gone.
        case 255: return "None";
        case 0: return "FWU";
        case 1: return "Main";
        case 0x10: return "FWU+AUX";
        case 0x11: return "Main+AUX";
        default: return "<unknown>";
    }
}

GfFwu::GfFwu() : GfDescriptor (gfComponentBaseName, "GfFwu", 4) {}

void GfFwu::setStatusHook (Hook hook)
{
    // The runtime lock keeps a replacement from racing an event that is calling the hook.
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    statusHookFn = std::move (hook);
}

void GfFwu::setProgressHook (Hook hook)
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    progressHookFn = std::move (hook);
}

void GfFwu::setComponentStatusHook (std::function<void (std::uint8_t)> hook)
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    componentStatusFn = std::move (hook);
}

void GfFwu::statusHook (std::uint8_t status)
{
    // With no hook set, the component status is dropped.
    if (componentStatusFn)
        componentStatusFn (status);
}

//==============================================================================
int GfFwu::CmdRemovePath (const char* path)
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    gfTrace ("FWU: CmdRemovePath %s", path != nullptr ? path : "(null)");
    // Removing a path that was never added changes nothing and still returns 0.
    if (path == nullptr)
        patterns.clear();
    else
        patterns.erase (std::remove (patterns.begin(), patterns.end(), std::string (path)), patterns.end());
    return 0;
}

int GfFwu::CmdAddPath (const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    gfTrace ("FWU: CmdAddPath %s", path.c_str());
    // Duplicates are skipped so that a scan searches each folder pattern only once.
    if (std::find (patterns.begin(), patterns.end(), path) == patterns.end())
        patterns.push_back (path);
    return 0;
}

int GfFwu::CmdEnable (int enable)
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    gfTrace ("FWU: CmdEnable %X", static_cast<unsigned> (enable));
    enabled = enable != 0;
    // Either change restarts at once: enabling begins the handshake, and disabling sends enable
    // (0, 0) and forgets the found files.
    fwuRestart();
    return 0;
}

int GfFwu::GetDevice (std::uint16_t deviceNr, Device& device) const
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    gfTrace ("FWU: GetDevice %u 0x%X", deviceNr, static_cast<unsigned> (deviceNr));
    // Searched by number alone; the id is not checked.
    for (const auto& d : devices)
        if (d.deviceNr == deviceNr)
        {
            // The caller gets a copy, so later events do not change it.
            device = d;
            return 0;
        }
    return 10;
}

void GfFwu::forEachDevice (const std::function<void (const Device&)>& f) const
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    // f runs with the runtime lock held.
    for (const auto& d : devices)
        f (d);
}

//==============================================================================
void GfFwu::init()
{
    patterns.clear();
    files.clear();
    // Refusals are forgotten too, so a file refused in an earlier run may be offered again.
    refusedFiles.clear();
    devices.clear();
    transfers.clear();
    enabled = handshakePending = featuresConfirmed = false;
    // The enable timer retries the handshake and the silence timer ends a stalled update; handlers
    // start both later, so they must exist before any mail arrives.
    gfTimerInit (enableTimer, "EN", [this] { fwuRestart(); }, this);
    gfTimerInit (silenceTimer, "SIL", [this] { moduleSilent(); }, this);
}

void GfFwu::cleanUp()
{
    // The timers stop first so that neither fires into lists that are being emptied.
    gfTimerStop (enableTimer);
    gfTimerStop (silenceTimer);
    transfers.clear();
    // Each record is told gone before it is dropped; a hook may look at the list meanwhile.
    while (! devices.empty())
    {
        auto& device = devices.front();
        // Mode 255 makes the main part hold the status, so status() reads the noDevice written
        // here.
        device.fwuMode = 255;
        device.main.status = noDevice;
        statusEvent (device);
        devices.erase (devices.begin());
    }
    files.clear();
    patterns.clear();
}

std::vector<GfDescriptor::Subscription> GfFwu::subscriptions()
{
    std::vector<Subscription> list {
        { API_FWU_ENABLE_CFM, 3, [this] (const std::uint8_t* m, std::size_t) { onEnableConfirm (m); } },
        { API_FWU_DEVICE_NOTIFY_IND, 27, [this] (const std::uint8_t* m, std::size_t) { onDeviceNotify (m); } },
        { API_FWU_UPDATE_IND, 26, [this] (const std::uint8_t* m, std::size_t) { onUpdateIndication (m); } },
        { API_FWU_GET_BLOCK_IND, 16, [this] (const std::uint8_t* m, std::size_t) { onGetBlock (m); } },
        { API_FWU_GET_CRC_IND, 16, [this] (const std::uint8_t* m, std::size_t) { onGetCrc (m); } },
        { API_FWU_COMPLETE_IND, 6, [this] (const std::uint8_t* m, std::size_t) { onComplete (m); } },
        { API_FWU_STATUS_IND, 5, [this] (const std::uint8_t* m, std::size_t n) { onStatus (m, n); } },
        { API_FWU_MULTI_CRC_IND, 13, [this] (const std::uint8_t* m, std::size_t n) { onMultiCrc (m, n); } },
        { API_FWU_SET_FEATURES_CFM, 4, [this] (const std::uint8_t* m, std::size_t) {
              // Any other result byte leaves featuresConfirmed false, and the next enable confirm
              // then reports the API mismatch.
              if (m[2] == 0)
                  featuresConfirmed = true;
          } },
        { RM_EAP_TARGET_RESET_IND, 2, [this] (const std::uint8_t*, std::size_t) { fwuRestart(); } },
    };

    // Every mail from the module shows that it still works: the wait for the next one starts anew.
    for (auto& subscription : list)
        subscription.handler = [this, handler = std::move (subscription.handler)] (const std::uint8_t* m, std::size_t n) {
            // The handler runs first, so the timer is judged on the statuses it has just set: a
            // refusal that leaves no device pending stops the timer.
            handler (m, n);
            heardFromModule();
        };
    return list;
}

//==============================================================================
bool GfFwu::updateWanted() const
{
    // An update is wanted while the status part of any device reads pending or in progress.
    return std::any_of (devices.begin(), devices.end(),
                        [] (const Device& d) { return d.status() == updatePending || d.status() == updateInProgress; });
}

void GfFwu::heardFromModule()
{
    // Restarting on each sign of life makes silenceLimitMs the longest gap allowed, not the
    // longest update.
    if (updateWanted())
        gfTimerStart (silenceTimer, silenceLimitMs);
    else
        gfTimerStop (silenceTimer);
}

// The module went silent in the middle of an update: what it was asked for will not come, so the
// devices still waiting end with no response, and a request that comes after all goes unanswered.
void GfFwu::moduleSilent()
{
    gfTrace ("FWU: Nothing from the module for %u ms", static_cast<unsigned> (silenceLimitMs));
    // With no transfers left, later block or CRC requests find no context and go unanswered.
    transfers.clear();
    for (auto& device : devices)
        if (device.status() == updatePending || device.status() == updateInProgress)
        {
            device.statusPart().status = noResponse;
            device.progressState = idle;
            statusEvent (device);
        }
}

//==============================================================================
// The enable handshake: the features request, then enable (0, 0); its confirm with the features
// confirmed leads to the final enable (1, 3). A module that does not answer is asked again every
// 4000 ms.
void GfFwu::fwuRestart()
{
    // Every restart drops the transfers in flight, so requests carrying their contexts are
    // ignored.
    transfers.clear();

    if (enabled)
    {
        featuresConfirmed = false;
        Writer (programId, API_FWU_SET_FEATURES_REQ, 3).put8 (1).send();
        // The next enable confirm is taken as the answer to this first stage.
        handshakePending = true;
        Writer (programId, API_FWU_ENABLE_REQ, 4).put8 (0).put8 (0).send();
        // Without a confirm within 4000 ms the timer calls fwuRestart, which sends the whole
        // handshake again.
        gfTimerStart (enableTimer, 4000);
    }
    else
    {
        handshakePending = false;
        Writer (programId, API_FWU_ENABLE_REQ, 4).put8 (0).put8 (0).send();
        gfTimerStop (enableTimer);
        // Found files are forgotten, so the next enable scans afresh.
        files.clear();
    }
}

void GfFwu::onEnableConfirm (const std::uint8_t*)
{
    // A confirm outside the first stage answers either the final enable or a disable, and it ends
    // the retries.
    if (! handshakePending)
    {
        gfTimerStop (enableTimer);
        return;
    }

    if (featuresConfirmed)
    {
        handshakePending = false;
        // handshakePending is already false, so this enable's confirm only stops the timer. Until
        // then the timer repeats the whole handshake.
        Writer (programId, API_FWU_ENABLE_REQ, 4).put8 (1).put8 (3).send();
        gfTimerStart (enableTimer, 4000);
        return;
    }

    const char* banner = "FWU: ######################################################################## ";
    gfTrace ("%s", banner);
    gfTrace ("FWU: # ERROR: API mismatch.");
    gfTrace ("FWU: # This application was built for 16-bit terminal IDs.");
    gfTrace ("FWU: # Connect a target device that supports 16-bit terminal IDs.");
    gfTrace ("%s", banner);
    // The retries stop, and the engine stays as it is until CmdEnable or a target reset restarts
    // it.
    gfTimerStop (enableTimer);
}

//==============================================================================
GfFwu::Announcement GfFwu::readAnnouncement (const std::uint8_t* at)
{
    // Fields are read at offsets from at: number 2 bytes, id 4, target data 4, mode 1, link date
    // 5, then range start and size 4 each, 24 bytes in all.
    Announcement a {};
    a.deviceNr = get16 (at);
    a.deviceId = get32 (at + 2);
    a.targetData = get32 (at + 6);
    a.fwuMode = at[10];
    std::copy (at + 11, at + 16, a.linkDate.begin());
    a.rangeStart = get32 (at + 16);
    a.rangeSize = get32 (at + 20);
    return a;
}

GfFwu::Transfer GfFwu::transferFor (const Announcement& a)
{
    // The file, descriptor, ranges and counters keep their defaults, for selectFile and the update
    // indication to fill.
    Transfer t;
    t.deviceNr = a.deviceNr;
    t.deviceId = a.deviceId;
    t.targetData = a.targetData;
    t.fwuMode = a.fwuMode;
    t.linkDate = a.linkDate;
    t.rangeStart = a.rangeStart;
    t.rangeSize = a.rangeSize;
    return t;
}

GfFwu::Device& GfFwu::deviceRecord (std::uint16_t deviceNr, std::uint32_t deviceId)
{
    // Found by number alone: a caller's different id does not change an existing record.
    for (auto& d : devices)
        if (d.deviceNr == deviceNr)
            return d;

    Device d;
    d.deviceNr = deviceNr;
    d.deviceId = deviceId;
    if (const auto* name = moduleTypeName (deviceId))
        d.typeName = std::string (name).substr (0, 19);
    devices.push_back (d);
    // The reference holds only until the next push into devices, which may move the records.
    return devices.back();
}

void GfFwu::statusEvent (Device& device)
{
    gfTrace ("FWU: EvtStatus %X %X=%s", device.deviceNr, static_cast<unsigned> (device.status()), statusText (device.status()));
    if (statusHookFn)
        statusHookFn (*this, device);
}

void GfFwu::setStatus (std::uint16_t deviceNr, std::uint32_t deviceId, int status)
{
    // Makes the record when the device was never announced, e.g. for an update indication or a
    // failed transfer.
    auto& device = deviceRecord (deviceNr, deviceId);
    device.statusPart().status = status;
    // A final status ends any progress the device showed.
    device.progressState = idle;
    statusEvent (device);
}

void GfFwu::refuseFile (const FwuFile& file, const char* reason)
{
    gfTrace ("FWU: Refused: %s (%s)", file.path.c_str(), reason);
    // Kept by path: a file rewritten at the same path stays refused until init clears the set.
    refusedFiles.insert (file.path);
}

void GfFwu::onDeviceNotify (const std::uint8_t* mail)
{
    // Announcements are ignored while disabled, so no device records are made.
    if (! enabled)
        return;

    const bool present = mail[2] != 0;
    const auto a = readAnnouncement (mail + 3);

    const auto old = std::find_if (devices.begin(), devices.end(), [&] (const Device& d) { return d.deviceNr == a.deviceNr; });
    // A device that left, or a new id under the same number, gets a last noDevice event, and its
    // record is dropped so a fresh one is made with the new id.
    if (old != devices.end() && (! present || old->deviceId != a.deviceId))
    {
        old->fwuMode = 255;
        old->main.status = noDevice;
        statusEvent (*old);
        devices.erase (old);
    }
    if (! present)
        return;

    auto& device = deviceRecord (a.deviceNr, a.deviceId);
    device.fwuMode = a.fwuMode;
    // e.g. 0x11 becomes 0x01, so the main part holds the status; 0x10 alone is kept, and the aux
    // part holds it.
    if ((device.fwuMode & 0x10) != 0 && (device.fwuMode & ~0x10) != 0)
        device.fwuMode = static_cast<std::uint8_t> (device.fwuMode & ~0x10);

    auto& part = device.statusPart();
    // Four 0xFF bytes at the start mean no link date is given, and the part keeps the date it had.
    if (! std::all_of (a.linkDate.begin(), a.linkDate.begin() + 4, [] (std::uint8_t b) { return b == 0xFF; }))
    {
        part.linkDate = a.linkDate;
        part.date = decodeLinkDate (a.linkDate);
    }
    part.status = unknown;
    device.progressState = idle;
    statusEvent (device);

    std::string selected;
    // Files are chosen only when no transfer runs; an announcement during an update keeps the
    // status unknown and gets mode 255.
    if (transfers.empty())
    {
        scanFiles();
        if (files.empty())
            part.status = noFilesFound;
        else
        {
            auto temporary = transferFor (a);
            // A device in mode 0 forces the choice, so a matching file is offered whatever its
            // link date.
            part.status = selectFile (temporary, device.fwuMode == 0);
            // An up-to-date result also names a file, which the status event shows.
            if (temporary.file != nullptr)
                selected = temporary.file->path;
        }
    }

    // Only a pending status sends 1; every other status sends 255.
    const std::uint8_t mode = part.status == updatePending ? 1 : 255;
    Writer (programId, API_FWU_UPDATE_REQ, 5).put16 (a.deviceNr).put8 (mode).send();

    device.selectedFile = selected;
    statusEvent (device);
    // selectedFile is filled only while this event runs, so later events and copies show none.
    device.selectedFile.clear();
}

void GfFwu::onStatus (const std::uint8_t* mail, std::size_t length)
{
    // Only the status bytes the mail really carries are looked at.
    const auto count = std::min<std::size_t> (mail[4], length - 5);
    for (std::size_t i = 0; i < count; ++i)
    {
        int status = -1;
        switch (mail[5 + i])
        {
            case RSS_NO_DEVICE: status = noDevice; break;
            case RSS_NOT_READY: status = noResponse; break;
            case RSS_PENDING: status = updatePending; break;
            case RSS_BUSY: status = updateInProgress; break;
            case RSS_NO_CAPABILITY: status = noCapability; break;
            case RSS_UNKNOWN: status = unknown; break;
            default: break;
        }
        // Codes outside the table leave that device untouched.
        if (status < 0)
            continue;

        // The position of the byte is taken as the device number; an unknown device is made with
        // id 0.
        auto& device = deviceRecord (static_cast<std::uint16_t> (i), 0);
        device.statusPart().status = status;
        statusEvent (device);
    }
}

//==============================================================================
void GfFwu::scanFiles()
{
    for (auto& f : files)
        f.found = false;

    for (const auto& pattern : patterns)
    {
        gfTrace ("FWU: Searching %s", pattern.c_str());
        const auto slash = pattern.find_last_of ('/');
        // A pattern with no slash searches the working directory; for a pattern such as /name*.fwu
        // the slash at 0 keeps / as the folder.
        const juce::File folder (slash == std::string::npos ? juce::File::getCurrentWorkingDirectory()
                                                            : juce::File (juce::String (pattern.substr (0, slash == 0 ? 1 : slash))));
        const auto wildcard = juce::String (slash == std::string::npos ? pattern : pattern.substr (slash + 1));

        // Files only, not recursive; sorting gives the same file order on each scan.
        auto matches = folder.findChildFiles (juce::File::findFiles, false, wildcard);
        matches.sort();
        for (const auto& match : matches)
        {
            gfTrace ("FWU:   Found: %s", match.getFileName().toRawUTF8());
            const auto path = match.getFullPathName().toStdString();
            // A known file keeps its shared object, so a transfer that holds it sees the header
            // read below.
            const auto known = std::find_if (files.begin(), files.end(), [&] (const FoundFile& f) { return f.file->path == path; });
            if (known != files.end())
                known->found = true;
            else
                files.push_back ({ std::make_shared<FwuFile> (path), true });
        }
    }

    // Files that no pattern finds any more are dropped.
    files.erase (std::remove_if (files.begin(), files.end(), [] (const FoundFile& f) { return ! f.found; }), files.end());

    // Every header is read afresh: a file may have been rewritten since the last scan.
    for (auto& f : files)
    {
        f.file->headerRead = false;
        f.file->handle.reset();
    }
    // A file whose header cannot be read is dropped from the list.
    files.erase (std::remove_if (files.begin(), files.end(), [] (const FoundFile& f) { return fwuReadHeader (*f.file) == nullptr; }),
                 files.end());

    for (const auto& f : files)
    {
        gfTrace ("FWU: File: %s", f.file->path.c_str());
        traceDescriptor ("lo", f.file->header.lo);
        traceDescriptor ("hi", f.file->header.hi);
    }
}

// 0 "Up to date", 2 "No files matching", 3 "Update pending" or 9 "Blocked" (every matching file
// was refused). With a single matching file any other link date means an update; with several,
// only a later one does.
int GfFwu::selectFile (Transfer& transfer, bool forced)
{
    struct Match
    {
        std::shared_ptr<FwuFile> file;
        FwuImageDescriptor descriptor;
        bool hi;
    };

    int matching = 0, refused = 0;
    std::optional<Match> selected, lastMatching;
    for (const auto& f : files)
    {
        const auto& header = f.file->header;
        std::optional<Match> match;
        // When both images describe the request, the hi one is taken.
        if (describes (header.hi, transfer.deviceId, transfer.rangeStart, transfer.rangeSize))
            match = Match { f.file, header.hi, true };
        else if (describes (header.lo, transfer.deviceId, transfer.rangeStart, transfer.rangeSize))
            match = Match { f.file, header.lo, false };
        if (! match)
            continue;

        // The ranges must all fit in the one update response that lists them.
        if (match->descriptor.rangeCount > maxUpdateRanges && refusedFiles.count (f.file->path) == 0)
            refuseFile (*f.file, "more ranges than an update response can list");
        if (refusedFiles.count (f.file->path) != 0)
        {
            ++refused;
            continue;
        }

        // Refused files do not count as matching, so they cannot hide a blocked device behind
        // noFilesMatching.
        ++matching;
        lastMatching = match;
        // Unless forced, a file with the device's own link date still counts as matching but is
        // not a candidate.
        if (! forced && compareLinkDates (match->descriptor.linkDate, transfer.linkDate) == 0)
            continue;
        // The latest link date wins; on a tie the earlier file in list order stays.
        if (! selected || compareLinkDates (match->descriptor.linkDate, selected->descriptor.linkDate) > 0)
            selected = match;
    }

    // e.g. two matching files, both refused, give blocked; none at all gives noFilesMatching.
    if (matching == 0)
        return refused > 0 ? blocked : noFilesMatching;

    if (! selected)
    {
        // Every match had the device's own date; the last one is named for reporting.
        transfer.file = lastMatching->file;
        return upToDate;
    }

    transfer.file = selected->file;
    transfer.descriptor = selected->descriptor;
    transfer.hiImage = selected->hi;
    // e.g. a single matching file older than the device is still pending; with two files, the
    // chosen one must be later than the device's date.
    if (forced || matching == 1 || compareLinkDates (selected->descriptor.linkDate, transfer.linkDate) > 0)
    {
        gfTrace ("FWU: Selected: %s", selected->file->path.c_str());
        return updatePending;
    }
    return upToDate;
}
