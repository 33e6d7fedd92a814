/*
 * Turns a set of barcode properties into a widget that draws itself and can be placed on a form.
 * Each property setter stores its value and calls refresh(), which lays the barcode out on the
 * widget's own canvas through layoutBarcode() and takes the size that layout dictates. spec()
 * bundles the properties for both that path and drawTo(), which scales position and box to another
 * device's resolution before calling drawBarcode(). A QDataWidgetMapper can feed a model column
 * into the `fieldText` property. A left-button press, move and release sequence moves or resizes
 * the control while an outline shows the new bounds on the parent.
 */
#include "catalog/barcode_control.h"

#include <QAbstractItemModel>
#include <QDataWidgetMapper>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace lectora {

namespace {

// The new bounds while the control is dragged, drawn over the parent.
class BarcodeDragOutline : public QWidget
{
public:
    // The outline is a child of the parent, not of the control, and is raised above its siblings.
    // It ignores the mouse and paints no background, so only the rectangle covers the parent's
    // content.
    BarcodeDragOutline(QWidget *parent, const QColor &color)
        : QWidget(parent)
        , m_color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(0, 0, std::max(0, parent->width() - 1), std::max(0, parent->height() - 1));
        show();
        raise();
    }

    void setBounds(const QRect &bounds)
    {
        m_bounds = bounds;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(m_color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_bounds);
    }

private:
    QColor m_color;
    QRect m_bounds;
};

// Keeps the inch values to three decimals: 100 px at 96 dpi is 1.0416… and comes out as 1.042.
double roundTo3(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

// Only for these types does setMagnification() store a value; for any other type it returns
// without storing or refreshing.
bool keepsMagnification(TBarCodeType type)
{
    switch (type) {
    case TBarCodeType::Code128:
    case TBarCodeType::EAN128:
    case TBarCodeType::EAN:
    case TBarCodeType::EAN8:
    case TBarCodeType::EAN13:
        return true;
    default:
        return false;
    }
}

// In drawTo() with AutoSizing on, only these types have their box scaled from screen resolution to
// the target's resolution.
bool scalesBox(TBarCodeType type)
{
    return type == TBarCodeType::Code39 || type == TBarCodeType::Interleaved2Of5
        || type == TBarCodeType::ITF14;
}

// Returns -1 when there is no model, no field name or no match. SQL models are looked up by record
// field name; other models by a case-insensitive match on the horizontal header text.
int fieldSection(const QAbstractItemModel *model, const QString &field)
{
    if (!model || field.isEmpty())
        return -1;
    if (const auto *sqlModel = qobject_cast<const QSqlQueryModel *>(model))
        return sqlModel->record().indexOf(field);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive)
            == 0)
            return column;
    }
    return -1;
}

} // namespace

TPrintBarcode::TPrintBarcode(QWidget *parent)
    : QWidget(parent)
    , m_text(QStringLiteral("1234"))
{
    // Mouse tracking lets mouseMoveEvent() set the resize cursors while no button is held.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    resize(100, 50);
}

TPrintBarcode::~TPrintBarcode()
{
    // The outline belongs to the parent, so it would outlive the control without this delete; the
    // QPointer is null when no drag is in progress.
    delete m_outline;
}

int TPrintBarcode::screenDpi() const
{
    // Clamped to 1 so the inch conversions and drawTo() never divide by zero.
    return std::max(1, logicalDpiX());
}

void TPrintBarcode::setBarCodeType(TBarCodeType type)
{
    m_barCodeType = type;
    // POSTNET geometry forces AutoSizing on; a later setAutoSizing(false) can still turn it off.
    if (barcodeGeometry(type) == BarcodeGeometry::Postnet)
        m_autoSizing = true;
    refresh();
}

void TPrintBarcode::setAutoSizing(bool on)
{
    m_autoSizing = on;
    refresh();
}

void TPrintBarcode::setMagnification(double value)
{
    if (!keepsMagnification(m_barCodeType))
        return;
    // With Ean geometry, 3.0 becomes 2.0 and 0.5 becomes 0.8; with any other kept type, 3.0
    // becomes 1.25.
    if (barcodeGeometry(m_barCodeType) == BarcodeGeometry::Ean)
        m_magnification = std::clamp(value, 0.8, 2.0);
    else
        m_magnification = std::clamp(value, 0.2, 1.25);
    refresh();
}

double TPrintBarcode::heightInInches() const
{
    // Height uses the vertical dpi, while width and left use screenDpi(), which is horizontal.
    return roundTo3(double(height()) / std::max(1, logicalDpiY()));
}

void TPrintBarcode::setHeightInInches(double inches)
{
    resize(width(), int(std::lround(inches * logicalDpiY())));
}

void TPrintBarcode::setWidthInInches(double inches)
{
    resize(int(std::lround(inches * screenDpi())), height());
}

double TPrintBarcode::leftInInches() const
{
    return roundTo3(double(x()) / screenDpi());
}

void TPrintBarcode::setLeftInInches(double inches)
{
    move(int(std::lround(inches * screenDpi())), y());
}

void TPrintBarcode::setText(const QString &text)
{
    m_text = text.left(kMaxTextLength);
    refresh();
}

void TPrintBarcode::setFieldText(const QString &text)
{
    // Cut to the limit before conversion; setText() cuts again after the padding.
    setText(barcodeFieldText(m_barCodeType, text.left(kMaxTextLength)));
}

void TPrintBarcode::setDataField(const QString &field)
{
    m_dataField = field;
    bindDataSource();
}

void TPrintBarcode::setDataSource(QDataWidgetMapper *mapper)
{
    // Only a different mapper is detached; re-setting the same mapper keeps it and rebinds.
    if (m_dataSource && m_dataSource != mapper)
        m_dataSource->removeMapping(this);
    m_dataSource = mapper;
    bindDataSource();
}

void TPrintBarcode::bindDataSource()
{
    if (!m_dataSource)
        return;
    // The old mapping is dropped first, so a changed field never leaves the previous column bound.
    // With an unknown field the control stays unmapped and keeps its text.
    m_dataSource->removeMapping(this);
    const int section = fieldSection(m_dataSource->model(), m_dataField);
    if (section < 0)
        return;
    m_dataSource->addMapping(this, section, "fieldText");
    if (m_dataSource->currentIndex() >= 0)
        m_dataSource->revert(); // shows the current row's field at once
}

BarcodeSpec TPrintBarcode::spec() const
{
    BarcodeSpec spec;
    spec.barCodeType = m_barCodeType;
    spec.text = m_text;
    spec.clearZone = m_clearZone;
    spec.magnification = m_magnification;
    spec.autoSizing = m_autoSizing;
    spec.autoPosition = m_autoPosition;
    spec.barColor = m_barColor;
    spec.color = m_color;
    spec.component = BarcodeComponent::Control;
    return spec;
}

BarcodeLayout TPrintBarcode::ownLayout() const
{
    BarcodeTarget target;
    // The own canvas is square at screen resolution, with the widget size as box and its rectangle
    // as clip.
    target.dpiX = screenDpi();
    target.dpiY = target.dpiX;
    target.boxW = width();
    target.boxH = height();
    target.ownCanvas = true;
    target.clipBox = rect();
    return layoutBarcode(spec(), target);
}

BarcodeLayout TPrintBarcode::drawTo(QPainter &painter, int resolution) const
{
    const QPaintDevice *device = painter.device();
    const int screen = screenDpi();
    BarcodeTarget target;
    // A resolution below 5 means none was given. Example: x = 96 on a 96-dpi screen with
    // AutoPosition, drawn to a 600-dpi printer, gives left 600. With AutoSizing and a scaling
    // type, width 200 becomes 1250. The qint64 keeps the products from overflowing int.
    if (resolution >= 5) {
        target.dpiX = target.dpiY = resolution;
    } else if (device && device->devType() == QInternal::Printer) {
        target.dpiX = device->logicalDpiX();
        target.dpiY = device->logicalDpiY();
    } else {
        target.dpiX = target.dpiY = screen;
    }
    target.left = x();
    target.top = y();
    if (m_autoPosition) {
        target.left = int(qint64(x()) * target.dpiX / screen);
        target.top = int(qint64(y()) * target.dpiY / screen);
    }
    target.boxW = width();
    target.boxH = height();
    if (m_autoSizing && scalesBox(m_barCodeType)) {
        target.boxW = int(qint64(width()) * target.dpiX / screen);
        target.boxH = int(qint64(height()) * target.dpiY / screen);
    }
    // The clip is the painter's clip bounds when it has one, else the whole device; with neither,
    // target keeps its default.
    if (painter.hasClipping())
        target.clipBox = painter.clipBoundingRect().toAlignedRect();
    else if (device)
        target.clipBox = QRect(0, 0, device->width(), device->height());
    return drawBarcode(painter, spec(), target);
}

void TPrintBarcode::refresh()
{
    // The fixed-size symbologies set the control's size on its own canvas.
    const BarcodeLayout layout = ownLayout();
    // A negative own size means the layout fixes nothing on that axis. Resizing only on change
    // avoids needless resize events.
    const int w = layout.ownWidth >= 0 ? layout.ownWidth : width();
    const int h = layout.ownHeight >= 0 ? layout.ownHeight : height();
    if (w != width() || h != height())
        resize(w, h);
    update();
}

void TPrintBarcode::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The layout runs again when shown, so a fixed-size symbology's own size also applies at that
    // point.
    refresh();
}

void TPrintBarcode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBarcodeLayout(painter, ownLayout(), spec());
}

int TPrintBarcode::edgesAt(const QPoint &pos) const
{
    // The grip band is 3 px wide at the left and top and about 7 px at the right and bottom. At
    // width 100, x ≥ 94 is the right edge. Left is tested first, so a very narrow control never
    // reports both left and right.
    int edges = NoEdge;
    if (pos.x() < 3)
        edges |= LeftEdge;
    else if (pos.x() > width() - 7)
        edges |= RightEdge;
    if (pos.y() < 3)
        edges |= TopEdge;
    else if (pos.y() > height() - 7)
        edges |= BottomEdge;
    return edges;
}

QRect TPrintBarcode::draggedBounds(const QPoint &pos) const
{
    const QPoint delta = pos - m_pressPos;
    QRect bounds = m_pressBounds;
    // With no edge grabbed, the whole rectangle moves by the delta; otherwise only the grabbed
    // sides move, which can turn the rectangle inside out.
    if (m_dragEdges == NoEdge)
        return bounds.translated(delta);
    if (m_dragEdges & LeftEdge)
        bounds.setLeft(bounds.left() + delta.x());
    if (m_dragEdges & RightEdge)
        bounds.setRight(bounds.right() + delta.x());
    if (m_dragEdges & TopEdge)
        bounds.setTop(bounds.top() + delta.y());
    if (m_dragEdges & BottomEdge)
        bounds.setBottom(bounds.bottom() + delta.y());
    return bounds;
}

void TPrintBarcode::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Bounds are parent coordinates taken at the press; the outline is made once per drag, in the
    // background colour m_color.
    m_dragging = true;
    m_pressPos = event->position().toPoint();
    m_dragEdges = edgesAt(m_pressPos);
    m_pressBounds = geometry();
    m_dragBounds = m_pressBounds;
    if (parentWidget() && !m_outline)
        m_outline = new BarcodeDragOutline(parentWidget(), m_color);
}

void TPrintBarcode::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!m_dragging) {
        switch (edgesAt(pos)) {
        case TopEdge:
        case BottomEdge:
            setCursor(Qt::SizeVerCursor);
            break;
        case LeftEdge:
        case RightEdge:
            setCursor(Qt::SizeHorCursor);
            break;
        case LeftEdge | TopEdge:
        case RightEdge | BottomEdge:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case RightEdge | TopEdge:
        case LeftEdge | BottomEdge:
            setCursor(Qt::SizeBDiagCursor);
            break;
        default:
            setCursor(Qt::ArrowCursor);
            break;
        }
        return;
    }
    m_dragBounds = draggedBounds(pos);
    // The outline is drawn normalized, so an inside-out rectangle still shows.
    if (auto *outline = static_cast<BarcodeDragOutline *>(m_outline.data()))
        outline->setBounds(m_dragBounds.normalized());
}

void TPrintBarcode::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    m_dragBounds = draggedBounds(event->position().toPoint());
    delete m_outline;
    // Bounds must exceed 8 px on both axes. An inside-out drag has a negative size, so it is
    // dropped and the control keeps its place.
    if (m_dragBounds.width() > 8 && m_dragBounds.height() > 8)
        setGeometry(m_dragBounds);
}

} // namespace lectora
