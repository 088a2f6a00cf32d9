// The popup's search while the owner is typed into: rows beginning with the
// typed text (upper-cased by the locale's rules, Cyrillic included) that pass
// the lookup's row filter stay visible, their ancestors too, and the first of
// them is offered to the owner for completion.
#include "framework/controls/TvokComboEdit.h"
#include "framework/controls/TvokPopupForm.h"
#include "framework/controls/VokValue.h"
#include "framework/text/CaseFold.h"

int TvokPopupForm::ExtraFieldIndex(const QString& name) const {
    // The position in slFields is also the position in each row's Values, which are filled in
    // slFields' order.
    for (int i = 0; i < slFields.size(); ++i)
        if (text::SameText(vok::FromQ(slFields[i]), vok::FromQ(name)))
            return i;
    return -1;
}

bool TvokPopupForm::PassesFilter(const TPopupNodeRec& rec) const {
    if (FilterField.isEmpty())
        return true;
    if (FilterField == ListField)
        return vok::SameValue(text::Variant(vok::FromQ(rec.Text)), FilterVal);
    const int field = ExtraFieldIndex(FilterField);
    // A field that is not one of the extra fields, or a row without extra values, lets the row
    // pass.
    if (!rec.Values || field < 0)
        return true;
    return vok::SameValue(rec.Values->GetValue(field), FilterVal);
}

bool TvokPopupForm::SearchByText(const QString& SrchStr, bool ExactSrchStr, bool DontAddText) {
    QString T = SrchStr;
    // Without a given text, the owner's text is used; a selection that runs to its end is left
    // out, e.g. "Moscow" with "cow" selected searches "Mos".
    if (T.isEmpty() && !ExactSrchStr) {
        const QString text = FOwner->text();
        const int selStart = FOwner->selectionStart();
        const bool selToEnd = FOwner->hasSelectedText() && selStart + FOwner->selectedText().size() == text.size();
        T = selToEnd ? text.left(selStart) : text;
    }
    bool result = false;
    FTree->SetSearchText(T);
    const auto nodes = FTree->AllNodes();
    // A row filter alone also filters: with T empty, every row that passes the filter counts as a
    // match.
    if (!T.isEmpty() || !FilterField.isEmpty()) {
        FTree->BeginUpdate();
        for (TVirtualNode* n : nodes) {
            FTree->SetVisible(n, true);
            // Marks: 0 none, 1 matching row, 2 ancestor kept visible for a match below it.
            n->Mark = 0;
        }
        for (TVirtualNode* n : nodes)
            FTree->SetVisible(n, false);
        const QString upper = T.toUpper();
        for (TVirtualNode* n : nodes) {
            const TPopupNodeRec* rec = Rec(n);
            if (rec) {
                const bool match = (T.isEmpty() || rec->Text.toUpper().startsWith(upper)) && PassesFilter(*rec);
                if (match || DontHideBySearch) {
                    FTree->SetVisible(n, true);
                    if (match)
                        n->Mark = 1;
                    // The loop stops below the top, so the root itself is never changed.
                    for (TVirtualNode* p = n->Parent; p && p->Parent; p = p->Parent) {
                        FTree->SetVisible(p, true);
                        if (p->Mark == 0)
                            p->Mark = 2;
                    }
                    continue;
                }
            }
            // A node already marked as an ancestor stays visible.
            if (n->Mark == 0)
                FTree->SetVisible(n, false);
        }
        // Every row below a matching row is shown as well.
        for (TVirtualNode* n : nodes)
            for (TVirtualNode* p = n->Parent; p && p->Parent; p = p->Parent)
                if (p->Mark == 1)
                    FTree->SetVisible(n, true);
        FTree->FullExpand();
        AdjustHeight();
        FTree->EndUpdate();
        if (!T.isEmpty() && !DontAddText) {
            // The first matching row, also when non-matching rows stay shown.
            TVirtualNode* first = nullptr;
            for (TVirtualNode* n : FTree->VisibleNodes())
                if (n->Mark == 1) {
                    first = n;
                    break;
                }
            // Without a visible matching row nothing is focused or completed, and the result stays
            // false.
            if (first) {
                FTree->SetFocusedNode(first);
                FTree->ScrollIntoView(first);
                if (const TPopupNodeRec* rec = Rec(first)) {
                    result = true;
                    FOwner->AutoCompleteText(rec->Text);
                }
            }
        }
    } else {
        // With no text and no filter, all rows are shown again and the focus is cleared; the popup
        // hides if no row had been focused.
        FTree->BeginUpdate();
        for (TVirtualNode* n : nodes) {
            FTree->SetVisible(n, true);
            n->Mark = 0;
        }
        FTree->FullExpand();
        AdjustHeight();
        FTree->EndUpdate();
        const bool hadFocus = FTree->FocusedNode() != nullptr;
        FTree->SetFocusedNode(nullptr);
        if (!hadFocus)
            hide();
    }
    // The rows are repainted for the new search text.
    FTree->viewport()->update();
    return result;
}

void TvokPopupForm::LocateByText(const QString& text) {
    // An empty text changes nothing; without an exact, case-sensitive match the focus stays where
    // it was.
    if (text.isEmpty())
        return;
    FTree->BeginUpdate();
    for (TVirtualNode* n : FTree->AllNodes())
        if (const TPopupNodeRec* rec = Rec(n); rec && rec->Text == text) {
            FTree->SetFocusedNode(n);
            break;
        }
    FTree->EndUpdate();
}
