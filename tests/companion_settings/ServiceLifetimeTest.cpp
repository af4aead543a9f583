#include "files/TransferFileCleanUp.h"
#include "files/VantAudioFormatManager.h"

#include <gtest/gtest.h>

// The framework deletes both services at shutdown; code that still runs then (a late job, a
// closing window) must get no instance rather than a fresh one that nothing would delete.
TEST (ServiceLifetime, EachServiceIsMadeOncePerRun)
{
    auto* formats = VantAudioFormatManager::getInstance();
    auto* cleanUp = TransferFileCleanUp::getInstance();
    ASSERT_NE (formats, nullptr);
    ASSERT_NE (cleanUp, nullptr);
    EXPECT_EQ (VantAudioFormatManager::getInstance(), formats);
    EXPECT_EQ (TransferFileCleanUp::getInstance(), cleanUp);

    VantAudioFormatManager::deleteInstance();
    TransferFileCleanUp::deleteInstance();

    EXPECT_EQ (VantAudioFormatManager::getInstance(), nullptr);
    EXPECT_EQ (TransferFileCleanUp::getInstance(), nullptr);
}
