/*
 * Gives screen readers a footer interface for each LedgerFooter widget, through a factory
 * installed once. The footer's children are cell interfaces, one for each column whose section is
 * shown and whose footer text is not empty. They are listed in column order. Each cell interface
 * is made on first request, registered with QAccessible, and its id is cached per column. The
 * footer interface deletes the cached cells when it is destroyed. A cell reads its title, text and
 * rectangle from the footer on each call, so it stays current without being notified.
 */
#include "grid/LedgerAccessibility.h"

#include "grid/LedgerFooter.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <array>
#include <vector>

namespace vadev {

namespace {
// One footer cell: the column's title as name, what the cell shows as value.
class FooterCellAccessible final : public QAccessibleInterface {
public:
    // The column is not range-checked here; the footer's own accessors receive it as given.
    FooterCellAccessible(LedgerFooter *footer, int column) : m_footer(footer), m_column(column) {}

    // The QPointer becomes null once the footer widget is destroyed. From then on the cell reports
    // itself invalid and returns empty text and rectangles.
    bool isValid() const override { return m_footer; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_footer ? m_footer->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The parent is looked up through the registry, which for a footer comes from this file's
    // factory.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_footer); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_footer)
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_footer->cellTitle(m_column);
        case QAccessible::Value:
        case QAccessible::Description:
            // Value and Description both give the footer text; Name gives the column title.
            return m_footer->cellText(m_column);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_footer)
            return {};
        // cellRect is in footer coordinates, and accessible rectangles are in screen coordinates,
        // so only the top-left corner is mapped.
        const QRect local = m_footer->cellRect(m_column);
        return QRect(m_footer->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // Visibility follows the whole footer widget, not the column's section.
        s.invisible = !m_footer || !m_footer->isVisible();
        return s;
    }
    int column() const { return m_column; }

private:
    QPointer<LedgerFooter> m_footer;
    int m_column;
};

// The footer row: named after its first words, the whole row as value, one child per cell that shows
// something, in column order.
class FooterAccessible final : public QAccessibleWidget {
public:
    explicit FooterAccessible(LedgerFooter *footer) : QAccessibleWidget(footer, QAccessible::Footer) {}
    // Cells registered in child() are deleted here by id, so none outlives the footer interface. A
    // zero id marks a column whose cell was never made.
    ~FooterAccessible() override
    {
        for (QAccessible::Id id : m_cells)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return footer()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
    // Child indexes are positions in the shown list, not column numbers. For example, with columns
    // 2 and 5 shown, child(1) is the cell of column 5, and the count changes whenever sums or
    // hidden columns change.
    int childCount() const override { return int(shownColumns().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const std::vector<int> columns = shownColumns();
        if (index < 0 || index >= int(columns.size()))
            return nullptr;
        const int c = columns[size_t(index)];
        // Holding a reference into the cache stores a new id on first request. Later requests for
        // the same column, even after it was hidden and shown again, return the same interface.
        QAccessible::Id &id = m_cells[size_t(c)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new FooterCellAccessible(footer(), c));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only cells made here are recognised. The position is computed again, so a cell whose
        // column is now hidden or empty gets -1.
        const auto *cell = dynamic_cast<const FooterCellAccessible *>(child);
        if (!cell)
            return -1;
        const std::vector<int> columns = shownColumns();
        const auto at = std::find(columns.begin(), columns.end(), cell->column());
        return at == columns.end() ? -1 : int(at - columns.begin());
    }
    // Each shown cell's screen rectangle is tested in column order, and the first one containing
    // the point wins.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *cell = child(i); cell && cell->rect().contains(x, y))
                return cell;
        return nullptr;
    }

private:
    LedgerFooter *footer() const { return static_cast<LedgerFooter *>(widget()); }
    std::vector<int> shownColumns() const
    {
        std::vector<int> columns;
        for (int c = 0; c < LedgerFooter::cellCount; ++c)
            if (footer()->cellShown(c) && !footer()->cellText(c).isEmpty())
                columns.push_back(c);
        return columns;
    }

    // Indexed by column; an entry stays zero until that cell is registered. It is mutable because
    // child() is const.
    mutable std::array<QAccessible::Id, LedgerFooter::cellCount> m_cells{};
};

// The factory is asked for every object. Returning null for anything but a footer leaves other
// objects to the default interfaces.
QAccessibleInterface *ledgerInterfaces(const QString &, QObject *object)
{
    if (auto *footer = qobject_cast<LedgerFooter *>(object))
        return new FooterAccessible(footer);
    return nullptr;
}
} // namespace

void installLedgerAccessibility()
{
    // A function-local static is initialised only once, so the factory is installed once however
    // often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(ledgerInterfaces);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vadev
