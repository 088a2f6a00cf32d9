#pragma once
// The counters unit: two integers set at start-up (0 and 64) and kept to the
// end. What they count belongs to parts of the unit this program does not have.
struct TCountersUnit {
    int First = 0;
    int Second = 0;
};

TCountersUnit& CountersUnit();
void CountersUnitStart();
