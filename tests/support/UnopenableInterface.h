#pragma once

#include "platform/Hid.h"
#include "platform/VendorId.h"
#include "sim/VirtualHidDevice.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport
{
/** An interface on the bus that enumeration lists but that cannot be opened, like one held
    exclusively by another program: its socket listens, but for stream connections, which the bus
    never makes, so every open is refused. */
class UnopenableInterface
{
public:
    UnopenableInterface (const std::string& busFolder, std::uint16_t productId)
        : base (busFolder + "/" + platform::hid::matchText (platform::vantVendorId, productId) + "&held")
    {
        sim::DeviceDescriptor descriptor;
        descriptor.vendorId = platform::vantVendorId;
        descriptor.productId = productId;
        std::ofstream (base + ".json") << juce::JSON::toString (descriptor.toJson()).toStdString();

        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, (base + ".sock").c_str(), sizeof (address.sun_path) - 1);

        listener = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listening = listener >= 0 && ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                    && ::listen (listener, 4) == 0;
    }

    ~UnopenableInterface()
    {
        if (listener >= 0)
            ::close (listener);
        std::remove ((base + ".sock").c_str());
        std::remove ((base + ".json").c_str());
    }

    UnopenableInterface (const UnopenableInterface&) = delete;
    UnopenableInterface& operator= (const UnopenableInterface&) = delete;

    /** Whether the interface is in place: listed by enumeration, refused by open. */
    bool isListening() const { return listening; }

private:
    std::string base;
    int listener = -1;
    bool listening = false;
};
} // namespace testsupport
