/*
 * Sends the hardware-test request for the version item, and through its one subscription to the
 * confirm, passes each confirmed version to the callback.
 */
#include "engine/radio/OrvUpdater.h"

#include "engine/radio/GfMailFields.h"

OrvUpdater::OrvUpdater (std::function<void (int)> onVersion)
    : GfDescriptor (gfComponentBaseName, "OrvUpdater", 3), versionConfirmed (std::move (onVersion))
{
}

void OrvUpdater::sendHardwareTestRequest()
{
    // An 8-byte request of three 16-bit fields, the second naming the version item.
    gfmail::Writer (0, RM_EAP_HW_TEST_REQ, 8).put16 (0).put16 (versionItem).put16 (0).send();
}

std::vector<GfDescriptor::Subscription> OrvUpdater::subscriptions()
{
    return { { RM_EAP_HW_TEST_CFM, 8, [this] (const std::uint8_t* mail, std::size_t) {
                  // Confirms for other items are ignored; the version is read from bytes 6 and 7.
                  if (gfmail::get16 (mail + 2) == versionItem && versionConfirmed)
                      versionConfirmed (gfmail::get16 (mail + 6));
              } } };
}
