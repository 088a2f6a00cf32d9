#pragma once
// The header of the string trees with its columns, and the footer row under
// the rows that shows each column's FooterText like a row of header cells.
#include <QString>
#include <Qt>
#include <memory>
#include <vector>

class QPainter;
class QRect;
class TVirtualStringTree;
class TVirtualTreeColumnsFooter;

class TVirtualTreeColumnFooter {
public:
    explicit TVirtualTreeColumnFooter(TVirtualTreeColumnsFooter* owner) : owner_(owner) {}

    int Index() const;
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    int Width() const;
    void SetWidth(int width);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    bool Visible() const;
    void SetVisible(bool visible);
    const QString& FooterText() const { return footerText_; }
    // A different text repaints this column's footer cell only.
    void SetFooterText(const QString& text);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Space between the cell's edge and its text.
    int Margin() const { return 4; }
    int Spacing() const { return 3; }

    void Assign(const TVirtualTreeColumnFooter& source);
    bool Equals(const TVirtualTreeColumnFooter& other) const;

private:
    TVirtualTreeColumnsFooter* owner_;
    QString text_;
    QString footerText_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    int width_ = 100;
    bool visible_ = true;
    bool enabled_ = true;
};

class TVTHeaderFooter;

class TVirtualTreeColumnsFooter {
public:
    explicit TVirtualTreeColumnsFooter(TVTHeaderFooter* header) : header_(header) {}

    TVTHeaderFooter* Header() const { return header_; }
    int Count() const { return static_cast<int>(columns_.size()); }
    // Nothing for an index outside the collection.
    TVirtualTreeColumnFooter* Items(int index) const;
    TVirtualTreeColumnFooter* Add();
    void Clear();
    int IndexOf(const TVirtualTreeColumnFooter* column) const;

    // Paints the footer cells into R: the visible columns in display order,
    // moved by HOffset so that they follow the header's horizontal scrolling.
    void PaintFooter(QPainter& painter, const QRect& R, int HOffset, int VOffset) const;

private:
    TVTHeaderFooter* header_;
    std::vector<std::unique_ptr<TVirtualTreeColumnFooter>> columns_;
};

class TVTHeaderFooter {
public:
    explicit TVTHeaderFooter(TVirtualStringTree* tree) : tree_(tree), columns_(this) {}

    TVirtualStringTree* Treeview() const { return tree_; }
    TVirtualTreeColumnsFooter& Columns() { return columns_; }
    const TVirtualTreeColumnsFooter& Columns() const { return columns_; }

    bool ShowFooter() const { return showFooter_; }
    // Reserves or frees the footer strip under the rows.
    void SetShowFooter(bool show);
    int FooterHeight() const { return footerHeight_; }
    void SetFooterHeight(int height);

    bool Visible() const;
    void SetVisible(bool visible);
    int Height() const;

private:
    TVirtualStringTree* tree_;
    TVirtualTreeColumnsFooter columns_;
    bool showFooter_ = false;
    int footerHeight_ = 0;
};
