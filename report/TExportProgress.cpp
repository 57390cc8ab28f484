#include "report/TExportProgress.h"

#include "ui_TExportProgress.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>

namespace vadev {

TExportProgress::TExportProgress(int recordCount, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_ui(std::make_unique<Ui::TExportProgress>())
{
    m_ui->setupUi(this);
    QFont font(QStringLiteral("SimSun"), 9);
    font.setFamilies(
        {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    setFont(font);
    QFont bold = font;
    bold.setBold(true);
    m_ui->messageLabel->setFont(bold);
    m_ui->progressBar->setRange(0, std::max(0, recordCount));
    m_ui->progressBar->setValue(0);
    m_ui->progressBar->setAccessibleName(m_ui->messageLabel->text());
    setAccessibleName(m_ui->messageLabel->text());
    setFixedSize(300, 100);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TExportProgress::~TExportProgress() = default;

int ExportBar::filledWidth(int value) const
{
    const int range = maximum() - minimum();
    if (range <= 0)
        return 0;
    const int inner = width() - 2;
    return static_cast<int>(static_cast<qint64>(std::clamp(value, minimum(), maximum()) - minimum()) * inner / range);
}

int ExportBar::firstValueWider(int pixels) const
{
    const qint64 range = maximum() - minimum();
    const int inner = width() - 2;
    if (range <= 0 || inner <= 0 || pixels >= inner)
        return maximum();
    // The least value whose filled width reaches pixels + 1 (the inverse of the division above, rounded up).
    const qint64 wider = minimum() + ((pixels + 1) * range + inner - 1) / inner;
    return static_cast<int>(std::min<qint64>(wider, maximum()));
}

void ExportBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::white);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.fillRect(1, 1, filledWidth(value()), height() - 2, Qt::blue);
}

void TExportProgress::setPosition(int record)
{
    // Most lines move the bar by less than a pixel: they are let go at one comparison.
    if (record < m_nextPixelAt)
        return;
    ExportBar &bar = *m_ui->progressBar;
    const int pixels = bar.filledWidth(record);
    m_nextPixelAt = bar.firstValueWider(pixels);
    if (pixels == m_drawnPixels)
        return;
    m_drawnPixels = pixels;
    ++m_redraws;
    // The export runs no event loop: the bar is drawn here, in a few visible steps (a drawing costs about as much
    // as writing a thousand lines), and once more at the end.
    const int range = std::max(1, bar.maximum() - bar.minimum());
    const int step = static_cast<int>(
        static_cast<qint64>(std::clamp(record, bar.minimum(), bar.maximum()) - bar.minimum()) * paintSteps / range);
    const bool last = record >= bar.maximum();
    if (!last && step == m_paintedStep) {
        const QSignalBlocker quiet(&bar);
        bar.setUpdatesEnabled(false); // takes the value without drawing it
        bar.setValue(record);
        bar.setUpdatesEnabled(true);
        return;
    }
    bar.setValue(record); // QProgressBar draws a new value at once, within this call
    ++m_paints;
    m_paintedStep = step;
}

void TExportProgress::paintEvent(QPaintEvent *)
{
    // The one-pixel black frame around the panel.
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

int TExportProgress::position() const
{
    return m_ui->progressBar->value();
}

int TExportProgress::maximum() const
{
    return m_ui->progressBar->maximum();
}

} // namespace vadev
