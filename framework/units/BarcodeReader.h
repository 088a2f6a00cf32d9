#pragma once
// The barcode-reader unit: nothing at start-up; at shut-down its reader
// thread, when someone made one, is told to end, woken, waited for and
// freed. This program reads no barcodes.
#include "framework/platform/EventObject.h"

#include <memory>

class TBarcodeReaderThread {
public:
    virtual ~TBarcodeReaderThread() = default;
    virtual void Terminate() = 0;
    virtual void WaitFor() = 0;
    // The thread sleeps on it between reads.
    platform::EventObject WakeUp{true};
};

struct TBarcodeReaderUnit {
    std::unique_ptr<TBarcodeReaderThread> Reader;
};

TBarcodeReaderUnit& BarcodeReaderUnit();
void BarcodeReaderUnitEnd();
