#include "grid/LedgerGrid.h"

#include "data/Dataset.h"
#include "grid/LedgerDelegate.h"
#include "grid/LedgerFooter.h"
#include "grid/LedgerHeader.h"
#include "ledger/LedgerColumns.h"
#include "platform/BusyCursor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <cmath>

namespace vadev {

namespace {
const LedgerColumn &column(int c)
{
    return ledgerColumns()[static_cast<size_t>(c)];
}

bool mayBeCut(int c)
{
    // Summaries and unit names may end in "…"; categories, dates and amounts are always shown whole.
    return column(c).alignment & Qt::AlignLeft;
}

const char *const hideCaptions[] = {"隐藏单位名称", "隐藏已收金额", "隐藏应收账款", "隐藏已付金额", "隐藏应付账款"};
const char *const hideNames[] = {"hideUnitItem", "hideReceivedItem", "hideReceivableItem", "hidePaidItem",
                                 "hidePayableItem"};
} // namespace

QFont gridFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(14);
    return font;
}

LedgerGrid::LedgerGrid(QWidget *parent) : QTableView(parent), m_model(this)
{
    setAccessibleName(QStringLiteral("现金账"));
    setFont(gridFont());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // Tab moves on to the filters and buttons under the grid; the arrow keys move between cells.
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCornerButtonEnabled(false);

    // The titles, the indicator and the footer hold the font as their own from the moment they are made:
    // a widget an application style sheet styles passes no font on to its children, and a skin change
    // puts back the font a part had when the sheet first polished it, so an inherited font would become
    // the application's font, and the titles would size themselves by it.
    m_titles = new LedgerHeader(this);
    m_titles->setFont(gridFont());
    m_titles->setObjectName(QStringLiteral("titles"));
    setHorizontalHeader(m_titles);
    auto *indicator = new IndicatorHeader(this);
    indicator->setFont(gridFont());
    indicator->setObjectName(QStringLiteral("indicator"));
    setVerticalHeader(indicator);
    indicator->setDefaultSectionSize(fontMetrics().height() + 4);
    indicator->setMinimumSectionSize(fontMetrics().height() + 4);

    setItemDelegate(new LedgerDelegate(this));
    setModel(&m_model);
    m_footer = new LedgerFooter(*m_titles, this);
    m_footer->setFont(gridFont());
    m_footer->setModel(&m_model);
    adoptFooter();

    for (int c = 0; c < LedgerModel::columns; ++c)
        m_weights[static_cast<size_t>(c)] = column(c).relativeWidth;
    buildMenu();

    connect(m_titles, &QHeaderView::sectionClicked, this, &LedgerGrid::titleClick);
    connect(m_titles, &QHeaderView::sectionResized, this, &LedgerGrid::titleResized);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &LedgerGrid::modelReset);
    // New sums may need wider amount columns.
    connect(&m_model, &LedgerModel::footerChanged, this, &LedgerGrid::stretchColumns);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (Dataset *d = m_model.dataset(); d && current.isValid())
            d->setRecNo(current.row());
    });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { Q_EMIT cellClicked(index.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { Q_EMIT rowDoubleClicked(index.row()); });
}

LedgerGrid::~LedgerGrid()
{
    delete m_footer; // it may live beside the grid, and it reads the grid's titles
}

LedgerFooter &LedgerGrid::footer()
{
    return *m_footer;
}

bool LedgerGrid::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        adoptFooter();
        break;
    case QEvent::Move:
        placeFooter();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (m_footer && m_footer->parentWidget() != this)
            m_footer->setVisible(event->type() == QEvent::ShowToParent);
        break;
    default:
        break;
    }
    return QTableView::event(event);
}

void LedgerGrid::adoptFooter()
{
    // A screen reader sees only cells inside a table, so the footer lives beside the grid, in the grid's
    // parent, drawn over the strip the grid leaves for it.
    QWidget *home = parentWidget() ? parentWidget() : this;
    if (!m_footer || m_footer->parentWidget() == home)
        return;
    m_footer->setParent(home);
    m_footer->setVisible(!isHidden());
    placeFooter();
}

void LedgerGrid::placeFooter()
{
    if (!m_footer)
        return;
    // Beside the grid it keeps its place in the stack, right above the grid and under whatever floats over
    // it later (the entry panel); inside the grid it goes above the viewport.
    if (m_footer->parentWidget() == this) {
        m_footer->setGeometry(m_footerRect);
        m_footer->raise();
    } else {
        m_footer->setGeometry(m_footerRect.translated(pos()));
    }
}

void LedgerGrid::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_separator = m_menu->addSeparator();
    for (size_t i = 0; i < hideableColumns.size(); ++i) {
        QAction *item = m_menu->addAction(QString::fromUtf8(hideCaptions[i]));
        item->setObjectName(QString::fromLatin1(hideNames[i]));
        item->setCheckable(true);
        const int c = hideableColumns[i];
        connect(item, &QAction::triggered, this, [this, c] { toggleColumn(c); });
        m_hideItems[i] = item;
    }
}

void LedgerGrid::insertMenuItem(QAction *action)
{
    m_menu->insertAction(m_separator, action);
}

QAction *LedgerGrid::hideItem(int c) const
{
    for (size_t i = 0; i < hideableColumns.size(); ++i)
        if (hideableColumns[i] == c)
            return m_hideItems[i];
    return nullptr;
}

void LedgerGrid::setDataset(Dataset *dataset)
{
    if (Dataset *old = m_model.dataset())
        disconnect(old, nullptr, this, nullptr);
    m_model.setDataset(dataset);
    if (dataset) {
        connect(dataset, &Dataset::currentChanged, this, &LedgerGrid::datasetCurrentChanged);
        datasetCurrentChanged(dataset->recNo());
    }
}

void LedgerGrid::modelReset()
{
    // Rows in the statement's order again: no title describes them any more.
    if (Dataset *d = m_model.dataset(); !d || d->sortSpec().isEmpty())
        m_titles->clearMarks();
}

void LedgerGrid::datasetCurrentChanged(int row)
{
    if (row < 0 || row >= m_model.rowCount()) {
        if (currentIndex().isValid())
            selectionModel()->clearCurrentIndex();
        return;
    }
    if (currentIndex().row() == row) {
        // Keep the highlight: a reset may have dropped the selection while the row number stayed.
        if (!selectionModel()->isRowSelected(row, {}))
            selectRow(row);
        return;
    }
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex index = m_model.index(row, col);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    // Rows just opened are laid out later; show the current row again once they are.
    m_followCurrent = true;
}

void LedgerGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
}

void LedgerGrid::titleClick(int c)
{
    if (c < 0 || c >= LedgerModel::columns)
        return;
    const SortMark before = m_titles->mark(c);
    if (Dataset *d = m_model.dataset(); d && d->isOpen()) {
        const BusyCursor busy; // a million lines take a moment
        const QString field = QString::fromLatin1(column(c).field);
        d->sort(before == SortMark::Down ? field : field + QStringLiteral(" DESC"));
    }
    m_titles->clearMarks();
    m_titles->setMark(c, nextSortMark(before));
}

void LedgerGrid::toggleColumn(int c)
{
    QAction *item = hideItem(c);
    if (!item)
        return;
    const bool hide = !isColumnHidden(c);
    m_stretching = true;
    setColumnHidden(c, hide);
    m_stretching = false;
    item->setChecked(hide);
    stretchColumns();
}

int LedgerGrid::wholeWidth(int c) const
{
    // The footer's sum is the widest figure an amount column shows; a date is as wide as any other. 3
    // pixels of margin each side and the grid line.
    QString widest;
    if (column(c).summed)
        widest = m_model.footerDisplayText(c);
    else if (!mayBeCut(c))
        widest =
            c == 1 ? QStringLiteral("0000-00-00") : QString::fromUtf8(column(c).caption).section(QLatin1Char('|'), 1);
    return widest.isEmpty() ? 0 : m_footer->fontMetrics().horizontalAdvance(widest) + 7;
}

void LedgerGrid::stretchColumns()
{
    const int available = viewport()->width();
    if (available <= 0)
        return;
    double total = 0;
    for (int c = 0; c < LedgerModel::columns; ++c)
        if (!isColumnHidden(c))
            total += m_weights[static_cast<size_t>(c)];
    if (total <= 0)
        return;
    m_scale = available / total;
    std::array<int, LedgerModel::columns> widths{};
    for (int c = 0; c < LedgerModel::columns; ++c)
        if (!isColumnHidden(c))
            widths[static_cast<size_t>(c)] = static_cast<int>(std::floor(m_weights[static_cast<size_t>(c)] * m_scale));
    // An amount column is never narrower than its sum, nor a date column than a date: the summary and unit
    // columns give up what that takes, down to a few characters each. What they cannot give is left to the
    // smaller font of the cells.
    const int textMinimum = fontMetrics().horizontalAdvance(QStringLiteral("收支类")) + 7;
    int wanted = 0;
    int spare = 0;
    for (int c = 0; c < LedgerModel::columns; ++c) {
        if (isColumnHidden(c))
            continue;
        const int width = widths[static_cast<size_t>(c)];
        if (!mayBeCut(c))
            wanted += std::max(0, wholeWidth(c) - width);
        else
            spare += std::max(0, width - textMinimum);
    }
    const int moved = std::min(wanted, spare);
    if (moved > 0) {
        int given = 0;
        int taken = 0;
        for (int c = 0; c < LedgerModel::columns; ++c) {
            if (isColumnHidden(c))
                continue;
            int &width = widths[static_cast<size_t>(c)];
            if (!mayBeCut(c)) {
                const int more = std::max(0, wholeWidth(c) - width);
                const int share = static_cast<int>(std::ceil(double(more) * moved / wanted));
                const int add = std::min(share, moved - given);
                width += add;
                given += add;
            } else {
                const int room = std::max(0, width - textMinimum);
                const int share = static_cast<int>(std::ceil(double(room) * moved / spare));
                const int take = std::min(share, moved - taken);
                width -= take;
                taken += take;
            }
        }
    }
    m_stretching = true;
    int used = 0;
    int lastVisible = -1;
    for (int c = 0; c < LedgerModel::columns; ++c) {
        if (isColumnHidden(c))
            continue;
        m_titles->resizeSection(c, widths[static_cast<size_t>(c)]);
        used += widths[static_cast<size_t>(c)];
        lastVisible = c;
    }
    if (lastVisible >= 0)
        m_titles->resizeSection(lastVisible, m_titles->sectionSize(lastVisible) + available - used);
    m_stretching = false;
    m_stretchedWidth = available;
}

void LedgerGrid::titleResized(int c, int, int newSize)
{
    // A width the user dragged becomes that column's share from now on.
    if (m_stretching || newSize <= 0 || isColumnHidden(c) || m_scale <= 0)
        return;
    m_weights[static_cast<size_t>(c)] = newSize / m_scale;
}

void LedgerGrid::updateGeometries()
{
    if (m_inGeometry)
        return;
    if (!m_footer) { // still being made
        QTableView::updateGeometries();
        return;
    }
    m_inGeometry = true;
    // The table view measures against a viewport without the footer's strip and may pull the scroll
    // position back for it; the position is put back once the strip is taken off again.
    const int position = verticalScrollBar()->value();
    QTableView::updateGeometries();
    // The footer takes a strip under the rows; the table view itself knows nothing of it.
    const int footerHeight = m_footer->sizeHint().height();
    const QMargins margins = viewportMargins();
    setViewportMargins(margins.left(), margins.top(), margins.right(), footerHeight);
    const QRect area = viewport()->geometry();
    const int indicatorWidth = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    if (!verticalHeader()->isHidden())
        verticalHeader()->setGeometry(area.left() - indicatorWidth, area.top(), indicatorWidth, area.height());
    fitVerticalRange(position);
    m_footerRect = QRect(area.left() - indicatorWidth, area.bottom() + 1, area.width() + indicatorWidth, footerHeight);
    placeFooter();
    m_footer->setLeftMargin(indicatorWidth);
    if (m_followCurrent && currentIndex().isValid())
        scrollTo(currentIndex());
    m_followCurrent = false;
    m_inGeometry = false;
    if (viewport()->width() != m_stretchedWidth)
        stretchColumns();
}

void LedgerGrid::fitVerticalRange(int position)
{
    // The table view measured the rows against the viewport before the footer's strip was taken off.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int rows = m_model.rowCount();
    const int fitting = std::max(1, viewport()->height() / rowHeight);
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, rows - fitting));
    bar->setPageStep(fitting);
    bar->setValue(std::min(position, bar->maximum()));
    if (bar->maximum() > 0 && bar->value() == bar->maximum())
        verticalHeader()->setOffsetToLastSection();
    else
        verticalHeader()->setOffsetToSectionPosition(bar->value());
}

void LedgerGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Keyboard)
        openMenuFromKeyboard();
    else
        m_menu->popup(event->globalPos());
    event->accept();
}

void LedgerGrid::keyPressEvent(QKeyEvent *event)
{
    // The menu key and Shift+F10 open the pop-up menu at the current line.
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        openMenuFromKeyboard();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void LedgerGrid::openMenuFromKeyboard()
{
    const QRect cell = visualRect(currentIndex());
    const QPoint at = cell.isValid() ? cell.bottomLeft() : viewport()->rect().center();
    m_menu->popup(viewport()->mapToGlobal(at));
}

Dataset *LedgerGrid::dataset() const
{
    return m_model.dataset();
}

int LedgerGrid::columnCount() const
{
    return LedgerModel::columns;
}

QString LedgerGrid::columnCaption(int c) const
{
    return QString::fromUtf8(column(c).caption);
}

QString LedgerGrid::columnField(int c) const
{
    return QString::fromLatin1(column(c).field);
}

bool LedgerGrid::columnVisible(int c) const
{
    return !isColumnHidden(c);
}

int LedgerGrid::columnWidth(int c) const
{
    return QTableView::columnWidth(c);
}

Qt::Alignment LedgerGrid::columnAlignment(int c) const
{
    return column(c).alignment;
}

QString LedgerGrid::cellText(int row, int c) const
{
    return m_model.cellText(row, c);
}

QString LedgerGrid::footerFixedText(int c) const
{
    return m_model.footerFixedText(c);
}

QString LedgerGrid::footerDisplayText(int c) const
{
    return m_model.footerDisplayText(c);
}

QColor LedgerGrid::rowBackground(int row) const
{
    return m_model.rowBackground(row);
}

} // namespace vadev
