#pragma once

#include "platform/report/document.h"
#include "platform/report/print_dialog.h"

#include <QPointer>
#include <QSize>
#include <QStyle>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace lectora {

class PreviewPageView;

// Zoom in percent that makes the page's width, or the whole page, fit a viewport; kept
// within the zoom box's 10 to 300.
int zoomToFitWidth(const QSizeF &pageUnits, const QSize &viewport);
int zoomToFitPage(const QSizeF &pageUnits, const QSize &viewport);
int clampZoom(int zoom);

// "第 1 页(共 3 页)"
QString previewPageText(int page, int pageCount);

// The preview of a printed report: zoom, page through and print. Shown without being
// modal; frees itself when closed.
class ReportPreviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPreviewWindow(QWidget *parent = nullptr);
    // The pages of a long report go back to the system with the preview.
    ~ReportPreviewWindow() override;

    // Shows `document` from page 1.
    void setDocument(const report::Document &document);
    const report::Document &document() const { return m_document; }

    int page() const { return m_page; } // from 1
    int pageCount() const { return m_document.pageCount(); }
    int zoom() const { return m_zoom; }
    void setZoom(int zoom); // through the zoom box, so it is kept within 10 to 300
    // The zoom at which the page's whole width shows, at most the actual size.
    void showWholeWidth();

    // Tool bar.
    void fitWidth();
    void actualSize();
    void fitPage();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void print();

    QWidget *PanelToolBar = nullptr;
    QToolButton *SpeedButtonWidth = nullptr;
    QToolButton *SpeedButtonSame = nullptr;
    QToolButton *SpeedButtonFit = nullptr;
    QSpinBox *SpinEdit2 = nullptr;
    QToolButton *SpeedButtonFirst = nullptr;
    QToolButton *SpeedButtonPrior = nullptr;
    QToolButton *SpeedButtonNext = nullptr;
    QToolButton *SpeedButtonLast = nullptr;
    QLabel *PanelPage = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QScrollArea *QRPreview1 = nullptr;

private:
    QWidget *buildToolBar();
    QWidget *buildZoomBox();
    QWidget *buildPageView();
    QToolButton *addToolButton(QHBoxLayout *bar, const char *name, const QString &hint,
        QStyle::StandardPixmap icon, void (ReportPreviewWindow::*slot)());
    void showPage(int page);
    void applyZoom(int zoom);
    QSize viewportSize() const;

    report::Document m_document;
    PreviewPageView *m_view = nullptr;
    int m_page = 1;
    int m_zoom = 100;
};

// The preview window a print dialog opened last, while it is open: previewing again only
// brings it to the front.
class PreviewHandle
{
public:
    // True when a preview is still open; it is shown and raised.
    bool raiseIfOpen();
    // Opens a new preview of `document`, owned by `owner`.
    ReportPreviewWindow *open(QWidget *owner, const report::Document &document);
    ReportPreviewWindow *window() const { return m_window; }

private:
    QPointer<ReportPreviewWindow> m_window;
};

} // namespace lectora
