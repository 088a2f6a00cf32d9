// The lookup's rows from a data set: Key from the key field, Text from the
// list field, and the extra fields (named after ";" in the list field) as
// further columns. A JSON column description sets the columns' visibility,
// widths, captions and the column that takes the free width; with all widths
// given, the popup becomes as wide as the columns and one control height.
#include "framework/controls/TvokComboEdit.h"
#include "framework/controls/TvokPopupForm.h"
#include "framework/controls/VokValue.h"
#include "framework/db/TDataSet.h"

#include <QHeaderView>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace {

using nlohmann::json;

// A JSON value as the text a description means by it.
std::string JsonText(const json& v) {
    if (v.is_string())
        return v.get<std::string>();
    return v.is_null() ? std::string() : v.dump();
}

std::optional<int> IntegerText(const std::string& s) {
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::string Member(const json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? std::string() : JsonText(*it);
}

// A field by its position, or the data set's own error for one that is not there.
const text::Variant& FieldAt(const TDataSet& ds, int index, const QString& name) {
    return index >= 0 ? ds.Fields(index) : ds.FieldByName(vok::FromQ(name));
}

} // namespace

void TvokPopupForm::SetExtraColumns(const QStringList& names) {
    TVirtualTreeColumnsFooter& columns = FTree->Header().Columns();
    if (columns.Count() > names.size() + 1) {
        const QString caption = columns.Items(0)->Text();
        const int width = columns.Items(0)->Width();
        columns.Clear();
        columns.Add()->SetText(caption);
        columns.Items(0)->SetWidth(width);
    }
    while (columns.Count() < names.size() + 1)
        columns.Add();
    SetAutoResize(true);
}

void TvokPopupForm::FillFromDataSet(TDataSet& ds, const QString& AKeyField, const QString& ColumnProps,
                                    const QString& AListField) {
    if (!AKeyField.isEmpty() && !AListField.isEmpty()) {
        KeyField = AKeyField;
        ListField = AListField;
        QStringList names = AListField.split(QLatin1Char(';'));
        const QString listName = names.takeFirst();
        slFields = names;
        // Repeated fills reuse the columns: one per extra field, no more.
        SetExtraColumns(slFields);
        keyIdx = ds.FieldIndex(vok::FromQ(KeyField));
        fldIdx = ds.FieldIndex(vok::FromQ(listName));
    }
    ApplyColumnProps(ColumnProps);
    FillRows(ds);
}

void TvokPopupForm::ApplyColumnProps(const QString& ColumnProps) {
    if (ColumnProps.isEmpty())
        return;
    const json props = json::parse(vok::FromQ(ColumnProps), nullptr, false);
    if (props.is_discarded() || !props.is_array())
        return;
    SetAutoResize(false);
    int chosen = -1;
    int sum = 0;
    bool complete = true;
    for (size_t i = 0; i < props.size(); ++i) {
        const json& element = props[i];
        const int index = static_cast<int>(i);
        if (!element.is_object())
            throw std::invalid_argument("Недопустимое приведение типа: элемент " + std::to_string(i) +
                                        " описания колонок не объект JSON");
        TVirtualTreeColumnFooter* column = FTree->Header().Columns().Items(index);
        if (!column)
            throw std::out_of_range("Индекс списка вне границ (" + std::to_string(i) + ")");
        if (Member(element, "Visible") == "false")
            column->SetVisible(false);
        if (Member(element, "AutoResize") == "true")
            chosen = index;
        if (const std::optional<int> width = IntegerText(Member(element, "Width"))) {
            column->SetWidth(*width);
            sum += *width;
        } else if (column->Visible()) {
            complete = false;
        }
        if (const std::string caption = Member(element, "Caption"); !caption.empty()) {
            column->SetText(vok::ToQ(caption));
            FTree->Header().SetVisible(true);
        }
    }
    if (complete) {
        FAutoSizeIndex = chosen;
        SetWidthHeight(sum + FOwner->height(), height());
    }
    if (FAutoSizeIndex >= 0)
        SetAutoResize(true);
}

void TvokPopupForm::FillRows(TDataSet& ds) {
    {
        struct Updates {
            TVirtualStringTree* tree;
            ~Updates() { tree->EndUpdate(); }
        } updates{FTree};
        FTree->BeginUpdate();
        FTree->Clear();
        const QString listName = ListField.section(QLatin1Char(';'), 0, 0);
        ds.First();
        while (!ds.Eof()) {
            // The row is complete before it is added: a missing field adds none.
            auto rec = std::make_unique<TPopupNodeRec>();
            rec->Text = vok::ToQ(FieldAt(ds, fldIdx, listName).toString());
            rec->Key = FieldAt(ds, keyIdx, KeyField);
            if (!slFields.isEmpty()) {
                rec->Values = std::make_unique<TVariantList>();
                for (const QString& name : slFields)
                    rec->Values->Add(ds.FieldByName(vok::FromQ(name)));
            }
            FTree->AddChild(nullptr)->Data = std::move(rec);
            ds.Next();
        }
    }
    AdjustHeight();
}
