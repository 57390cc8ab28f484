#pragma once

#include <QHeaderView>

#include <vector>

namespace vadev {

enum class SortMark { None, Down, Up };

// What a title click does to the clicked title's mark: none and up become down, down becomes up.
SortMark nextSortMark(SortMark before);

// The grid's titles on two levels: the upper band spans neighbouring columns of the same band text,
// the lower level holds each column's own title with its sort mark.
class LedgerHeader final : public QHeaderView {
    Q_OBJECT
public:
    static const QColor &bandColour();
    // The titles and the footer keep their own light grounds in every skin, so their text keeps a dark
    // colour of its own rather than the skin's, which is light in the dark skins.
    static const QColor &textColour();

    explicit LedgerHeader(QWidget *parent = nullptr);

    SortMark mark(int section) const;
    void setMark(int section, SortMark mark);
    void clearMarks();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int levelHeight() const;
    void paintBands(QPainter &painter) const;

    std::vector<SortMark> m_marks;
};

// The indicator column at the left of the grid: a mark on the current row.
class IndicatorHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit IndicatorHeader(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

} // namespace vadev
