#pragma once
// Binding of one data field to one control's value. A plain object without Qt:
// it mirrors the control's value for a data layer through the control's value
// getter and setter, and owns none of the objects it refers to.
#include "framework/text/Variant.h"

#include <functional>
#include <string>

using T_FuncGetVokVal = std::function<text::Variant()>;
using T_ProcSetVokVal = std::function<void(const text::Variant& VokVal)>;

class T_DataFld {
public:
    T_DataFld(std::string cfControlName, T_FuncGetVokVal pfGetVokVal, T_ProcSetVokVal pfSetVokVal,
              std::string cfTableAlias, std::string cfFieldName, std::string cfPropertyName, int ifPropertyIndex,
              bool lfCanBeNull, std::string IfNullWarning, void* rfDataVTab);

    text::Variant vvValue = text::Variant::Null();
    text::Variant vvValueDisplay = text::Variant::Null();
    std::string FIfNullWarning;
    bool FCanBeNull = false;
    // When set, the field is a lookup and the control shows vvValueDisplay.
    void* DataFldLookup = nullptr;
    // Carried for the data layer; nothing here reads them.
    void* DataVTab = nullptr;
    void* TabRelation = nullptr;
    std::string TableAlias;
    std::string FieldName;
    std::string ControlName;
    std::string PropertyName;
    int PropertyIndex = 0;
    T_FuncGetVokVal puGetVokVal;
    T_ProcSetVokVal puSetVokVal;

    const text::Variant& Value() const { return vvValue; }
    // Stores the value and hands it to the control unless the field is a lookup.
    void SetValue(const text::Variant& v);
    const text::Variant& ValueDisplay() const { return vvValueDisplay; }
    // Stores the display value and hands it to the control when the field is a lookup.
    void SetValueDisplay(const text::Variant& v);
    bool CanBeNull() const { return FCanBeNull; }
    void SetCanBeNull(bool v) { FCanBeNull = v; }
    const std::string& IfNullWarning() const { return FIfNullWarning; }
    void SetIfNullWarning(const std::string& v) { FIfNullWarning = v; }

    bool IsLookup() const { return DataFldLookup != nullptr; }
    void CopyFromControls();
    // Writes the field's value into the control only when the control shows another one.
    void CopyToControls();
};

namespace text {
// The platform's variant sameness: two Empty or two Null values are the same;
// Empty or Null against anything else is not; otherwise variant equality.
bool VarSameValue(const Variant& a, const Variant& b);
} // namespace text
