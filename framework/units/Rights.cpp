/*
 * Keeps the rights unit in a function-local static; start fills its thirteen field names, and end
 * frees any object and empties the names.
 */
#include "framework/units/Rights.h"

TRightsUnit& RightsUnit() {
    static TRightsUnit unit;
    return unit;
}

void RightsUnitStart() {
    RightsUnit().FieldNames = {"ID",     "ROLE_ID",    "SEL",        "DEL",          "UPD",
                               "INS",    "ID_OBJ",     "ID_TYPEOBJ", "FWHERE",       "In_panel",
                               "Item_index", "Default_form", "Order_button"};
}

void RightsUnitEnd() {
    TRightsUnit& u = RightsUnit();
    u.Object.reset();
    u.FieldNames.clear();
}
