/*
 * Drives the GfFwu engine purely through mails and checks the mails it sends back and the status
 * and progress changes it reports. The covered areas are the choice of update file for an
 * announced device, the enable handshake with its retries and rejection, status indications, and
 * the transfer of an image's ranges through CRC, multi-CRC and block requests. The remaining areas
 * are completion and silence timeouts, the refusal of files for their content, and progress on a
 * very large image. Each test writes .fwu files made by fwuBytes into the fixture folder and
 * registers the folder's pattern. It then handshakes and feeds announcements and requests.
 * Transfer's SetUp takes the engine up to an answered update indication and keeps its context for
 * later requests.
 */
#include "radio_engine/EngineFixture.h"

#include "engine/radio/Crc16.h"

#include <numeric>

using namespace radiotest;

namespace
{
using Primitives = std::vector<std::uint16_t>;

// The three dates differ only in their first byte; files mostly use older or newer, and the device
// always announces middle.
const FwuLinkDate older { 0x23, 0x01, 0x01, 0x00, 0x00 };
const FwuLinkDate middle { 0x24, 0x01, 0x01, 0x00, 0x00 };
const FwuLinkDate newer { 0x25, 0x01, 0x01, 0x00, 0x00 };

// Every image starts at 0x1000 and spans 0x10000 bytes; only the device id, the link date and the
// ranges vary, and by default there is one range of 64 bytes, all 7.
ImageData imageFor (std::uint32_t deviceId, const FwuLinkDate& date, std::vector<RangeData> ranges = { { 0x1000, std::vector<std::uint8_t> (64, 7) } })
{
    ImageData image;
    image.deviceId = deviceId;
    image.start = 0x1000;
    image.size = 0x10000;
    image.linkDate = date;
    image.ranges = std::move (ranges);
    return image;
}

constexpr std::uint32_t deviceId = 0x0D9A0050;

// One row per selection case. fwuMode is the mode byte of the announcement, status is the device
// status expected afterwards, and requestMode is byte 4 of the update request the engine sends.
struct SelectionCase
{
    const char* name;
    bool registerPattern;
    std::vector<std::pair<std::uint32_t, FwuLinkDate>> files;   // DeviceId and link date of each file
    std::uint8_t fwuMode;
    int status;
    std::uint8_t requestMode;
    const char* selected;   // the file traced as selected, or null
};

class Selection : public EngineFixture, public ::testing::WithParamInterface<SelectionCase>
{
};
}

TEST_P (Selection, TheAnnouncedDeviceGetsTheStatusAndTheAnswerOfItsFiles)
{
    const auto& c = GetParam();
    // Files are named file0.fwu, file1.fwu and so on in the order of c.files, which is what the
    // selected name refers to.
    for (std::size_t i = 0; i < c.files.size(); ++i)
        writeFwu ("file" + std::to_string (i) + ".fwu", fwuBytes (imageFor (c.files[i].first, c.files[i].second)));
    // Without a registered pattern the files in the folder are not seen at all; the NoPattern case
    // then expects noFilesFound.
    if (c.registerPattern)
        fwu.CmdAddPath (pattern());
    handshake();

    receive (announcement (GfFwu::API_FWU_DEVICE_NOTIFY_IND, 0, imageFor (deviceId, middle), c.fwuMode, middle));

    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 1u);
    // Exactly one update request follows the announcement, with the device number at offset 2 and
    // the mode at offset 4; the cases expect 1 when a file was selected and 255 otherwise.
    EXPECT_EQ (mail16 (sent[0], 0), GfFwu::API_FWU_UPDATE_REQ);
    EXPECT_EQ (mail16 (sent[0], 2), 0);
    EXPECT_EQ (sent[0][4], c.requestMode);

    GfFwu::Device device;
    ASSERT_EQ (fwu.GetDevice (0, device), 0);
    EXPECT_EQ (device.status(), c.status) << GfFwu::statusText (device.status());
    // The type name shows the announced device id in hex.
    EXPECT_EQ (device.typeName, "Radio 0x0D9A0050");
    if (c.selected != nullptr)
    {
        EXPECT_TRUE (trace.contains ("FWU: Selected: " + folder + "/" + c.selected));
    }
}

// ForcedWithEqualDate and EqualDateNotForced differ only in the mode byte: with 0, a file with the
// device's own date gives updatePending and mode 1, and with 1 it gives upToDate and 255.
// NoMatchingFile differs from OneOlderFile only in the file's device id.
INSTANTIATE_TEST_SUITE_P (
    Engine, Selection,
    ::testing::Values (
        SelectionCase { "ForcedWithEqualDate", true, { { deviceId, middle } }, 0, GfFwu::updatePending, 1, "file0.fwu" },
        SelectionCase { "EqualDateNotForced", true, { { deviceId, middle } }, 1, GfFwu::upToDate, 255, nullptr },
        SelectionCase { "OneOlderFile", true, { { deviceId, older } }, 1, GfFwu::updatePending, 1, "file0.fwu" },
        SelectionCase { "TwoOlderFiles", true, { { deviceId, older }, { deviceId, older } }, 1, GfFwu::upToDate, 255, nullptr },
        SelectionCase { "TheLaterOfTwoNewerFiles", true, { { deviceId, newer }, { deviceId, older } }, 1, GfFwu::updatePending, 1, "file0.fwu" },
        SelectionCase { "NoPattern", false, { { deviceId, older } }, 1, GfFwu::noFilesFound, 255, nullptr },
        SelectionCase { "NoFile", true, {}, 1, GfFwu::noFilesFound, 255, nullptr },
        SelectionCase { "NoMatchingFile", true, { { 0x0D9A0051, older } }, 1, GfFwu::noFilesMatching, 255, nullptr }),
    [] (const ::testing::TestParamInfo<SelectionCase>& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (EngineFixture, TheHandshakeEnablesInTwoStepsAndStopsItsTimerOnTheLastConfirm)
{
    fwu.CmdEnable (1);
    auto sent = takeSent();
    ASSERT_EQ (sent.size(), 2u);
    // Both requests go out at once on enable, and their exact bytes are compared, the primitive
    // first, low byte first.
    EXPECT_EQ (sent[0], (std::vector<std::uint8_t> { 0x10, 0x4F, 1 }));
    EXPECT_EQ (sent[1], (std::vector<std::uint8_t> { 0x00, 0x4F, 0, 0 }));

    receive (MailBytes (GfFwu::API_FWU_SET_FEATURES_CFM).put8 (0).put8 (1));
    receive (MailBytes (GfFwu::API_FWU_ENABLE_CFM).put8 (0));
    // After the features confirm and the first enable confirm, exactly one more enable request
    // goes out, with parameters 1 and 3.
    EXPECT_EQ (takeSent(), (std::vector<std::vector<std::uint8_t>> { { 0x00, 0x4F, 1, 3 } }));

    // The second confirm answers the final request: the engine then waits for the module.
    receive (MailBytes (GfFwu::API_FWU_ENABLE_CFM).put8 (0));
    // Ten seconds, well past the 4000 ms retry, pass without a mail, so the last confirm stopped
    // the retry.
    advance (10000);
    EXPECT_TRUE (takeSent().empty());
}

TEST_F (EngineFixture, AModuleThatDoesNotAnswerIsAskedAgainEvery4000Ms)
{
    fwu.CmdEnable (1);
    takeSent();
    // The retry comes exactly 4000 ms after enabling: at 3999 ms nothing is sent, and one
    // millisecond later both requests go out again.
    advance (3999);
    EXPECT_TRUE (takeSent().empty());
    advance (1);
    EXPECT_EQ (takeSentPrimitives(), (Primitives { GfFwu::API_FWU_SET_FEATURES_REQ, GfFwu::API_FWU_ENABLE_REQ }));

    // Without the last confirm the whole handshake runs again too.
    receive (MailBytes (GfFwu::API_FWU_SET_FEATURES_CFM).put8 (0).put8 (1));
    receive (MailBytes (GfFwu::API_FWU_ENABLE_CFM).put8 (0));
    takeSent();
    // Only the last enable confirm ends the retries; after two of the three confirms the next 4000
    // ms still restart the handshake from the features request.
    advance (4000);
    EXPECT_EQ (takeSentPrimitives(), (Primitives { GfFwu::API_FWU_SET_FEATURES_REQ, GfFwu::API_FWU_ENABLE_REQ }));
}

TEST_F (EngineFixture, RejectedFeaturesGiveTheBannerAndSilence)
{
    fwu.CmdEnable (1);
    takeSent();
    // A nonzero first byte in the features confirm means the features were rejected.
    receive (MailBytes (GfFwu::API_FWU_SET_FEATURES_CFM).put8 (1).put8 (1));
    receive (MailBytes (GfFwu::API_FWU_ENABLE_CFM).put8 (0));

    EXPECT_TRUE (trace.contains ("FWU: # ERROR: API mismatch."));
    EXPECT_TRUE (trace.contains ("FWU: # Connect a target device that supports 16-bit terminal IDs."));
    // Twenty seconds, five retry periods, pass without any mail: a rejection is not retried on the
    // timer.
    advance (20000);
    EXPECT_TRUE (takeSent().empty());

    // A restart of the module tries again.
    receive (MailBytes (GfFwu::RM_EAP_TARGET_RESET_IND));
    // The reset indication alone sends both handshake requests again, without waiting for a timer.
    EXPECT_EQ (takeSentPrimitives(), (Primitives { GfFwu::API_FWU_SET_FEATURES_REQ, GfFwu::API_FWU_ENABLE_REQ }));
}

TEST_F (EngineFixture, ADisabledEngineIgnoresAnnouncements)
{
    writeFwu ("a.fwu", fwuBytes (imageFor (deviceId, older)));
    fwu.CmdAddPath (pattern());
    // Without a handshake the engine is not enabled, so the announcement gets no update request
    // and device 0 is not recorded.
    receive (announcement (GfFwu::API_FWU_DEVICE_NOTIFY_IND, 0, imageFor (deviceId, middle), 1, middle));
    EXPECT_TRUE (takeSent().empty());
    GfFwu::Device device;
    // 10 is what GetDevice gives here and also for device 2 in the status test below, while a
    // known device gives 0.
    EXPECT_EQ (fwu.GetDevice (0, device), 10);
}

TEST_F (EngineFixture, AStatusIndicationSetsTheStatusOfEachDeviceByItsNumber)
{
    handshake();
    // 17 pending, 18 busy, 0 (not mapped) leaves device 2 alone, 9 no device.
    receive (MailBytes (GfFwu::API_FWU_STATUS_IND).put16 (1).put8 (4).put8 (17).put8 (18).put8 (0).put8 (9));

    // Device 2 appears neither in the hook record nor in GetDevice, because the value 0 maps to no
    // status.
    const std::vector<std::pair<int, int>> expected { { 0, GfFwu::updatePending }, { 1, GfFwu::updateInProgress }, { 3, GfFwu::noDevice } };
    EXPECT_EQ (statuses, expected);
    GfFwu::Device device;
    EXPECT_EQ (fwu.GetDevice (2, device), 10);
}

//==============================================================================
namespace
{
// An image of two ranges with a gap between them: 0x1000-0x1FFF and 0x3000-0x37FF.
std::vector<RangeData> twoRanges()
{
    // The gap between the ranges is 0x2000 to 0x2FFF.
    RangeData a { 0x1000, std::vector<std::uint8_t> (0x1000) };
    RangeData b { 0x3000, std::vector<std::uint8_t> (0x800) };
    // Starting values 1 and 99 make the bytes differ by offset and by range. uint8_t wraps, so
    // a.data[255] is 0 and a.data[256] is 1 again.
    std::iota (a.data.begin(), a.data.end(), std::uint8_t (1));
    std::iota (b.data.begin(), b.data.end(), std::uint8_t (99));
    return { a, b };
}

class Transfer : public EngineFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp must come first, because the folder, the stack and the hooks must exist
        // before files are written and mails received.
        EngineFixture::SetUp();
        ranges = twoRanges();
        writeFwu ("image.fwu", fwuBytes (imageFor (deviceId, older, ranges)));
        fwu.CmdAddPath (pattern());
        handshake();
        // The notify indication makes the engine select image.fwu and send mode 1; the update
        // indication then asks for it, and the last mail sent is the update response.
        receive (announcement (GfFwu::API_FWU_DEVICE_NOTIFY_IND, 0, imageFor (deviceId, middle), 1, middle));
        receive (announcement (GfFwu::API_FWU_UPDATE_IND, 0, imageFor (deviceId, middle), 1, middle));
        const auto sent = takeSent();
        response = sent.back();
        // The context sits at offset 9 of the update response; every later request must carry it
        // to be answered.
        context = mail32 (response, 9);
        // Progress is cleared so each test sees only the reports of its own requests.
        progress.clear();
    }

    MailBytes request (std::uint16_t primitive, std::uint32_t address, std::uint32_t size, std::uint32_t ctx = 0)
    {
        // The request is the primitive, device 0 as 16 bits, the context, the address and the
        // size. A ctx of 0 means the fixture's context, so this helper cannot send a zero context.
        return std::move (MailBytes (primitive).put16 (0).put32 (ctx != 0 ? ctx : context).put32 (address).put32 (size));
    }

    std::uint16_t crcOf (std::size_t range, std::size_t from, std::size_t length) const
    {
        // The CRC of the fixture's own range bytes, which the engine's answers are compared with.
        return crc16Ccitt (ranges[range].data.data() + from, length);
    }

    std::vector<RangeData> ranges;
    std::vector<std::uint8_t> response;
    std::uint32_t context = 0;
};
}

TEST_F (Transfer, TheUpdateResponseListsTheImagesRanges)
{
    // A 17-byte header plus 8 bytes per range gives 17 + 2 * 8 = 33. The header holds the
    // primitive, the file's link date at 4 to 8, the context at 9 and the range count at 13;
    // address and size pairs start at 17.
    ASSERT_EQ (response.size(), 17u + 16u);
    EXPECT_EQ (mail16 (response, 0), GfFwu::API_FWU_UPDATE_RES);
    EXPECT_EQ (FwuLinkDate ({ response[4], response[5], response[6], response[7], response[8] }), older);
    EXPECT_NE (context, 0u);
    EXPECT_EQ (mail32 (response, 13), 2u);
    EXPECT_EQ (mail32 (response, 17), 0x1000u);
    EXPECT_EQ (mail32 (response, 21), 0x1000u);
    EXPECT_EQ (mail32 (response, 25), 0x3000u);
    EXPECT_EQ (mail32 (response, 29), 0x800u);
}

TEST_F (Transfer, AnUpdateForADeviceWithoutAFileIsRefusedWithoutRangesAndEndsItsUpdate)
{
    // The module says device 1 is being updated (RSS_BUSY), then asks for its image.
    receive (MailBytes (GfFwu::API_FWU_STATUS_IND).put16 (1).put8 (2).put8 (0).put8 (18));
    // The indication above lists two devices: device 0 with the unmapped 0, and device 1 with
    // busy.
    statuses.clear();
    // Device 1 announces another device id, for which no file exists.
    receive (announcement (GfFwu::API_FWU_UPDATE_IND, 1, imageFor (0x0D9A0051, middle), 1, middle));
    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 1u);
    // The refusal is only the 17-byte header, with context 0 and a range count of 0.
    EXPECT_EQ (sent[0].size(), 17u);
    EXPECT_EQ (mail32 (sent[0], 9), 0u);
    EXPECT_EQ (mail32 (sent[0], 13), 0u);
    // The refused update takes device 1 out of the in-progress state to noFilesMatching.
    EXPECT_EQ (statuses, (std::vector<std::pair<int, int>> { { 1, GfFwu::noFilesMatching } })) << "no longer in progress";
}

TEST_F (Transfer, CheckingWritingAndVerifyingPassesReportTheirProgress)
{
    // Checking: from address 0 (moved up to the first range), then the rest of the image.
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0, 0x800));
    auto sent = takeSent();
    ASSERT_EQ (sent.size(), 1u);
    // Address 0 lies before the first range, so the answer starts at 0x1000 with the same length
    // 0x800. The CRC covers range bytes 0 to 0x7FF; the answer's address is at 8, its size at 12
    // and its CRC at 16.
    EXPECT_EQ (mail32 (sent[0], 8), 0x1000u);
    EXPECT_EQ (mail32 (sent[0], 12), 0x800u);
    EXPECT_EQ (mail16 (sent[0], 16), crcOf (0, 0, 0x800));

    // Several CRCs stop at the gap after the first range.
    receive (MailBytes (GfFwu::API_FWU_MULTI_CRC_IND).put16 (0).put32 (context).put32 (0x1800).put8 (3).put16 (0x400).put16 (0x800).put16 (0x800));
    sent = takeSent();
    ASSERT_EQ (sent.size(), 1u);
    // From 0x1800 the first block, 0x400 long, fits. The second would run to 0x23FF and is cut at
    // the range's end, 0x1FFF, to 0x400. The third would start at 0x2000 in the gap and is
    // dropped, so the count at 12 is 2, followed by length and CRC pairs from 13.
    EXPECT_EQ (mail32 (sent[0], 8), 0x1800u);
    ASSERT_EQ (sent[0][12], 2) << "the block beyond the gap is not taken";
    EXPECT_EQ (mail16 (sent[0], 13), 0x400);
    EXPECT_EQ (mail16 (sent[0], 15), crcOf (0, 0x800, 0x400));
    EXPECT_EQ (mail16 (sent[0], 17), 0x400) << "cut at the range's end";
    EXPECT_EQ (mail16 (sent[0], 19), crcOf (0, 0xC00, 0x400));
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0x2000, 0x800));

    // Writing: one block that differs, in the second range.
    receive (request (GfFwu::API_FWU_GET_BLOCK_IND, 0x3400, 0x400));
    sent = takeSent();
    // Nothing was taken since the CRC request at 0x2000, so its answer is sent[0] and the block
    // response is sent[1].
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (mail32 (sent[1], 8), 0x3400u);
    ASSERT_EQ (mail32 (sent[1], 12), 0x400u);
    // The block data starts at offset 16 and equals the second range from offset 0x3400 - 0x3000 =
    // 0x400, ending at 0x3800, the image's last byte.
    EXPECT_TRUE (std::equal (sent[1].begin() + 16, sent[1].end(), ranges[1].data.begin() + 0x400));

    // Verifying from address 0 again; a further request at 0 checks anew.
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0, 0x1000));
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0x2000, 0x800));
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0, 0x1000));

    // The image holds 0x1800 range bytes, and the percent follows the end of the answered block
    // within them. 0x800 gives 33 and 0x1000 gives 66. The request at 0x2000 is moved to 0x3000
    // and reaches the end, giving 100. The block at 0x3400 also ends the image, so writing shows
    // 100 at once.
    const std::vector<std::pair<int, int>> expected {
        { GfFwu::checking, 33 },  { GfFwu::checking, 66 },   { GfFwu::checking, 100 },
        { GfFwu::writing, 100 }, // the block at 0x3400 is the image's last
        { GfFwu::verifying, 66 }, { GfFwu::verifying, 100 }, { GfFwu::checking, 66 },
    };
    EXPECT_EQ (progress, expected);
}

TEST_F (Transfer, OnlyRequestsBeyondTheLimitsOrForAnotherContextGoUnanswered)
{
    // The limits are 4096 bytes for a block and 0x4000 for a CRC. One over is not answered, and a
    // multi-CRC with any block over the limit is not answered at all.
    receive (request (GfFwu::API_FWU_GET_BLOCK_IND, 0x1000, 4097));
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0x1000, 0x4001));
    receive (MailBytes (GfFwu::API_FWU_MULTI_CRC_IND).put16 (0).put32 (context).put32 (0x1000).put8 (2).put16 (0x100).put16 (0x4001));
    receive (request (GfFwu::API_FWU_GET_BLOCK_IND, 0x1000, 16, context + 1));
    EXPECT_TRUE (takeSent().empty());

    // Requests for no bytes are answered with none, in a gap from the next range on.
    statuses.clear();
    // A zero-length block in the gap is answered at the next range's start, 0x3000, with size 0
    // and no data, so only the 16-byte header.
    receive (request (GfFwu::API_FWU_GET_BLOCK_IND, 0x2800, 0));
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0x1000, 0));
    receive (MailBytes (GfFwu::API_FWU_MULTI_CRC_IND).put16 (0).put32 (context).put32 (0x1000).put8 (2).put16 (0).put16 (0x10));
    auto sent = takeSent();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].size(), 16u);
    EXPECT_EQ (mail32 (sent[0], 8), 0x3000u);
    EXPECT_EQ (mail32 (sent[0], 12), 0u);
    EXPECT_EQ (mail32 (sent[1], 8), 0x1000u);
    EXPECT_EQ (mail32 (sent[1], 12), 0u);
    // A CRC over no bytes is answered as 0xFFFF.
    EXPECT_EQ (mail16 (sent[1], 16), 0xFFFF);
    ASSERT_EQ (sent[2][12], 2);
    EXPECT_EQ (mail16 (sent[2], 13), 0);
    EXPECT_EQ (mail16 (sent[2], 15), 0xFFFF);
    EXPECT_EQ (mail16 (sent[2], 17), 0x10);
    EXPECT_EQ (mail16 (sent[2], 19), crcOf (0, 0, 0x10));
    // Zero-length and unanswered requests leave the device status unchanged.
    EXPECT_TRUE (statuses.empty()) << "the transfer goes on";

    receive (request (GfFwu::API_FWU_GET_BLOCK_IND, 0x1000, 4096));
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0x1000, 0x4000));
    EXPECT_EQ (takeSentPrimitives(), (Primitives { GfFwu::API_FWU_GET_BLOCK_RES, GfFwu::API_FWU_GET_CRC_RES }));
}

TEST_F (Transfer, CompletionOfTheMainDeviceAnnouncesAgainAfter16Seconds)
{
    // One for another context changes nothing.
    receive (MailBytes (GfFwu::API_FWU_COMPLETE_IND).put32 (context + 7));
    // A completion for another context leaves the transfer running, so this CRC request is still
    // answered.
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0, 16));
    EXPECT_EQ (takeSentPrimitives(), (Primitives { GfFwu::API_FWU_GET_CRC_RES }));

    // The completion with the transfer's own context ends it, and later requests get no answer.
    receive (MailBytes (GfFwu::API_FWU_COMPLETE_IND).put32 (context));
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0, 16));
    EXPECT_TRUE (takeSent().empty()) << "the transfer is gone";

    // The engine re-enables exactly 16000 ms after the completion: nothing at 15999 ms, and both
    // handshake requests one millisecond later.
    advance (15999);
    EXPECT_TRUE (takeSent().empty());
    advance (1);
    EXPECT_EQ (takeSentPrimitives(), (Primitives { GfFwu::API_FWU_SET_FEATURES_REQ, GfFwu::API_FWU_ENABLE_REQ }));
}

TEST_F (Transfer, AFileThatCanNoLongerBeReadEndsTheTransferAsFailed)
{
    // 100 bytes cannot hold the 0x1800 range bytes, so the range reads fail from here on.
    std::filesystem::resize_file (folder + "/image.fwu", 100);
    statuses.clear();

    receive (request (GfFwu::API_FWU_GET_BLOCK_IND, 0x1000, 0x100));
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0x1100, 0x100));
    EXPECT_TRUE (takeSent().empty());
    // Two failed requests still give only one blocked status for device 0.
    EXPECT_EQ (statuses, (std::vector<std::pair<int, int>> { { 0, GfFwu::blocked } }));
}

TEST_F (Transfer, AModuleSilentForTheLimitInTheMiddleOfAnUpdateLeavesItsDeviceWithoutResponse)
{
    statuses.clear();
    // The request after silenceLimitMs - 1 restarts the wait, so a further silenceLimitMs - 1
    // stays silent.
    advance (GfFwu::silenceLimitMs - 1);
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0, 0x100));
    takeSent();
    advance (GfFwu::silenceLimitMs - 1);
    EXPECT_TRUE (statuses.empty()) << "each mail from the module starts the wait anew";

    // The limit is counted from the last mail: exactly silenceLimitMs after it, device 0 gets
    // noResponse.
    advance (1);
    EXPECT_EQ (statuses, (std::vector<std::pair<int, int>> { { 0, GfFwu::noResponse } }));
    EXPECT_TRUE (trace.contains ("FWU: Nothing from the module for 30000 ms"));

    // The transfer is over; nothing more is waited for.
    receive (request (GfFwu::API_FWU_GET_CRC_IND, 0x1100, 0x100));
    EXPECT_TRUE (takeSent().empty());
    // Ten more limits add no second status, because no silence wait runs once the transfer is
    // over.
    advance (10 * GfFwu::silenceLimitMs);
    EXPECT_EQ (statuses.size(), 1u);
}

//==============================================================================
namespace
{
// rangeCount is the number of one-byte ranges in the file, corruptRange flips a data byte,
// refusedAtAnnouncement says whether the notify indication already answers 255, and reason is the
// text expected in the refusal trace.
struct RefusalCase
{
    const char* name;
    std::size_t rangeCount;
    bool corruptRange;
    bool refusedAtAnnouncement;
    const char* reason;
};

class Refusal : public EngineFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

// The ranges lie 16 bytes apart from 0x1000, each holding a single byte equal to its index, taken
// modulo 256.
std::vector<RangeData> manyRanges (std::size_t count)
{
    std::vector<RangeData> ranges;
    for (std::size_t i = 0; i < count; ++i)
        ranges.push_back ({ static_cast<std::uint32_t> (0x1000 + 0x10 * i), { static_cast<std::uint8_t> (i) } });
    return ranges;
}
}

TEST_P (Refusal, AFileRefusedForItsContentIsNotOfferedAgainAndItsDeviceIsBlocked)
{
    const auto& c = GetParam();
    auto bytes = fwuBytes (imageFor (deviceId, older, manyRanges (c.rangeCount)));
    if (c.corruptRange)
        bytes[64 + 8] ^= 0xFF;   // the first range's only data byte
    writeFwu ("image.fwu", bytes);
    fwu.CmdAddPath (pattern());
    handshake();

    const auto device = imageFor (deviceId, middle);
    receive (announcement (GfFwu::API_FWU_DEVICE_NOTIFY_IND, 0, device, 1, middle));
    // Too many ranges are refused already at the announcement with mode 255. A corrupt range
    // passes the announcement with mode 1 and is refused only when the update indication makes the
    // engine read the ranges.
    EXPECT_EQ (takeSent().back()[4], c.refusedAtAnnouncement ? 255 : 1);

    receive (announcement (GfFwu::API_FWU_UPDATE_IND, 0, device, 1, middle));
    auto sent = takeSent();
    ASSERT_EQ (sent.size(), 1u);
    // In both cases the response is the bare 17-byte header with no ranges, and device 0 is
    // blocked.
    EXPECT_EQ (sent[0].size(), 17u);
    EXPECT_EQ (mail32 (sent[0], 13), 0u) << "no ranges";
    EXPECT_EQ (statuses.back(), std::make_pair (0, static_cast<int> (GfFwu::blocked)));

    // The module restarts and announces the device again: the file is not offered any more.
    receive (MailBytes (GfFwu::RM_EAP_TARGET_RESET_IND));
    // The reset sends the handshake requests again, and they are answered by hand in the same
    // order as in handshake.
    takeSent();
    receive (MailBytes (GfFwu::API_FWU_SET_FEATURES_CFM).put8 (0).put8 (1));
    receive (MailBytes (GfFwu::API_FWU_ENABLE_CFM).put8 (0));
    receive (MailBytes (GfFwu::API_FWU_ENABLE_CFM).put8 (0));
    takeSent();
    receive (announcement (GfFwu::API_FWU_DEVICE_NOTIFY_IND, 0, device, 1, middle));
    sent = takeSent();
    ASSERT_EQ (sent.size(), 1u);
    // The refusal outlasts the module reset: the same announcement now gets 255 and the device
    // stays blocked.
    EXPECT_EQ (sent[0][4], 255);
    EXPECT_EQ (statuses.back(), std::make_pair (0, static_cast<int> (GfFwu::blocked)));
    EXPECT_TRUE (trace.contains ("FWU: Refused: " + folder + "/image.fwu (" + c.reason + ")"));
}

INSTANTIATE_TEST_SUITE_P (Engine, Refusal,
                          ::testing::Values (RefusalCase { "ARangeWhoseCrcDoesNotMatch", 2, true, false, "a range is short or does not match its CRC" },
                                             RefusalCase { "MoreRangesThanOneResponseHolds", GfFwu::maxUpdateRanges + 1, false, true,
                                                           "more ranges than an update response can list" },
                                             RefusalCase { "EightThousandRanges", 8190, false, true, "more ranges than an update response can list" }),
                          [] (const ::testing::TestParamInfo<RefusalCase>& info) { return std::string (info.param.name); });

TEST_F (EngineFixture, AsManyRangesAsOneResponseHoldsAreListed)
{
    writeFwu ("image.fwu", fwuBytes (imageFor (deviceId, older, manyRanges (GfFwu::maxUpdateRanges))));
    fwu.CmdAddPath (pattern());
    handshake();
    receive (announcement (GfFwu::API_FWU_DEVICE_NOTIFY_IND, 0, imageFor (deviceId, middle), 1, middle));
    EXPECT_EQ (takeSent().back()[4], 1);
    receive (announcement (GfFwu::API_FWU_UPDATE_IND, 0, imageFor (deviceId, middle), 1, middle));

    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 1u);
    // Exactly maxUpdateRanges ranges, 126 here, are listed rather than refused.
    ASSERT_EQ (mail32 (sent[0], 13), 126u);
    // 17 + 8 * 126 = 1025 bytes of mail.
    EXPECT_EQ (sent[0].size(), 1025u) << "a frame size of 1028, within the 1029 a module takes";
    // The last pair sits at 17 + 8 * 125, with address 0x1000 + 0x10 * 125 = 0x17D0.
    EXPECT_EQ (mail32 (sent[0], 17 + 8 * 125), 0x1000u + 0x10 * 125);
}

TEST_F (EngineFixture, ProgressOfAHugeImageCountsIn256ByteUnitsAndReaches100)
{
    // 20,000,000 bytes are 78,125 units of 256 bytes, and 1 % is 781.25 units.
    constexpr std::uint32_t size = 20000000;
    writeFwu ("huge.fwu", fwuBytes (imageFor (deviceId, older, { { 0x1000, std::vector<std::uint8_t> (size) } })));
    fwu.CmdAddPath (pattern());
    handshake();
    auto image = imageFor (deviceId, middle);
    receive (announcement (GfFwu::API_FWU_DEVICE_NOTIFY_IND, 0, image, 1, middle));
    receive (announcement (GfFwu::API_FWU_UPDATE_IND, 0, image, 1, middle));
    const auto ctx = mail32 (takeSent().back(), 9);

    const auto crcRequest = [&] (std::uint32_t address, std::uint32_t length) {
        receive (MailBytes (GfFwu::API_FWU_GET_CRC_IND).put16 (0).put32 (ctx).put32 (address).put32 (length));
    };

    // 200,000 bytes are 1 % of the bytes but only 781 of the 78,125 units: still 0 %.
    std::uint32_t address = 0x1000;
    // Address 0 is moved up to the range start 0x1000, so the first 0x4000 bytes are checked, and
    // the loop continues from 0x5000.
    crcRequest (0, 0x4000);
    for (address += 0x4000; address < 0x1000 + 200000 - 0x4000; address += 0x4000)
        crcRequest (address, 0x4000);
    crcRequest (address, 0x1000 + 200000 - address);
    address = 0x1000 + 200000;
    // 200,000 bytes are 781 whole units, and 781 * 100 / 78,125 is just under 1, so the percent is
    // still 0.
    EXPECT_EQ (progress.back(), std::make_pair (static_cast<int> (GfFwu::checking), 0));

    for (; address < 0x1000 + size; address += 0x4000)
        crcRequest (address, 0x4000);
    EXPECT_EQ (progress.back(), std::make_pair (static_cast<int> (GfFwu::checking), 100));
    // About 1,200 requests give only 101 reports, 0 to 100, so a report is made only when the
    // percent changes. Each request of 64 units is smaller than one percent, so no percent is
    // skipped.
    EXPECT_EQ (progress.size(), 101u) << "every percent once";
}
