/*
 * Implements the two lists declared in xyList.h. TVariantList wraps a vector of Variant behind
 * index checks. TNamedVariantList keeps a name vector and a TVariantList side by side, so index i
 * picks one name and its value. Lookups by value use Variant equality, and lookups by name ignore
 * letter case.
 */
#include "framework/text/xyList.h"

#include "framework/text/CaseFold.h"

#include <stdexcept>

void TVariantList::Insert(const text::Variant& value, int index) {
    if (index < 0 || index > Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    values_.insert(values_.begin() + index, value);
}

void TVariantList::Delete(int index) {
    if (index >= 0 && index < Count())
        values_.erase(values_.begin() + index);
}

int TVariantList::IndexOf(const text::Variant& value) const {
    for (int i = 0; i < Count(); ++i)
        if (values_[static_cast<size_t>(i)] == value)
            return i;
    return -1;
}

text::Variant TVariantList::GetValue(int index) const {
    if (index < 0 || index >= Count())
        return text::Variant::Null();
    return values_[static_cast<size_t>(index)];
}

std::string TVariantList::GetList(const std::string& separator) const {
    std::string out;
    for (const auto& v : values_) {
        // The check is on the text so far, not on position: values "a", "" and "b" with "," give
        // "a,,b", but "" then "a" give "a".
        if (!out.empty())
            out += separator;
        out += v.toString();
    }
    return out;
}

void TNamedVariantList::Clear() {
    Names.clear();
    Values.Clear();
}

void TNamedVariantList::Add(const std::string& name, const text::Variant& value) {
    Names.push_back(name);
    // Names grows first, so Count() already includes the new name; the value goes into the last
    // place only while Values is shorter than Names, which keeps the two aligned.
    if (Count() > Values.Count())
        Values.Insert(value, Count() - 1);
}

bool TNamedVariantList::SearchItem(const std::string& name, int& index) const {
    for (int i = 0; i < Count(); ++i)
        if (text::SameText(Names[static_cast<size_t>(i)], name)) {
            index = i;
            return true;
        }
    index = -1;
    return false;
}

void TNamedVariantList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    Names.erase(Names.begin() + index);
    // The index was checked against Names above, and Values.Delete ignores an index it does not
    // have.
    Values.Delete(index);
}

void TNamedVariantList::Fill(const std::vector<std::string>& names, const std::vector<text::Variant>& values) {
    // Checked before Clear, so a mismatch leaves the old contents in place.
    if (names.size() != values.size())
        throw std::invalid_argument("Кол-во значений в массивах разное");
    Clear();
    for (size_t i = 0; i < names.size(); ++i)
        Add(names[i], values[i]);
}
