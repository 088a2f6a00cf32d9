#pragma once
// The string tree with a case-insensitive substring incremental search on the
// focused column, and the search words highlighted in the cells. Its rows are
// as high as the window's design says, scaled by the main form's skin.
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

    // The window has set the tree's design values: the default node height
    // becomes that height scaled by the main form's skin (unchanged without one).
    void Loaded();

    // The highlighted text: the matched part of the last hit, or what was set here.
    const QString& SearchText() const { return FSearchText; }
    // Does not repaint. The first write looks at the parent, once (CheckParent).
    void SetSearchText(const QString& text);
    bool AdvSearch() const { return FAdvSearch; }
    const QStringList& SearchTexts() const { return FSearchTexts; }
    // The cells are drawn as HTML: the highlight is measured and drawn in the
    // font of a frame or panel parent, one pixel taller.
    bool IsHtmlSearch() const { return FIsHtmlSearch; }
    void SetIsHtmlSearch(bool v) { FIsHtmlSearch = v; }
    // The font the highlight uses for a cell drawn in cellFont.
    QFont HighlightFont(const QFont& cellFont) const;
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
    // Remembers the font of a parent that is a frame or a panel.
    void CheckParent();

    QString FSearchText;
    TVirtualNode* FSNode = nullptr;
    bool FAdvSearch = false;
    QStringList FSearchTexts;
    bool FIsHtmlSearch = false;
    bool FIsParentTFrame = false;
    bool FIsParentTSpTBXPanel = false;
    bool FIsParentChecked = false;
    QString FParentFontName;
    int FParentFontSize = 0; // points
    QString typed_;
    QTimer searchTimer_;
};
