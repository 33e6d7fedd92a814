/*
 * Turns what a QPainter paints into the records of a 16-bit Windows metafile, through a paint
 * engine owned by the paint device that returns the result. Painter state reaches the engine
 * through updateState and is kept as a Qt pen, brush, transform and clip rectangle. Each drawing
 * call maps its geometry through the transform into file units and cuts it to the clip. It then
 * selects a metafile pen, brush or font matching the state, reusing the current object while its
 * key is unchanged, and writes the drawing record. Records collect as 16-bit words between begin
 * and end; end adds the end record, and finish prepends the placeable and metafile headers and
 * packs every word little-endian into the bytes that data returns.
 */
#include "platform/chart/wmf_writer.h"

#include "platform/gbk.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace lectora::chart {

namespace {

// Record functions of the 16-bit metafile format.
enum : quint16 {
    // Each record stores its function word right after its two-word size.
    MetaEof = 0x0000,
    MetaSetBkMode = 0x0102,
    MetaSetMapMode = 0x0103,
    MetaSetPolyFillMode = 0x0106,
    MetaSelectObject = 0x012D,
    MetaSetTextAlign = 0x012E,
    MetaDeleteObject = 0x01F0,
    MetaSetTextColor = 0x0209,
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaCreatePenIndirect = 0x02FA,
    MetaCreateFontIndirect = 0x02FB,
    MetaCreateBrushIndirect = 0x02FC,
    MetaPolygon = 0x0324,
    MetaPolyline = 0x0325,
    MetaPolyPolygon = 0x0538,
    MetaExtTextOut = 0x0A32,
};

// In the anisotropic mapping mode, readers stretch the window's extent to whatever viewport they
// draw into, on each axis separately.
constexpr quint16 kAnisotropic = 8;
constexpr quint16 kTransparent = 1;
constexpr quint16 kAlternate = 1;
constexpr quint16 kWinding = 2;
constexpr quint16 kAlignBaseline = 24;
constexpr quint16 kPenSolid = 0;
constexpr quint16 kPenNull = 5;
constexpr quint16 kBrushSolid = 0;
constexpr quint16 kBrushNull = 1;
// Fonts are created with this character set because the text bytes are written in GBK.
constexpr quint8 kChineseCharset = 134;
constexpr int kUnitsPerInch = 96;

quint16 coord(qreal v)
{
    // Rounds, clamps to the signed 16-bit range and keeps the two's-complement bits: -5 becomes
    // 0xFFFB, and 40000 becomes 0x7FFF.
    return quint16(qint16(qBound(-32768.0, std::round(v), 32767.0)));
}

quint32 colorRef(const QColor &c)
{
    // COLORREF layout: red in the low byte, blue in the third byte and the top byte zero, so the
    // largest value is 0x00FFFFFF.
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

QColor brushColor(const QBrush &brush)
{
    // A gradient is reduced to the colour of its first stop.
    if (const QGradient *g = brush.gradient(); g && !g->stops().isEmpty())
        return g->stops().first().second;
    return brush.color();
}

} // namespace

class WmfPaintEngine : public QPaintEngine
{
public:
    explicit WmfPaintEngine(const QSize &size)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_size(size)
    { }

    bool begin(QPaintDevice *) override
    {
        m_records.clear();
        m_slots.clear();
        m_maxRecord = 0;
        m_pen = m_brush = m_font = -1;
        m_penKey.clear();
        m_brushKey.clear();
        m_fontKey.clear();
        // colorRef never yields 0xFFFFFFFF, so the first text item always records its colour.
        m_textColor = 0xFFFFFFFF;
        m_clip = QRectF();
        record(MetaSetMapMode, { kAnisotropic });
        record(MetaSetWindowOrg, { 0, 0 });
        // The format lists these parameters with y before x, so height comes first.
        record(MetaSetWindowExt, { coord(m_size.height()), coord(m_size.width()) });
        record(MetaSetBkMode, { kTransparent });
        // With baseline alignment, the text origin is the baseline, the same point QPainter passes
        // to drawTextItem.
        record(MetaSetTextAlign, { kAlignBaseline });
        return true;
    }

    bool end() override
    {
        record(MetaEof, {});
        finish();
        return true;
    }

    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            m_qpen = state.pen();
        if (flags & DirtyBrush)
            m_qbrush = state.brush();
        if (flags & DirtyFont)
            m_qfont = state.font();
        // The transform is taken before the clip, so a clip changed in the same call is mapped
        // with the new transform.
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            // Readers differ in whether they honour a metafile's clip: what lies outside
            // is left out of the file instead.
            m_clip = QRectF();
            // Only the bounding rectangle of the clip is kept, in file units: the region's when
            // the region changed and is non-empty, otherwise the clip path's.
            if (state.isClipEnabled() && state.clipOperation() != Qt::NoClip)
                m_clip = (flags & DirtyClipRegion) && !state.clipRegion().isEmpty()
                    ? m_transform.mapRect(QRectF(state.clipRegion().boundingRect()))
                    : m_transform.map(state.clipPath()).boundingRect();
        }
    }

    void drawPath(const QPainterPath &path) override
    {
        QPainterPath mapped = m_transform.map(path);
        if (!m_clip.isNull()) {
            QPainterPath frame;
            frame.addRect(m_clip);
            mapped = mapped.intersected(frame);
        }
        const bool fill = m_qbrush.style() != Qt::NoBrush;
        const bool stroke = m_qpen.style() != Qt::NoPen;
        const QList<QPolygonF> outlines = mapped.toSubpathPolygons();
        // One outline that is both filled and stroked becomes a single polygon record carrying
        // both the pen and the brush.
        if (fill && stroke && outlines.size() == 1) {
            polygon(MetaPolygon, outlines.first(), true, true, mapped.fillRule());
            return;
        }
        if (fill) {
            // The fill goes out with a null pen, so the outlines stroked afterwards are not drawn
            // twice.
            const QList<QPolygonF> fills = mapped.toFillPolygons();
            selectPen(false);
            selectBrush(true);
            setFillRule(mapped.fillRule());
            // The PolyPolygon parameters are the polygon count, then each polygon's point count,
            // then all the points in order.
            QList<quint16> params { quint16(fills.size()) };
            for (const QPolygonF &p : fills)
                params << quint16(p.size());
            for (const QPolygonF &p : fills)
                for (const QPointF &pt : p)
                    params << coord(pt.x()) << coord(pt.y());
            record(MetaPolyPolygon, params);
        }
        if (stroke)
            for (const QPolygonF &p : outlines)
                polygon(MetaPolyline, p, true, false, Qt::OddEvenFill);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPolygonF p;
        for (int i = 0; i < count; ++i)
            p << m_transform.map(points[i]);
        if (mode == PolylineMode)
            polygon(MetaPolyline, p, m_qpen.style() != Qt::NoPen, false, Qt::OddEvenFill);
        else
            polygon(MetaPolygon, p, m_qpen.style() != Qt::NoPen, m_qbrush.style() != Qt::NoBrush,
                mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }

    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        const QByteArray text = toGbk(textItem.text());
        if (text.isEmpty())
            return;
        selectFont(textItem.font());
        // Text takes the pen's colour, as QPainter draws text with the pen.
        const quint32 color = colorRef(m_qpen.color());
        if (color != m_textColor) {
            m_textColor = color;
            record(MetaSetTextColor, { quint16(color & 0xFFFF), quint16(color >> 16) });
        }
        const QPointF at = m_transform.map(p);
        // A text is whole or absent: a metafile has no half glyphs to show.
        if (!m_clip.isNull()
            && !m_clip.contains(m_transform.mapRect(QRectF(p.x(), p.y() - textItem.ascent(),
                textItem.width(), textItem.ascent() + textItem.descent()))))
            return;
        // The ExtTextOut parameters are y, x, the byte count and zero options, then the bytes
        // packed two per word, low byte first. An odd count is padded with a zero byte, so 3 bytes
        // take 2 words.
        QList<quint16> params { coord(at.y()), coord(at.x()), quint16(text.size()), 0 };
        for (int i = 0; i < text.size(); i += 2) {
            const quint8 lo = quint8(text.at(i));
            const quint8 hi = i + 1 < text.size() ? quint8(text.at(i + 1)) : 0;
            params << quint16(lo | hi << 8);
        }
        record(MetaExtTextOut, params);
    }

    // Pictures have no place in the charts drawn here.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }

    QByteArray data() const { return m_file; }

private:
    // The square root of the determinant gives one overall scale: scale(2, 8) gives 4. Pen widths
    // and font heights use it.
    qreal scale() const { return std::sqrt(std::abs(m_transform.determinant())); }

    void record(quint16 function, const QList<quint16> &params)
    {
        // The size counts words, including the two size words and the function: a polygon of 3
        // points has 7 parameters and is 10 words long. The largest size is kept for the header.
        const quint32 size = 3 + quint32(params.size());
        m_maxRecord = qMax(m_maxRecord, size);
        m_records << quint16(size & 0xFFFF) << quint16(size >> 16) << function;
        m_records << params;
    }

    // The reader gives a created object the lowest free slot of its table; so do we.
    quint16 allocate()
    {
        // Example: with a pen in slot 0 and a brush in slot 1, a new pen gets slot 2, since slot 0
        // is still taken; replace then frees 0, and the next object gets 0.
        int slot = int(m_slots.indexOf(false));
        if (slot < 0) {
            slot = int(m_slots.size());
            m_slots << true;
        } else {
            m_slots[slot] = true;
        }
        return quint16(slot);
    }

    void replace(int &current, quint16 created)
    {
        // The new object is selected before the old one is deleted, so the object deleted is never
        // the one in use.
        record(MetaSelectObject, { created });
        if (current >= 0) {
            record(MetaDeleteObject, { quint16(current) });
            m_slots[current] = false;
        }
        current = created;
    }

    void selectPen(bool visible)
    {
        // A cosmetic pen is always 1 unit wide; any other is scaled and rounded to at least 1, so
        // 0.4 at scale 1 becomes 1.
        const int width
            = m_qpen.isCosmetic() ? 1 : qMax(1, int(std::round(m_qpen.widthF() * scale())));
        const quint32 color = colorRef(m_qpen.color());
        // All null pens share the empty key, so a run of them creates only one. A key only counts
        // as a match while an object is selected.
        const QString key = visible ? QStringLiteral("%1/%2").arg(width).arg(color) : QString();
        if (key == m_penKey && m_pen >= 0)
            return;
        m_penKey = key;
        const quint16 slot = allocate();
        // LOGPEN parameters: style, width as a point whose y is 0, then the colour in two words.
        record(MetaCreatePenIndirect,
            { visible ? kPenSolid : kPenNull, quint16(width), 0, quint16(color & 0xFFFF),
                quint16(color >> 16) });
        replace(m_pen, slot);
    }

    void selectBrush(bool visible)
    {
        const quint32 color = colorRef(brushColor(m_qbrush));
        const QString key = visible ? QString::number(color) : QString();
        if (key == m_brushKey && m_brush >= 0)
            return;
        m_brushKey = key;
        const quint16 slot = allocate();
        // LOGBRUSH parameters: style, colour in two words, and hatch 0.
        record(MetaCreateBrushIndirect,
            { visible ? kBrushSolid : kBrushNull, quint16(color & 0xFFFF), quint16(color >> 16),
                0 });
        replace(m_brush, slot);
    }

    void selectFont(const QFont &font)
    {
        // A point size becomes units at 96 per 72: 9 pt gives 12.
        const qreal pixels
            = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * kUnitsPerInch / 72.0;
        const int height = qMax(1, int(std::round(pixels * scale())));
        const QString key = QStringLiteral("%1/%2/%3/%4")
                                .arg(font.family())
                                .arg(height)
                                .arg(font.bold())
                                .arg(font.italic());
        if (key == m_fontKey && m_font >= 0)
            return;
        m_fontKey = key;
        // The face name is at most 31 bytes plus a terminator, so 32 bytes at most, padded to an
        // even length for word packing.
        QByteArray face = toGbk(font.family()).left(31);
        face.append('\0');
        if (face.size() % 2)
            face.append('\0');
        // A negative height asks for the character height rather than the cell height. The weight
        // is 700 or 400. Italic sits in a low byte next to underline 0, and the character set sits
        // in a high byte next to strikeout 0.
        QList<quint16> params { quint16(-height), 0, 0, 0, quint16(font.bold() ? 700 : 400),
            quint16(font.italic() ? 1 : 0), quint16(kChineseCharset << 8), 0, 0 };
        for (int i = 0; i < face.size(); i += 2)
            params << quint16(quint8(face.at(i)) | quint8(face.at(i + 1)) << 8);
        const quint16 slot = allocate();
        record(MetaCreateFontIndirect, params);
        replace(m_font, slot);
    }

    void setFillRule(Qt::FillRule rule)
    {
        // m_fillMode starts at 0, which is neither mode, so the first call always writes the
        // record.
        const quint16 mode = rule == Qt::WindingFill ? kWinding : kAlternate;
        if (mode != m_fillMode) {
            m_fillMode = mode;
            record(MetaSetPolyFillMode, { mode });
        }
    }

    void polygon(quint16 function, const QPolygonF &points, bool pen, bool brush, Qt::FillRule rule)
    {
        // A shape wholly inside the clip is written unchanged. A filled polygon outside it is
        // intersected with the clip rectangle, and a polyline is split into the runs that lie
        // inside.
        if (m_clip.isNull() || m_clip.contains(points.boundingRect())) {
            emitPolygon(function, points, pen, brush, rule);
        } else if (function != MetaPolyline) {
            emitPolygon(function, points.intersected(QPolygonF(m_clip)), pen, brush, rule);
        } else {
            for (const QPolygonF &piece : clippedPolyline(points))
                emitPolygon(MetaPolyline, piece, pen, false, rule);
        }
    }

    void emitPolygon(
        quint16 function, const QPolygonF &points, bool pen, bool brush, Qt::FillRule rule)
    {
        // Fewer than 2 points, or neither pen nor brush, writes nothing.
        if (points.size() < 2 || (!pen && !brush))
            return;
        selectPen(pen);
        selectBrush(brush);
        if (function == MetaPolygon)
            setFillRule(rule);
        QList<quint16> params { quint16(points.size()) };
        for (const QPointF &pt : points)
            params << coord(pt.x()) << coord(pt.y());
        record(function, params);
    }

    // The runs of a polyline inside the clip (each segment cut where it leaves it).
    QList<QPolygonF> clippedPolyline(const QPolygonF &line) const
    {
        QList<QPolygonF> runs;
        QPolygonF run;
        // Example with the clip at 0..10: the line (-5,5), (5,5), (15,5) cuts to (0,5)-(5,5) and
        // (5,5)-(10,5). The second segment starts at the run's last point, so both join into the
        // single run (0,5), (5,5), (10,5).
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            QPointF a = line.at(i);
            QPointF b = line.at(i + 1);
            if (!clipSegment(a, b)) {
                if (run.size() > 1)
                    runs << run;
                run.clear();
                continue;
            }
            if (run.isEmpty() || run.last() != a) {
                if (run.size() > 1)
                    runs << run;
                run = QPolygonF { a };
            }
            run << b;
        }
        if (run.size() > 1)
            runs << run;
        return runs;
    }

    // Liang-Barsky: cuts the segment to the clip; false when nothing of it is inside.
    bool clipSegment(QPointF &a, QPointF &b) const
    {
        const QPointF d = b - a;
        qreal t0 = 0;
        qreal t1 = 1;
        // One p/q pair per edge, in the order left, right, top, bottom. A zero p means the segment
        // runs parallel to that edge, and a negative q then puts it wholly outside.
        const qreal p[4] = { -d.x(), d.x(), -d.y(), d.y() };
        const qreal q[4] = { a.x() - m_clip.left(), m_clip.right() - a.x(), a.y() - m_clip.top(),
            m_clip.bottom() - a.y() };
        for (int k = 0; k < 4; ++k) {
            if (qFuzzyIsNull(p[k])) {
                if (q[k] < 0)
                    return false;
                continue;
            }
            // Entering edges raise t0 and leaving edges lower t1. For a = (-5,5), b = (5,5) with
            // the left edge at 0: t = -5 / -10 = 0.5, so a moves to (0,5).
            const qreal t = q[k] / p[k];
            if (p[k] < 0)
                t0 = qMax(t0, t);
            else
                t1 = qMin(t1, t);
            if (t0 > t1)
                return false;
        }
        const QPointF start = a;
        a = start + d * t0;
        b = start + d * t1;
        return true;
    }

    // The Aldus header, then the metafile header, then the records.
    void finish()
    {
        QList<quint16> words;
        auto put32 = [&](quint32 v) { words << quint16(v & 0xFFFF) << quint16(v >> 16); };
        // The placeable header: its key, a zero handle, the bounding box 0, 0, width, height, the
        // units per inch and a zero reserved field.
        put32(0x9AC6CDD7);
        words << 0 << 0 << 0 << coord(m_size.width()) << coord(m_size.height()) << kUnitsPerInch;
        put32(0);
        // The checksum is the XOR of the ten header words before it.
        quint16 checksum = 0;
        for (quint16 w : words)
            checksum ^= w;
        words << checksum;
        // The metafile header: memory type 1, a 9-word header and version 0x0300, then the total
        // size in words, the object count, the largest record and zero members.
        words << 1 << 9 << 0x0300;
        put32(9 + quint32(m_records.size()));
        // The object count is the number of slots ever used, so the reader's table holds every
        // slot the records refer to.
        words << quint16(m_slots.size());
        put32(m_maxRecord);
        words << 0;
        words << m_records;
        m_file.resize(words.size() * 2);
        for (int i = 0; i < words.size(); ++i) {
            // Each 16-bit word is written little-endian.
            m_file[2 * i] = char(words[i] & 0xFF);
            m_file[2 * i + 1] = char(words[i] >> 8);
        }
    }

    QSize m_size;
    QList<quint16> m_records;
    QList<bool> m_slots; // object table: true where a slot holds an object
    quint32 m_maxRecord = 0;
    QByteArray m_file;
    QPen m_qpen;
    QBrush m_qbrush;
    QFont m_qfont;
    QTransform m_transform;
    QRectF m_clip; // in the file's units; null when nothing is cut
    int m_pen = -1;
    int m_brush = -1;
    int m_font = -1;
    QString m_penKey;
    QString m_brushKey;
    QString m_fontKey;
    quint32 m_textColor = 0xFFFFFFFF;
    quint16 m_fillMode = 0;
};

WmfPaintDevice::WmfPaintDevice(const QSize &size)
    : m_size(size)
    , m_engine(std::make_unique<WmfPaintEngine>(size))
{ }

WmfPaintDevice::~WmfPaintDevice() = default;

QPaintEngine *WmfPaintDevice::paintEngine() const
{
    return m_engine.get();
}

QByteArray WmfPaintDevice::data() const
{
    return m_engine->data();
}

int WmfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Millimetres are derived at 96 units per inch and truncated: 640 units give 169 mm.
        return int(m_size.width() * 25.4 / kUnitsPerInch);
    case PdmHeightMM:
        return int(m_size.height() * 25.4 / kUnitsPerInch);
    case PdmNumColors:
        return 0x7FFFFFFF;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return kUnitsPerInch;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

} // namespace lectora::chart
