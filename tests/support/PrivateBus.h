#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport
{
/** Gives the test process a virtual HID bus of its own (VANT_HID_BUS) for its lifetime. The folder
    name stays short because socket paths are limited to 107 bytes. */
class PrivateBus
{
public:
    PrivateBus()
    {
        char pattern[] = "/tmp/vbus-XXXXXX";
        folder = ::mkdtemp (pattern);
        ::setenv ("VANT_HID_BUS", folder.c_str(), 1);
    }

    ~PrivateBus()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    PrivateBus (const PrivateBus&) = delete;
    PrivateBus& operator= (const PrivateBus&) = delete;

    const std::string& path() const { return folder; }

private:
    std::string folder;
};
}
