/*
 * Finds a column by scanning names in order; the first match wins.
 */
#include "framework/db/TDataSet.h"

#include "framework/text/CaseFold.h"

int TDataSet::FieldIndex(const std::string& name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (text::SameText(FieldName(i), name)) return i;
    return -1;
}
