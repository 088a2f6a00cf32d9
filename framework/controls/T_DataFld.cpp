/*
 * Moves one field's value between the binding and its control. A lookup field goes through the
 * display value and any other field through the plain value. A copy is skipped, or ends in Null
 * values, when the control's getter or setter is not set.
 */
#include "framework/controls/T_DataFld.h"

#include <utility>

T_DataFld::T_DataFld(std::string cfControlName, T_FuncGetVokVal pfGetVokVal, T_ProcSetVokVal pfSetVokVal,
                     std::string cfTableAlias, std::string cfFieldName, std::string cfPropertyName,
                     int ifPropertyIndex, bool lfCanBeNull, std::string IfNullWarning, void* rfDataVTab)
    : FIfNullWarning(std::move(IfNullWarning)),
      FCanBeNull(lfCanBeNull),
      DataVTab(rfDataVTab),
      TableAlias(std::move(cfTableAlias)),
      FieldName(std::move(cfFieldName)),
      ControlName(std::move(cfControlName)),
      PropertyName(std::move(cfPropertyName)),
      PropertyIndex(ifPropertyIndex),
      puGetVokVal(std::move(pfGetVokVal)),
      puSetVokVal(std::move(pfSetVokVal)) {}

// The value is always stored, but only a non-lookup field writes it to the control, because a
// lookup's control shows the display value instead.
void T_DataFld::SetValue(const text::Variant& v) {
    vvValue = v;
    if (puSetVokVal && !IsLookup())
        puSetVokVal(v);
}

void T_DataFld::SetValueDisplay(const text::Variant& v) {
    vvValueDisplay = v;
    if (puSetVokVal && IsLookup())
        puSetVokVal(v);
}

// Without a getter both values become Null. A lookup field keeps both values as they are, since
// its control holds display text and not the value.
void T_DataFld::CopyFromControls() {
    if (!puGetVokVal) {
        vvValue = text::Variant::Null();
        vvValueDisplay = text::Variant::Null();
        return;
    }
    if (IsLookup())
        return;
    vvValue = puGetVokVal();
    vvValueDisplay = text::Variant::Null();
}

void T_DataFld::CopyToControls() {
    if (!puGetVokVal || !puSetVokVal)
        return;
    const text::Variant& target = IsLookup() ? vvValueDisplay : vvValue;
    // Reading the control first means a control that already shows the target gets no setter call.
    if (!text::VarSameValue(puGetVokVal(), target))
        puSetVokVal(target);
}

namespace text {

// The checks run in order. An Empty a matches only an Empty b, and a Null a matches only a Null b.
// After that, a blank b never matches, and anything else falls to variant ==. For example, Null
// against Null is true, but Null against 0 is false.
bool VarSameValue(const Variant& a, const Variant& b) {
    if (a.isEmpty())
        return b.isEmpty();
    if (a.isNull())
        return b.isNull();
    if (b.isBlank())
        return false;
    return a == b;
}

} // namespace text
