#pragma once
// The string tree with a case-insensitive substring incremental search on the
// focused column, and the search words highlighted in the cells.
#include "framework/controls/TCustomVirtualStringTreeFooter.h"

#include <QColor>
#include <QStringList>
#include <QTimer>
#include <functional>

class TVirtualSearchStringTree : public TCustomVirtualStringTreeFooter {
    Q_OBJECT
public:
    explicit TVirtualSearchStringTree(QWidget* parent = nullptr);

    // Unit settings, fixed at start-up: the time-out of new trees and the
    // highlight colours.
    static void UnitStart();
    static int DefaultSearchTimeout;
    static QColor HighlightColor;
    static QColor HighlightTextColor;

    // Replaces the built-in comparison when set: 0 means the node matches.
    std::function<int(TVirtualSearchStringTree* Sender, TVirtualNode* Node, const QString& SearchText)>
        OnIncrementalSearch;

    // The highlighted text: the matched part of the last hit, or what was set here.
    const QString& SearchText() const { return FSearchText; }
    // Does not repaint.
    void SetSearchText(const QString& text);
    bool AdvSearch() const { return FAdvSearch; }
    const QStringList& SearchTexts() const { return FSearchTexts; }
    bool IsHtmlSearch() const { return FIsHtmlSearch; }
    void SetIsHtmlSearch(bool v) { FIsHtmlSearch = v; }
    // The node of the last hit, nothing when none.
    TVirtualNode* SearchNode() const { return FSNode; }

    int IncrementalSearchTimeout() const { return searchTimer_.interval(); }
    void SetIncrementalSearchTimeout(int ms) { searchTimer_.setInterval(ms); }

    // Decides whether a cell shows the highlight (the delegate asks).
    bool HighlightsCell(const TVirtualNode* node, int column) const;

    void keyboardSearch(const QString& search) override;

private:
    // 0 and the matched part when text is found in the node's focused cell.
    int CompareNodeString(TVirtualNode* node, const QString& text, QString& matched);
    void SearchTimeout();

    QString FSearchText;
    TVirtualNode* FSNode = nullptr;
    bool FAdvSearch = false;
    QStringList FSearchTexts;
    bool FIsHtmlSearch = false;
    QString typed_;
    QTimer searchTimer_;
};
