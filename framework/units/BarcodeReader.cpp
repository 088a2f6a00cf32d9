#include "framework/units/BarcodeReader.h"

TBarcodeReaderUnit& BarcodeReaderUnit() {
    static TBarcodeReaderUnit unit;
    return unit;
}

void BarcodeReaderUnitEnd() {
    TBarcodeReaderUnit& u = BarcodeReaderUnit();
    if (!u.Reader)
        return;
    u.Reader->Terminate();
    u.Reader->WakeUp.Set(); // a reader asleep on its event would never see the request
    u.Reader->WaitFor();
    u.Reader.reset();
}
