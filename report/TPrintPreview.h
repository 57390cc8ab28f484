#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

class QPrinter;

namespace Ui {
class TPrintPreview;
}

namespace vadev {

class GridPrintDocument;

// The print preview: one page at a time, drawn when it is shown, while the rest of the report is laid
// out in the background; printing, printer and page setup, zoom, previous and next page, close.
class TPrintPreview final : public QDialog {
    Q_OBJECT
public:
    TPrintPreview(GridPrintDocument &document, QPrinter &printer, QWidget *parent = nullptr);
    ~TPrintPreview() override;

    Ui::TPrintPreview &ui() { return *m_ui; }
    int currentPage() const { return m_page; }
    void showPage(int index);
    // Zoom in percent of the paper's real size; 0 fits the whole page, -1 the page width.
    void setZoom(int percent);
    qreal scale() const; // screen pixels per layout unit
    // Prints to a printer already set up (what the print button does after its dialog).
    void printTo(QPrinter &printer);

    void PrintButtonClick();
    void PrinterSetupButtonClick();
    void PageSetupButtonClick();
    void PriorButtonClick();
    void NextButtonClick();
    void ZoomInButtonClick();
    void ZoomOutButtonClick();
    void ZoomBoxChange(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class PageView;

    void layoutChanged();
    void layoutSome();
    void updatePageControls();
    void updateViewSize();

    std::unique_ptr<Ui::TPrintPreview> m_ui;
    GridPrintDocument &m_document;
    QPrinter &m_printer;
    PageView *m_view = nullptr;
    QTimer m_layoutTimer;
    int m_page = 0;
    int m_zoom = 0;
};

} // namespace vadev
