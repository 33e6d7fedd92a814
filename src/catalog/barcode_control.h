#pragma once

#include "catalog/barcode_painter.h"

#include <QColor>
#include <QDataWidgetMapper>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace lectora {

// The barcode control of the windows: draws its `Text` in the chosen symbology, follows a
// field of a data source, and can be moved and sized with the mouse.
class TPrintBarcode : public QWidget
{
    Q_OBJECT
    // The data link writes the field's text here; see setFieldText().
    Q_PROPERTY(QString fieldText READ text WRITE setFieldText USER true)

public:
    static constexpr int kMaxTextLength = 280;

    explicit TPrintBarcode(QWidget *parent = nullptr);
    ~TPrintBarcode() override;

    TBarCodeType barCodeType() const { return m_barCodeType; }
    // The POSTNET types also turn AutoSizing on.
    void setBarCodeType(TBarCodeType type);
    double heightInInches() const;
    void setHeightInInches(double inches);
    void setWidthInInches(double inches);
    double leftInInches() const;
    void setLeftInInches(double inches);
    void setAutoPosition(bool on) { m_autoPosition = on; }
    bool autoSizing() const { return m_autoSizing; }
    void setAutoSizing(bool on);
    double magnification() const { return m_magnification; }
    // Kept only for Code 128, EAN-128 and the EAN types, within their limits.
    void setMagnification(double value);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // A field's text: padded with leading zeros for EAN-13, ITF-14 and EAN-8.
    void setFieldText(const QString &text);

    void setDataField(const QString &field);
    // Follows the current row of `mapper`; the field must exist in its model.
    void setDataSource(QDataWidgetMapper *mapper);

    // What the encoders get from the control's properties.
    BarcodeSpec spec() const;
    // Draws onto a foreign canvas, such as a printer's; `resolution` (5 or more) overrides
    // the screen's pixels per inch.
    BarcodeLayout drawTo(QPainter &painter, int resolution = 0) const;
    // The control on its own canvas at screen resolution.
    BarcodeLayout ownLayout() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum Edge { NoEdge = 0, LeftEdge = 1, TopEdge = 2, RightEdge = 4, BottomEdge = 8 };

    int screenDpi() const;
    int edgesAt(const QPoint &pos) const;
    QRect draggedBounds(const QPoint &pos) const;
    void refresh();
    void bindDataSource();

    TBarCodeType m_barCodeType = TBarCodeType::Interleaved2Of5;
    bool m_clearZone = true;
    bool m_autoPosition = false;
    bool m_autoSizing = true;
    double m_magnification = 1.0;
    QColor m_barColor = Qt::black;
    QColor m_color = Qt::white;
    QString m_text;
    QString m_dataField;
    QPointer<QDataWidgetMapper> m_dataSource;

    // Mouse moving and sizing.
    bool m_dragging = false;
    int m_dragEdges = NoEdge;
    QPoint m_pressPos;
    QRect m_pressBounds;
    QRect m_dragBounds;
    // The outline of the new bounds over the parent while dragging.
    QPointer<QWidget> m_outline;
};

} // namespace lectora
