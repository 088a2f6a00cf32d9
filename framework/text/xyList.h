#pragma once
// Ordered lists of variant values and of name/value pairs. Both keep copies.
#include "framework/text/Variant.h"

#include <initializer_list>
#include <string>
#include <vector>

class TVariantList {
public:
    int Count() const { return static_cast<int>(values_.size()); }
    void Clear() { values_.clear(); }
    void Add(const text::Variant& value) { values_.push_back(value); }
    // Index 0..Count; anything else throws std::out_of_range and changes nothing.
    void Insert(const text::Variant& value, int index);
    // Outside 0..Count-1 nothing happens.
    void Delete(int index);
    // First equal value under variant equality; -1 when none. An impossible
    // comparison throws text::VariantError to the caller.
    int IndexOf(const text::Variant& value) const;
    // Null outside 0..Count-1.
    text::Variant GetValue(int index) const;
    // Values as text; the separator goes before a value only when the text so far is not empty.
    std::string GetList(const std::string& separator) const;

private:
    std::vector<text::Variant> values_;
};

class TNamedVariantList {
public:
    std::vector<std::string> Names;
    TVariantList Values;

    int Count() const { return static_cast<int>(Names.size()); }
    void Clear();
    // Always appends, also for a name already present.
    void Add(const std::string& name, const text::Variant& value);
    // First name equal ignoring letter case; index -1 when none.
    bool SearchItem(const std::string& name, int& index) const;
    text::Variant GetValue(int index) const { return Values.GetValue(index); }
    // Outside the range throws std::out_of_range and nothing changes.
    void Delete(int index);
    // Throws std::invalid_argument "Кол-во значений в массивах разное" when the counts differ.
    void Fill(const std::vector<std::string>& names, const std::vector<text::Variant>& values);
};
