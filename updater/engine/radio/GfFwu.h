#pragma once

#include "engine/radio/FwuFile.h"
#include "engine/radio/GfDescriptor.h"
#include "engine/radio/GfTimer.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

/** The host side of the radio module's firmware-update protocol, a component of the radio-module
    stack. The module drives the update: it announces its devices, asks whether an update is wanted,
    then asks for CRCs and blocks of the image by address. The engine answers from the update files
    it finds through the registered search patterns, keeps a status and a progress per device, and
    reports both through two hooks. Mails use program id 1.

    A file refused for its content (a range whose CRC does not match, more ranges than an update
    response can list, data that can no longer be read) is not offered again while the stack runs:
    its devices are "Blocked". A module that shows no life for silenceLimitMs while an update runs
    leaves its waiting devices with "No response": life is a mail from it, or its taking what we
    wrote to it (a slow module that asked for many blocks at once may take minutes over them
    without a word).

    Every operation runs under the runtime's lock; the hooks are called with it held. */
class GfFwu final : public GfDescriptor
{
public:
    static constexpr std::uint8_t programId = 1;

    enum Primitive : std::uint16_t
    {
        API_FWU_ENABLE_REQ = 0x4F00,
        API_FWU_ENABLE_CFM = 0x4F01,
        API_FWU_DEVICE_NOTIFY_IND = 0x4F02,
        API_FWU_UPDATE_REQ = 0x4F03,
        API_FWU_UPDATE_CFM = 0x4F04,
        API_FWU_UPDATE_IND = 0x4F05,
        API_FWU_UPDATE_RES = 0x4F06,
        API_FWU_GET_BLOCK_IND = 0x4F07,
        API_FWU_GET_BLOCK_RES = 0x4F08,
        API_FWU_GET_CRC_IND = 0x4F09,
        API_FWU_GET_CRC_RES = 0x4F0A,
        API_FWU_COMPLETE_IND = 0x4F0B,
        API_FWU_STATUS_IND = 0x4F0C,
        API_FWU_MULTI_CRC_IND = 0x4F0D,
        API_FWU_MULTI_CRC_RES = 0x4F0E,
        API_FWU_SET_FEATURES_REQ = 0x4F10,
        API_FWU_SET_FEATURES_CFM = 0x4F11,
        RM_EAP_TARGET_RESET_IND = 0xF0F4
    };

    /** The most a block and a CRC request may ask for. */
    static constexpr std::uint32_t maxBlockSize = 4096, maxCrcSize = 0x4000;

    /** The most ranges one update response can list. A module takes frames whose size field is at
        most 1029, so mails of at most 1026 bytes; the response needs 17 besides 8 per range. */
    static constexpr std::uint32_t maxUpdateRanges = (1026 - 17) / 8;

    /** How long an update waits for the next sign of life from the module (a mail from it, or
        its taking a report we wrote) before its devices are told to give no response. The longest
        wait the stack itself grants is the 30 s for a component's pending start; the module may
        take 16 s to restart between devices and the transport pauses 2 s after each failed read
        or write, so a slow module that still works is never cut off. */
    static constexpr std::uint32_t silenceLimitMs = 30000;

    enum DeviceStatus
    {
        upToDate = 0,
        noFilesFound = 1,
        noFilesMatching = 2,
        updatePending = 3,
        updateInProgress = 4,
        noDevice = 5,
        noResponse = 6,
        unknown = 7,
        noCapability = 8,
        blocked = 9   // the device's update file was refused for its content
    };

    enum ProgressState
    {
        idle = 0,
        checking = 1,
        writing = 2,
        verifying = 3,
        notApplicable = 4
    };

    static const char* statusText (int status);
    static const char* progressText (int state);
    static const char* fwuModeText (int mode);

    struct DevicePart
    {
        FwuLinkDate linkDate {};
        DecodedLinkDate date;
        int status = unknown;
    };

    struct Device
    {
        std::uint16_t deviceNr = 0;
        std::uint32_t deviceId = 0;
        std::string typeName;   // at most 19 characters
        std::uint8_t fwuMode = 255;
        DevicePart main, aux;
        int progressState = idle;
        std::uint8_t percent = 0;
        std::string selectedFile;   // during a status event

        /** The auxiliary part holds the status when the mode has bit 0x10 and is not 255. */
        bool auxHoldsStatus() const { return fwuMode != 255 && (fwuMode & 0x10) != 0; }
        DevicePart& statusPart() { return auxHoldsStatus() ? aux : main; }
        const DevicePart& statusPart() const { return auxHoldsStatus() ? aux : main; }
        int status() const { return statusPart().status; }
    };

    using Hook = std::function<void (GfFwu&, const Device&)>;

    GfFwu();

    /** Removes that pattern, or every pattern when path is null. */
    int CmdRemovePath (const char* path);
    /** Adds a search pattern ("folder/name*.fwu") unless it is registered already. */
    int CmdAddPath (const std::string& path);
    /** Sets or clears the enabled flag and runs the enable handshake. */
    int CmdEnable (int enable);

    /** Copies the record of that device; 10 when there is none. */
    int GetDevice (std::uint16_t deviceNr, Device& device) const;
    /** Calls f with every device record, in the order they were made. */
    void forEachDevice (const std::function<void (const Device&)>& f) const;

    void setStatusHook (Hook hook);
    void setProgressHook (Hook hook);
    /** Told RSS_SUCCESS when the component has started and RSS_STALLED when it stopped. */
    void setComponentStatusHook (std::function<void (std::uint8_t)> hook);

    void init() override;
    void exit() override { cleanUp(); }
    void stop() override { cleanUp(); }
    void statusHook (std::uint8_t status) override;
    std::vector<Subscription> subscriptions() override;
    void moduleTookMail() override { heardFromModule(); }

private:
    struct FoundFile
    {
        std::shared_ptr<FwuFile> file;
        bool found = false;
    };

    struct Transfer
    {
        std::uint32_t prvContext = 0;
        std::uint16_t deviceNr = 0;
        std::uint8_t fwuMode = 0;
        FwuLinkDate linkDate {};
        std::uint32_t deviceId = 0, targetData = 0, rangeStart = 0, rangeSize = 0;

        std::shared_ptr<FwuFile> file;
        std::optional<FwuImageDescriptor> descriptor;
        bool hiImage = false;
        std::vector<FwuRange> ranges;

        int progressState = notApplicable;
        std::uint64_t done = 0, total = 0;
        int lastPercent = -1;
    };

    // What a device announcement and an update indication share.
    struct Announcement
    {
        std::uint16_t deviceNr;
        std::uint32_t deviceId, targetData;
        std::uint8_t fwuMode;
        FwuLinkDate linkDate;
        std::uint32_t rangeStart, rangeSize;
    };
    static Announcement readAnnouncement (const std::uint8_t* at);
    static Transfer transferFor (const Announcement& a);

    void fwuRestart();
    void cleanUp();
    void scanFiles();
    int selectFile (Transfer& transfer, bool forced);
    Device& deviceRecord (std::uint16_t deviceNr, std::uint32_t deviceId);
    void statusEvent (Device& device);
    void setStatus (std::uint16_t deviceNr, std::uint32_t deviceId, int status);
    void refuseFile (const FwuFile& file, const char* reason);
    Transfer* findTransfer (std::uint32_t prvContext);
    void dropTransfer (std::uint32_t prvContext);
    void transferFailed (Transfer& transfer);
    bool updateWanted() const;
    void heardFromModule();
    void moduleSilent();
    void passStarts (Transfer& transfer, std::uint64_t position, std::uint32_t requestedAddress);
    void progressRule (Transfer& transfer);

    void onEnableConfirm (const std::uint8_t* mail);
    void onDeviceNotify (const std::uint8_t* mail);
    void onUpdateIndication (const std::uint8_t* mail);
    void onGetBlock (const std::uint8_t* mail);
    void onGetCrc (const std::uint8_t* mail);
    void onMultiCrc (const std::uint8_t* mail, std::size_t length);
    void onComplete (const std::uint8_t* mail);
    void onStatus (const std::uint8_t* mail, std::size_t length);

    bool enabled = false, handshakePending = false, featuresConfirmed = false;
    std::vector<std::string> patterns;
    std::vector<FoundFile> files;
    std::set<std::string> refusedFiles;   // by path, for as long as the stack runs
    std::vector<Device> devices;
    std::vector<Transfer> transfers;
    std::uint32_t nextPrvContext = 0;
    GfTimer enableTimer, silenceTimer;
    Hook statusHookFn, progressHookFn;
    std::function<void (std::uint8_t)> componentStatusFn;
};
