/*
 * Copying a record duplicates its handle, so each record closes its own. close drops the handle
 * and path and clears the lost flag but keeps the report lengths.
 */
#include "device/HidDeviceRecord.h"

HidDeviceRecord::~HidDeviceRecord()
{
    close();
}

HidDeviceRecord::HidDeviceRecord (const HidDeviceRecord& other)
    : path (other.path),
      handle (other.handle != nullptr ? other.handle->duplicate() : nullptr),
      outputReportLength (other.outputReportLength),
      inputReportLength (other.inputReportLength),
      connectionLost (other.connectionLost.load())
{
}

HidDeviceRecord& HidDeviceRecord::operator= (const HidDeviceRecord& other)
{
    // The self-check matters: close() would otherwise wipe the source before it is copied.
    if (this != &other)
    {
        close();
        path = other.path;
        handle = other.handle != nullptr ? other.handle->duplicate() : nullptr;
        outputReportLength = other.outputReportLength;
        inputReportLength = other.inputReportLength;
        connectionLost = other.connectionLost.load();
    }

    return *this;
}

void HidDeviceRecord::close()
{
    handle.reset();
    path.clear();
    connectionLost = false;
}
