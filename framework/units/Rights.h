#pragma once
// The rights unit: the table of the rights fields. This program checks no
// rights; the unit only sets the table at start-up and releases it at
// shut-down.
#include <memory>
#include <string>
#include <vector>

// The unit's object; nothing here makes one.
class TRightsObject {
public:
    virtual ~TRightsObject() = default;
};

struct TRightsUnit {
    static constexpr int kFields = 13;
    std::vector<std::string> FieldNames; // "ID", "ROLE_ID", ... after start-up
    std::unique_ptr<TRightsObject> Object;
};

TRightsUnit& RightsUnit();
void RightsUnitStart();
// Frees the object when one exists and clears the table.
void RightsUnitEnd();
