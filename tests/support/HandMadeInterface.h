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
/** A device interface made by hand on the bus: its descriptor, and a socket bound beside it that
    listens only when told, as a device's process does between bind and listen. The bus connects
    with sequenced packets; a stream socket makes an interface that no open can reach. The files
    go with the object. */
class HandMadeInterface
{
public:
    HandMadeInterface (const std::string& busFolder, std::uint16_t productId, const std::string& nameSuffix = {},
                       int socketType = SOCK_SEQPACKET)
        : match (platform::hid::matchText (platform::vantVendorId, productId)),
          base (busFolder + "/" + match + nameSuffix)
    {
        sim::DeviceDescriptor descriptor;
        descriptor.vendorId = platform::vantVendorId;
        descriptor.productId = productId;
        std::ofstream (base + ".json") << juce::JSON::toString (descriptor.toJson()).toStdString();

        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socketPath().c_str(), sizeof (address.sun_path) - 1);

        fd = ::socket (AF_UNIX, socketType | SOCK_CLOEXEC, 0);
        bound = fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~HandMadeInterface()
    {
        close();
        std::remove (socketPath().c_str());
        std::remove ((base + ".json").c_str());
    }

    HandMadeInterface (const HandMadeInterface&) = delete;
    HandMadeInterface& operator= (const HandMadeInterface&) = delete;

    bool isBound() const { return bound; }
    bool listen() { return bound && ::listen (fd, 4) == 0; }

    /** As the death of its process: the socket closes, the files stay. */
    void close()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    /** The text that enumeration matches this interface by, and the path a host opens. */
    const std::string& matchText() const { return match; }
    std::string socketPath() const { return base + ".sock"; }

    /** The bound socket, to accept a host's connection on. */
    int socket() const { return fd; }

private:
    std::string match, base;
    int fd = -1;
    bool bound = false;
};
} // namespace testsupport
