#include "grid/LedgerGrid.h"

#include "data/Dataset.h"
#include "grid/ColumnFit.h"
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
    connect(&m_model, &LedgerModel::footerChanged, this, &LedgerGrid::relayout);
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
    relayout();
}

int LedgerGrid::minimumColumnWidth(int c) const
{
    // 3 pixels of margin each side and the grid line. The title is always whole, with room for a sort mark.
    const QString title = QString::fromUtf8(column(c).caption).section(QLatin1Char('|'), 1);
    const int titleWidth = m_titles->fontMetrics().horizontalAdvance(title) + 4 + 10 + 1;
    // An amount column is never narrower than its sum (the widest figure it shows), a date never narrower
    // than a date; a summary keeps about six characters and a unit name four before they end in "…".
    QString content;
    if (column(c).summed)
        content = m_model.footerDisplayText(c);
    else if (c == dateColumn)
        content = QStringLiteral("0000-00-00");
    else if (c == summaryColumn)
        content = QStringLiteral("项目摘要内容");
    else if (c == unitColumn)
        content = QStringLiteral("单位名称");
    else
        content = title;
    const int contentWidth = content.isEmpty() ? 0 : m_footer->fontMetrics().horizontalAdvance(content) + 7;
    return std::max(titleWidth, contentWidth);
}

std::vector<ColumnClaim> LedgerGrid::columnClaims() const
{
    std::vector<ColumnClaim> claims(LedgerModel::columns);
    for (int c = 0; c < LedgerModel::columns; ++c)
        claims[static_cast<size_t>(c)] = {!isColumnHidden(c), m_weights[static_cast<size_t>(c)], minimumColumnWidth(c)};
    return claims;
}

void LedgerGrid::stretchColumns()
{
    const int available = viewport()->width();
    if (available <= 0)
        return;
    const std::vector<ColumnClaim> claims = columnClaims();
    double total = 0;
    for (const ColumnClaim &claim : claims)
        total += claim.visible ? claim.weight : 0;
    if (total <= 0)
        return;
    m_scale = available / total;
    const std::vector<int> widths = fitColumns(claims, available);
    m_stretching = true;
    for (int c = 0; c < LedgerModel::columns; ++c)
        if (!isColumnHidden(c))
            m_titles->resizeSection(c, widths[static_cast<size_t>(c)]);
    m_stretching = false;
    m_stretchedWidth = available;
}

void LedgerGrid::relayout()
{
    // New sums or another set of columns: the columns are fitted again, and the scroll bars decided again.
    m_stretchedWidth = -1;
    updateGeometries();
}

void LedgerGrid::settleScrollBars(int footerHeight)
{
    // Whether each scroll bar shows is decided here, once, from the room the rows and columns will really
    // have (below the titles, above the footer's strip, beside the indicator) and held until the next
    // decision. Left to the scroll area, the bars follow the scroll ranges, which the table view measures
    // against a viewport without the footer's strip and which are then measured again with it: with the
    // wrong number of rows the vertical bar appeared and vanished by turns, forever.
    const QHeaderView *indicator = verticalHeader();
    const int indicatorWidth =
        indicator->isHidden()
            ? 0
            : std::min(std::max(indicator->minimumWidth(), indicator->sizeHint().width()), indicator->maximumWidth());
    const int titlesHeight =
        m_titles->isHidden()
            ? 0
            : std::min(std::max(m_titles->minimumHeight(), m_titles->sizeHint().height()), m_titles->maximumHeight());
    const int frame = 2 * frameWidth();
    const int roomWidth = width() - frame - indicatorWidth;
    const int roomHeight = height() - frame - titlesHeight - footerHeight;
    const int rowsHeight = m_model.rowCount() * std::max(1, indicator->defaultSectionSize());
    const int columnsWidth = minimumTotalWidth(columnClaims());
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool vertical = false;
    bool sideways = false;
    // Each bar only takes room from the other direction, so three rounds settle both.
    for (int round = 0; round < 3; ++round) {
        vertical = rowsHeight > roomHeight - (sideways ? barHeight : 0);
        sideways = columnsWidth > roomWidth - (vertical ? barWidth : 0);
    }
    const auto policy = [](bool shown) { return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    if (verticalScrollBarPolicy() != policy(vertical))
        setVerticalScrollBarPolicy(policy(vertical));
    if (horizontalScrollBarPolicy() != policy(sideways))
        setHorizontalScrollBarPolicy(policy(sideways));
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
    const int footerHeight = m_footer->sizeHint().height();
    settleScrollBars(footerHeight);
    // The table view measures against a viewport without the footer's strip and may pull the scroll
    // position back for it; the position is put back once the strip is taken off again.
    const int position = verticalScrollBar()->value();
    QTableView::updateGeometries();
    // The footer takes a strip under the rows; the table view itself knows nothing of it.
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
