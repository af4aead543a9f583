#include "engine/HidDeviceRecord.h"

HidDeviceRecord::HidDeviceRecord (const HidDeviceRecord& other)
{
    *this = other;
}

HidDeviceRecord::HidDeviceRecord (HidDeviceRecord&& other) noexcept
{
    *this = std::move (other);
}

HidDeviceRecord& HidDeviceRecord::operator= (const HidDeviceRecord& other)
{
    if (this == &other)
        return *this;

    close();

    // A record whose handle cannot be duplicated copies as a closed one, so a path never stands
    // for a connection that the copy does not hold.
    if (other.file != nullptr)
    {
        file = other.file->duplicate();
        if (file == nullptr)
            return *this;
        connection = other.connection;
    }

    path = other.path;
    versionNumber = other.versionNumber;
    outputReportLength = other.outputReportLength;
    return *this;
}

HidDeviceRecord& HidDeviceRecord::operator= (HidDeviceRecord&& other) noexcept
{
    if (this == &other)
        return *this;

    close();
    path = std::move (other.path);
    versionNumber = other.versionNumber;
    outputReportLength = other.outputReportLength;
    file = std::move (other.file);
    connection = other.connection;
    other.path.clear();
    other.connection = 0;
    return *this;
}

HidDeviceRecord::~HidDeviceRecord()
{
    close();
}

void HidDeviceRecord::close()
{
    file.reset();
    connection = 0;
    path.clear();
}
