/*
 * Shows a report::Document one page at a time at a zoom between 10 and 300 percent, with a tool
 * bar to fit, step through pages and print. The zoom box is the single path for zoom changes:
 * setZoom() and the fit buttons set its value, its valueChanged runs applyZoom(), and that
 * re-renders the current page through showPage(). showPage() clamps the page, hands the document,
 * page index and zoom to PreviewPageView, which renders an image and resizes itself, then enables
 * the step buttons and updates the page label. PreviewHandle keeps a QPointer to the last window
 * it opened, which clears when the window deletes itself on close.
 */
#include "shell/report_preview.h"

#include "platform/work_progress.h"

#include "platform/report/paper_sizes.h"
#include "shell/guarded_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lectora {

namespace {

constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 300;
constexpr int kPageMargin = 10; // grey around the page, in pixels

} // namespace

int clampZoom(int zoom)
{
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

// Example: a page 794 units wide in a viewport 834 pixels wide leaves 834 - 20 = 814 pixels of
// room, and 814 * 100 / 794 = 102.5 floors to 102 percent.
int zoomToFitWidth(const QSizeF &pageUnits, const QSize &viewport)
{
    // A page with no width, as with an empty document, falls back to the actual size instead of
    // dividing by zero.
    if (pageUnits.width() <= 0)
        return 100;
    const qreal room = viewport.width() - 2 * kPageMargin;
    return clampZoom(int(std::floor(room * 100 / pageUnits.width())));
}

int zoomToFitPage(const QSizeF &pageUnits, const QSize &viewport)
{
    if (pageUnits.width() <= 0 || pageUnits.height() <= 0)
        return 100;
    // Example: a 794 x 1123 page in an 834 x 600 viewport gives 102.5 across and 51.6 down; the
    // smaller, floored to 51, fits both.
    const qreal w = (viewport.width() - 2 * kPageMargin) * 100 / pageUnits.width();
    const qreal h = (viewport.height() - 2 * kPageMargin) * 100 / pageUnits.height();
    return clampZoom(int(std::floor(std::min(w, h))));
}

QString previewPageText(int page, int pageCount)
{
    return QStringLiteral("第 %1 页(共 %2 页)").arg(page).arg(pageCount);
}

// One page of the document at the preview's zoom, on a grey desk.
class PreviewPageView : public QWidget
{
public:
    explicit PreviewPageView(QWidget *parent)
        : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(p);
    }

    // Renders the page image once here rather than in each paintEvent(), so scrolling only
    // repaints the stored image.
    void show(const report::Document *document, int pageIndex, int zoom)
    {
        m_document = document;
        m_pageIndex = pageIndex;
        m_zoom = zoom;
        const qreal dpr = devicePixelRatioF();
        // A document with no pages keeps a null image, so paintEvent() draws only the blank white
        // sheet.
        if (m_document && m_document->pageCount() > 0) {
            // The resolution scales 96 dpi by the zoom and the screen's pixel ratio: at 150
            // percent on a ratio of 2 the page renders at 288 dpi, and the ratio set next draws it
            // back at 150 percent in logical pixels.
            m_image = report::renderPageImage(*m_document, m_pageIndex, 96.0 * m_zoom / 100 * dpr);
            m_image.setDevicePixelRatio(dpr);
        } else {
            m_image = QImage();
        }
        const QSizeF units = m_document ? m_document->page.pageSizeUnits() : QSizeF(0, 0);
        m_pageSize
            = QSize(qRound(units.width() * m_zoom / 100), qRound(units.height() * m_zoom / 100));
        // The widget's own size, page plus margin on each side, is what the scroll area scrolls
        // over, so it must follow every zoom change.
        resize(m_pageSize + QSize(2 * kPageMargin, 2 * kPageMargin));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect page(QPoint(kPageMargin, kPageMargin), m_pageSize);
        // A dark rectangle offset by 3 pixels, drawn before the page, shows as a shadow at its
        // right and bottom edges.
        painter.fillRect(page.translated(3, 3), QColor(64, 64, 64));
        painter.fillRect(page, Qt::white);
        if (!m_image.isNull())
            painter.drawImage(page.topLeft(), m_image);
        painter.setPen(Qt::black);
        // Shrinking the rectangle by one pixel keeps the border's right and bottom lines inside
        // the page.
        painter.drawRect(page.adjusted(0, 0, -1, -1));
    }

private:
    const report::Document *m_document = nullptr;
    int m_pageIndex = 0;
    int m_zoom = 100;
    QImage m_image;
    QSize m_pageSize;
};

ReportPreviewWindow::ReportPreviewWindow(QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormPupreview"));
    setWindowTitle(QStringLiteral("打印预览..."));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolBar());
    layout->addWidget(buildPageView(), 1);

    // Runs before any document is set, so the label and the step buttons start out in the state of
    // an empty document.
    showPage(1);
}

// The zoom buttons and box, the page steps with the page shown, printing and closing.
ReportPreviewWindow::~ReportPreviewWindow()
{
    // The document is emptied before releaseFreedMemory() is called, so that call comes after the
    // document's pages have been let go.
    m_document = {};
    releaseFreedMemory();
}

QWidget *ReportPreviewWindow::buildToolBar()
{
    PanelToolBar = new QWidget(this);
    PanelToolBar->setObjectName(QStringLiteral("PanelToolBar"));
    auto *bar = new QHBoxLayout(PanelToolBar);
    bar->setContentsMargins(4, 2, 4, 2);
    SpeedButtonWidth = addToolButton(bar, "SpeedButtonWidth", QStringLiteral("满宽"),
        QStyle::SP_ToolBarHorizontalExtensionButton, &ReportPreviewWindow::fitWidth);
    SpeedButtonSame = addToolButton(bar, "SpeedButtonSame", QStringLiteral("100%"),
        QStyle::SP_FileDialogDetailedView, &ReportPreviewWindow::actualSize);
    SpeedButtonFit = addToolButton(bar, "SpeedButtonFit", QStringLiteral("满页"),
        QStyle::SP_FileDialogContentsView, &ReportPreviewWindow::fitPage);
    bar->addWidget(buildZoomBox());

    SpeedButtonFirst = addToolButton(bar, "SpeedButtonFirst", QStringLiteral("第一页"),
        QStyle::SP_MediaSkipBackward, &ReportPreviewWindow::firstPage);
    SpeedButtonPrior = addToolButton(bar, "SpeedButtonPrior", QStringLiteral("上一页"),
        QStyle::SP_MediaSeekBackward, &ReportPreviewWindow::previousPage);
    SpeedButtonNext = addToolButton(bar, "SpeedButtonNext", QStringLiteral("下一页"),
        QStyle::SP_MediaSeekForward, &ReportPreviewWindow::nextPage);
    SpeedButtonLast = addToolButton(bar, "SpeedButtonLast", QStringLiteral("最后一页"),
        QStyle::SP_MediaSkipForward, &ReportPreviewWindow::lastPage);

    PanelPage = new QLabel(QStringLiteral("第页（共页）"), PanelToolBar);
    PanelPage->setObjectName(QStringLiteral("PanelPage"));
    PanelPage->setFrameShape(QFrame::StyledPanel);
    PanelPage->setAlignment(Qt::AlignCenter);
    PanelPage->setMinimumWidth(150);
    bar->addWidget(PanelPage);

    SpeedButtonPrint = addToolButton(bar, "SpeedButtonPrint", QStringLiteral("打印"),
        QStyle::SP_DialogSaveButton, &ReportPreviewWindow::print);
    // The close button gets no slot here because addToolButton() takes only void members of this
    // class; it is connected to QWidget::close() below, and the window then deletes itself.
    SpeedButtonClose = addToolButton(
        bar, "SpeedButtonClose", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton, nullptr);
    onAction(SpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);
    bar->addStretch(1);
    return PanelToolBar;
}

// A flat button with its icon and caption on the tool bar; clicking it runs the slot given.
QToolButton *ReportPreviewWindow::addToolButton(QHBoxLayout *bar, const char *name,
    const QString &hint, QStyle::StandardPixmap icon, void (ReportPreviewWindow::*slot)())
{
    auto *b = new QToolButton(PanelToolBar);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(hint);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // A null slot leaves the button unconnected, so its caller can connect it itself.
    if (slot)
        onAction(b, &QToolButton::clicked, this, slot);
    bar->addWidget(b);
    return b;
}

QWidget *ReportPreviewWindow::buildZoomBox()
{
    auto *zoomPanel = new QWidget(PanelToolBar);
    auto *zoomLayout = new QHBoxLayout(zoomPanel);
    zoomLayout->setContentsMargins(8, 0, 8, 0);
    zoomLayout->addWidget(new QLabel(QStringLiteral("缩放比例"), zoomPanel));
    SpinEdit2 = new QSpinBox(zoomPanel);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    SpinEdit2->setRange(kMinZoom, kMaxZoom);
    SpinEdit2->setSingleStep(10);
    SpinEdit2->setValue(100);
    zoomLayout->addWidget(SpinEdit2);
    zoomLayout->addWidget(new QLabel(QStringLiteral("%"), zoomPanel));
    // This connection is the single place a zoom takes effect; a value equal to the box's current
    // one emits nothing and so renders nothing again.
    onAction(SpinEdit2, &QSpinBox::valueChanged, this, &ReportPreviewWindow::applyZoom);
    return zoomPanel;
}

QWidget *ReportPreviewWindow::buildPageView()
{
    QRPreview1 = new QScrollArea(this);
    QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
    QRPreview1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QRPreview1->setBackgroundRole(QPalette::Dark);
    m_view = new PreviewPageView(QRPreview1);
    // The view keeps the size PreviewPageView::show() gives it, so scroll bars appear once the
    // page outgrows the viewport.
    QRPreview1->setWidget(m_view);
    return QRPreview1;
}

void ReportPreviewWindow::setDocument(const report::Document &document)
{
    m_document = document;
    showPage(1);
    // Shows the zoom in force in the box; since that value is m_zoom already, valueChanged does
    // not fire and the page is not rendered twice.
    SpinEdit2->setValue(m_zoom);
}

void ReportPreviewWindow::setZoom(int zoom)
{
    // Clamped here too, because a value outside the box's range would be clamped by the box
    // without the caller knowing.
    SpinEdit2->setValue(clampZoom(zoom));
}

void ReportPreviewWindow::applyZoom(int zoom)
{
    m_zoom = clampZoom(zoom);
    showPage(m_page);
}

QSize ReportPreviewWindow::viewportSize() const
{
    return QRPreview1->viewport()->size();
}

void ReportPreviewWindow::showPage(int page)
{
    const int count = pageCount();
    // Example: page 5 of a 3-page document shows page 3, page 0 shows page 1; with no pages the
    // page is 1 and, since 1 >= 0 counts as last, every step button is disabled.
    m_page = count == 0 ? 1 : std::clamp(page, 1, count);
    m_view->show(&m_document, m_page - 1, m_zoom);
    const bool first = m_page <= 1;
    const bool last = m_page >= count;
    SpeedButtonFirst->setEnabled(!first);
    SpeedButtonPrior->setEnabled(!first);
    SpeedButtonNext->setEnabled(!last);
    SpeedButtonLast->setEnabled(!last);
    PanelPage->setText(previewPageText(m_page, count));
}

void ReportPreviewWindow::fitWidth()
{
    setZoom(zoomToFitWidth(m_document.page.pageSizeUnits(), viewportSize()));
}

void ReportPreviewWindow::showWholeWidth()
{
    // Unlike fitWidth(), a narrow page in a wide window stays at 100 percent instead of being
    // enlarged.
    setZoom(std::min(100, zoomToFitWidth(m_document.page.pageSizeUnits(), viewportSize())));
}

void ReportPreviewWindow::actualSize()
{
    setZoom(100);
}

void ReportPreviewWindow::fitPage()
{
    setZoom(zoomToFitPage(m_document.page.pageSizeUnits(), viewportSize()));
}

void ReportPreviewWindow::firstPage()
{
    showPage(1);
}

void ReportPreviewWindow::previousPage()
{
    // Stepping past either end needs no check here, because showPage() clamps the page.
    showPage(m_page - 1);
}

void ReportPreviewWindow::nextPage()
{
    showPage(m_page + 1);
}

void ReportPreviewWindow::lastPage()
{
    showPage(pageCount());
}

void ReportPreviewWindow::print()
{
    printReport(this, m_document);
}

bool PreviewHandle::raiseIfOpen()
{
    // The QPointer is null once the window has closed and deleted itself, so a closed preview
    // reads as not open.
    if (!m_window)
        return false;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

ReportPreviewWindow *PreviewHandle::open(QWidget *owner, const report::Document &document)
{
    auto *preview = new ReportPreviewWindow(owner);
    preview->setDocument(document);
    preview->showMaximized();
    // Opened at the full page width once the window has its size (a window manager may
    // give it later than show), never enlarged past the actual size.
    QTimer::singleShot(0, preview, &ReportPreviewWindow::showWholeWidth);
    // Replaces any earlier window held; that window stays open but is no longer raised by
    // raiseIfOpen().
    m_window = preview;
    return preview;
}

} // namespace lectora
