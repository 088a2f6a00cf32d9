// The value protocol of the data-entry controls as one table: what each
// control shows and returns for Null, Empty, 5, "x" and the text it already
// shows, how often its change event fires and what lvLockSynch reads inside it.
#include "framework/controls/T_DataFld.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokFilenameEdit.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokRadioGroup.h"

#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using text::Variant;
using Kind = text::Variant::Kind;

namespace {

enum class Control { Edit, Memo, FilenameEdit, RadioGroup, ComboBox };

const char* Name(Control c) {
    switch (c) {
    case Control::Edit:
        return "TvokEdit";
    case Control::Memo:
        return "TvokMemo";
    case Control::FilenameEdit:
        return "TvokFilenameEdit";
    case Control::RadioGroup:
        return "TvokRadioGroup";
    case Control::ComboBox:
        return "TvokComboBox";
    }
    return "";
}

// One control behind the protocol, with its change event counted.
struct Probe {
    std::unique_ptr<QWidget> widget;
    std::function<void(const Variant&)> set;
    std::function<Variant()> get;
    std::function<QString()> shown;
    std::function<bool()> lock;
    int changes = 0;
    std::vector<bool> lockInHandler;

    explicit Probe(Control c) {
        switch (c) {
        case Control::Edit:
            Bind(new TvokEdit, &TvokEdit::OnChange, [](TvokEdit* w) { return w->text(); });
            break;
        case Control::Memo:
            Bind(new TvokMemo, &TvokMemo::OnChange, [](TvokMemo* w) { return w->toPlainText(); });
            break;
        case Control::FilenameEdit:
            Bind(new TvokFilenameEdit, &TvokFilenameEdit::OnChange, [](TvokFilenameEdit* w) { return w->text(); });
            break;
        case Control::RadioGroup: {
            auto* group = new TvokRadioGroup;
            group->SetItems({"a", "b", "x"});
            Bind(group, &TvokRadioGroup::OnChange, [](TvokRadioGroup* w) {
                return w->ItemIndex() < 0 ? QString() : w->Items()[w->ItemIndex()];
            });
            break;
        }
        case Control::ComboBox:
            Bind(new TvokComboBox, &TvokComboBox::OnChange, [](TvokComboBox* w) { return w->text(); });
            break;
        }
    }

    template <class W, class Signals, class Shown>
    void Bind(W* w, void (Signals::*changed)(), Shown shownText) {
        widget.reset(w);
        set = [w](const Variant& v) { w->SetVokVal(v); };
        get = [w] { return w->GetVokVal(); };
        shown = [w, shownText] { return shownText(w); };
        lock = [w] { return w->lvLockSynch; };
        QObject::connect(w, changed, [this] {
            ++changes;
            lockInHandler.push_back(lock());
        });
    }
};

struct Case {
    Control control;
    Variant before; // written first, not counted
    Variant value;
    QString shown;
    int changes;
    Kind returned;
    Variant returnedValue;
};

} // namespace

TEST(ValueProtocol, TableOfControlsAndValues) {
    const Variant null = Variant::Null();
    const Variant empty;
    const Case cases[] = {
        // Edit: always a string back, "" rather than Null.
        {Control::Edit, "x", null, "", 1, Kind::String, ""},
        {Control::Edit, "x", empty, "", 1, Kind::String, ""},
        {Control::Edit, "x", 5, "5", 1, Kind::String, "5"},
        {Control::Edit, "", "x", "x", 1, Kind::String, "x"},
        {Control::Edit, "x", "x", "x", 0, Kind::String, "x"},
        {Control::Edit, "x", "X", "X", 1, Kind::String, "X"}, // the comparison heeds case
        // Memo: lines come back joined by CR LF.
        {Control::Memo, "x", null, "", 1, Kind::String, ""},
        {Control::Memo, "x", empty, "", 1, Kind::String, ""},
        {Control::Memo, "x", 5, "5", 1, Kind::String, "5"},
        {Control::Memo, "x", "x", "x", 0, Kind::String, "x"},
        {Control::Memo, "", "a\r\nb", "a\nb", 1, Kind::String, "a\r\nb"},
        // The text already shown, whatever its line breaks: no change.
        {Control::Memo, "a\nb", "a\nb", "a\nb", 0, Kind::String, "a\r\nb"},
        {Control::Memo, "a\r\nb", "a\nb", "a\nb", 0, Kind::String, "a\r\nb"},
        {Control::Memo, "a\nb", "a\rb", "a\nb", 0, Kind::String, "a\r\nb"},
        // File name: Null for an empty text.
        {Control::FilenameEdit, "x", null, "", 1, Kind::Null, null},
        {Control::FilenameEdit, "x", empty, "", 1, Kind::Null, null},
        {Control::FilenameEdit, "x", 5, "5", 1, Kind::String, "5"},
        {Control::FilenameEdit, "x", "x", "x", 0, Kind::String, "x"},
        // Radio group: the index, kept within the items; Null for none.
        {Control::RadioGroup, 2, null, "", 1, Kind::Null, null},
        {Control::RadioGroup, 2, empty, "", 1, Kind::Null, null},
        {Control::RadioGroup, 0, 5, "x", 1, Kind::Int, 2},
        {Control::RadioGroup, 2, 2, "x", 0, Kind::Int, 2},
        // Combo box without items: the value as given, Null for an empty text.
        {Control::ComboBox, "x", null, "", 1, Kind::Null, null},
        {Control::ComboBox, "x", empty, "", 1, Kind::Empty, empty},
        {Control::ComboBox, "x", 5, "5", 1, Kind::Int, 5},
        {Control::ComboBox, "", "x", "x", 1, Kind::String, "x"},
        {Control::ComboBox, "x", "x", "x", 0, Kind::String, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.control)) + " <- " + c.value.toString() + " after " + c.before.toString());
        Probe p(c.control);
        p.set(c.before);
        p.changes = 0;
        p.lockInHandler.clear();
        p.set(c.value);
        EXPECT_EQ(p.shown(), c.shown);
        EXPECT_EQ(p.changes, c.changes);
        // The combo box recalculates its value from the text, which ends the lock,
        // before its OnChange fires; its own writes show as OnChangeValue instead.
        const bool lockedInside = c.control != Control::ComboBox;
        for (bool locked : p.lockInHandler)
            EXPECT_EQ(locked, lockedInside) << "lvLockSynch inside the change handler";
        EXPECT_FALSE(p.lock()) << "lvLockSynch stays True after the write";
        const Variant got = p.get();
        EXPECT_EQ(got.kind(), c.returned);
        EXPECT_TRUE(text::VarSameValue(got, c.returnedValue)) << got.toString();
    }
}

TEST(ValueProtocol, RadioGroupRefusesAValueThatIsNoNumber) {
    TvokRadioGroup group;
    group.SetItems({"a", "b"});
    group.SetVokVal(1);
    EXPECT_THROW(group.SetVokVal("x"), text::VariantError);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_FALSE(group.lvLockSynch);
}

TEST(ValueProtocol, UserTypingIsNotLocked) {
    TvokEdit edit;
    std::vector<bool> locks;
    QObject::connect(&edit, &TvokEdit::OnChange, [&] { locks.push_back(edit.lvLockSynch); });
    QTest::keyClicks(&edit, "ab");
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_FALSE(locks[0]);
    EXPECT_FALSE(locks[1]);
    EXPECT_EQ(edit.GetVokVal().toString(), "ab");
}
