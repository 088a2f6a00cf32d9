/*
 * Holds the counters unit, set to 0 and 64 at start-up.
 */
#include "framework/units/Counters.h"

TCountersUnit& CountersUnit() {
    static TCountersUnit unit;
    return unit;
}

void CountersUnitStart() {
    CountersUnit().First = 0;
    CountersUnit().Second = 64;
}
