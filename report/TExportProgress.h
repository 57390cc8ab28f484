#pragma once

#include <QProgressBar>
#include <QWidget>

#include <memory>

namespace Ui {
class TExportProgress;
}

namespace vadev {

// A plain bar filled in blue: drawn in a few calls, whatever the style of the program.
class ExportBar final : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
    int filledWidth(int value) const;
    int firstValueWider(int pixels) const; // the least value drawn wider than pixels (or the maximum)

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The borderless window that shows how far an export has come. The bar takes a step only when its
// filled part would change by at least one pixel, and is drawn only when it has come another thirtieth of the
// way (the last record always), so a long export spends its time writing, not painting.
class TExportProgress final : public QWidget {
    Q_OBJECT
public:
    explicit TExportProgress(int recordCount, QWidget *parent = nullptr);
    ~TExportProgress() override;

    void setPosition(int record);
    int position() const;
    int maximum() const;
    int redraws() const { return m_redraws; } // steps of at least one pixel the bar took
    int paints() const { return m_paints; }   // times it was drawn

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::TExportProgress> m_ui;
    int m_drawnPixels = 0; // the bar starts empty
    int m_nextPixelAt = 0; // the first line that may widen the bar
    int m_redraws = 0;
    int m_paints = 0;
    static constexpr int paintSteps = 30;
    int m_paintedStep = -1;
};

} // namespace vadev
