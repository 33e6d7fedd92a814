/*
 * Lays out a banded report over a row source as pages of positioned items. A Layouter runs in
 * steps (an opening, one step per row, a close), and each step moves a LayoutState's position,
 * page number, group keys and running totals. A flowing band that would overrun the room above the
 * page footer starts a new page. m_want picks one of three uses: a whole layout that keeps every
 * page, a pagination pass that only records a Checkpoint per page start, or a one-page layout that
 * resumes from a checkpoint and stops once its page is done. LaidOutOnDemand paginates once and
 * then lays out pages as they are asked for.
 */
#include "platform/report/report.h"

#include "platform/clock.h"
#include "platform/work_progress.h"

#include <QHash>

namespace lectora::report {

namespace {

// Absorbs floating-point rounding: a band ending within 1e-6 of the limit still fits, and a y
// within 1e-6 of flowTop counts as an empty page.
constexpr qreal kEpsilon = 1e-6;

// The rows an aggregate runs over: a run [from, to) of the source, or the listed rows.
struct Scope
{
    int from = 0;
    int to = 0;
    // When set, from and to are ignored and the aggregate reads exactly these row indices.
    const QList<int> *rows = nullptr;
};

// Texts that need the page count, filled in when every page is known.
struct PendingText
{
    // Index into m_doc.pages, taken as pageNumber - 1, which holds because a whole layout appends
    // pages in order.
    int page;
    int item;
    SystemDataKind kind;
    QString pattern;
    // The page number the text was placed on, needed by PageNumberOfCount.
    int pageNumber;
};

// "%1" and "%2" replaced without QString::arg's complaints about missing markers.
QString fill(QString pattern, const QString &first, const QString &second = {})
{
    // Every occurrence is replaced, and with the default empty second a "%2" is removed:
    // fill("Page %1 of %2", "3", "9") gives "Page 3 of 9".
    pattern.replace(QLatin1String("%1"), first);
    pattern.replace(QLatin1String("%2"), second);
    return pattern;
}

// Bool counts as integral, so a true value adds 1 to a sum.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The sum, count and kind of the values an aggregate has taken so far.
struct Totals
{
    // Integral values are summed exactly here, apart from the others, so a column of integers
    // never picks up floating-point error.
    qint64 whole = 0;
    long double fractional = 0;
    // Stays true until one non-integral value is taken; it then decides that Sum prints a
    // fractional result.
    bool integral = true;
    // Only values actually added are counted, so Average divides by these and not by the rows in
    // scope.
    qint64 counted = 0;

    void add(const QVariant &v)
    {
        // Null and invalid values are skipped and not counted.
        if (v.isNull() || !v.isValid())
            return;
        if (isIntegral(v)) {
            whole += v.toLongLong();
        } else {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // A value that does not convert to a number, such as plain text, is skipped and not
            // counted.
            if (!ok)
                return;
            fractional += d;
            integral = false;
        }
        ++counted;
    }
};

// The rect takes the measured text size and keeps its top. Right alignment keeps the right edge,
// centring keeps the horizontal centre, and otherwise the left edge stays: a rect spanning x
// 100..300 with text 50 wide and right aligned becomes 250..300.
QRectF autoSized(
    const QRectF &rect, const QString &text, const QFont &font, Qt::Alignment alignment)
{
    const QSizeF size = measureText(text, font);
    QRectF r(rect.topLeft(), size);
    if (alignment & Qt::AlignRight)
        r.moveRight(rect.right());
    else if (alignment & Qt::AlignHCenter)
        r.moveLeft(rect.center().x() - size.width() / 2);
    return r;
}

// Everything a layout changes as it goes: where a page can be laid out again from.
struct LayoutState
{
    DocPage page; // the page being laid out
    // Vertical position on the page in report units, where the next band goes.
    qreal y = 0;
    // The y after the bands that open the page; a y above it means flowing content is already on
    // the page.
    qreal flowTop = 0;
    // Zero until the opening step starts the first page.
    int pageNumber = 0;
    // Detail rows counted on this page, checked against rowsPerPage.
    int rowsOnPage = 0;
    int rowsPrinted = 0;
    int processed = 0; // rows taken from the source so far
    QHash<int, Totals> soFar; // by column: the totals of the rows taken so far
    // -1 until the first row step has run.
    int lastRow = -1;
    // Per group level, the first row of the group in progress, where its footer's aggregates
    // begin.
    QList<int> groupStart;
    QVariantList keys; // the group keys of the last row
};

// The layout is run in steps: the opening (step -1), one step a row, the close (step
// rowCount). A page is laid out again from the state before the step that started it.
struct Checkpoint
{
    int step = -1;
    LayoutState state;
};

class Layouter
{
public:
    // Column names are stored lowercased, so field lookups ignore case; when names repeat, the
    // first column keeps the name.
    Layouter(const Report &report, const RowSource &rows)
        : m_report(report)
        , m_rows(rows)
    {
        for (int i = 0; i < rows.columnCount(); ++i) {
            const QString key = rows.columnName(i).toLower();
            if (!m_columns.contains(key))
                m_columns.insert(key, i);
        }
        const QSizeF page = report.page.pageSizeUnits();
        const QMarginsF m = report.page.marginsMm;
        m_left = mmToUnits(m.left());
        m_top = mmToUnits(m.top());
        // m_bottom is the y of the bottom margin, and m_width is the room between the side
        // margins.
        m_bottom = page.height() - mmToUnits(m.bottom());
        m_width = page.width() - mmToUnits(m.right()) - m_left;
        // Without a print time set on the report, the current local time is used for every date
        // and time text.
        m_printTime = report.printTime.isValid() ? report.printTime : Clock::current().nowLocal();
    }

    // Every page with everything on it.
    Document run()
    {
        m_doc.page = m_report.page;
        // With no rows and printIfEmpty off, the result has the page setup and no pages.
        if (!prepare())
            return m_doc;
        runSteps(-1, LayoutState());
        // The page count is known only after every step has run. Each pending item is found by
        // page and item index, which stay valid because items are only ever appended.
        const QString pageCount = QString::number(m_doc.pages.size());
        for (const PendingText &p : m_pending) {
            QString &text = m_doc.pages[p.page].items[p.item].text;
            text = p.kind == SystemDataKind::PageCount
                ? fill(p.pattern, pageCount)
                : fill(p.pattern, QString::number(p.pageNumber), pageCount);
        }
        return m_doc;
    }

    // Where each page starts, nothing placed: the pages are counted, none is held.
    QList<Checkpoint> paginate()
    {
        // Zero keeps placing() false and makes pageDone keep nothing, so only the checkpoints
        // recorded by runSteps come out.
        m_want = 0;
        m_checkpoints = {};
        if (prepare())
            runSteps(-1, LayoutState());
        return m_checkpoints;
    }

    // Page `pageNumber` (from 1) of `pageCount`, laid out from `from`.
    DocPage page(const Checkpoint &from, int pageNumber, int pageCount)
    {
        // Setting the page count up front lets page-count texts be filled at once rather than left
        // pending.
        m_want = pageNumber;
        m_pageCount = pageCount;
        prepare();
        // The checkpoint state is copied into m_s, and m_done ends the loop as soon as the wanted
        // page is finished.
        runSteps(from.step, from.state);
        return m_wanted;
    }

private:
    // Checks every field the report names; false when there is nothing to lay out.
    bool prepare()
    {
        // A field the source lacks makes column() throw ReportError here, before anything is laid
        // out.
        validate(m_report.title);
        validate(m_report.pageHeader);
        validate(m_report.columnHeader);
        validate(m_report.detail);
        validate(m_report.summary);
        validate(m_report.pageFooter);
        for (const Group &g : m_report.groups) {
            // A group with a key function needs no field.
            if (!g.key && !g.field.isEmpty())
                column(g.field);
            validate(g.header);
            validate(g.footer);
        }
        return m_rows.rowCount() > 0 || m_report.printIfEmpty;
    }

    // Runs the steps from `firstStep` on from `state`, to the end or until the page
    // wanted is done.
    void runSteps(int firstStep, const LayoutState &state)
    {
        const int count = m_rows.rowCount();
        m_s = state;
        // Progress text whose %1 and %2 take the row being laid out and the row count.
        WorkProgress work(QStringLiteral("正在排版，第%1/%2条记录..."));
        for (int step = firstStep; step <= count && !m_done; ++step) {
            const bool paginating = m_want == 0;
            // The state is copied before each step only while paginating, because that copy is
            // what a checkpoint resumes from.
            const LayoutState before = paginating ? m_s : LayoutState();
            const int pagesBefore = m_s.pageNumber;
            if (step < 0)
                open(count);
            else if (step < count)
                row(step, count, work);
            else
                close(count);
            if (paginating) {
                // One step can start several pages. If the page number goes from 2 to 4, pages 3
                // and 4 both get this step and the state before it, and a later one-page run
                // replays the step, placing only the page it wants.
                for (int p = pagesBefore; p < m_s.pageNumber; ++p)
                    m_checkpoints.append({ step, before });
            }
        }
    }

    void open(int count)
    {
        const int levels = int(m_report.groups.size());
        m_s.groupStart = QList<int>(levels, 0);
        m_s.keys = QVariantList(levels);
        // The totals of every row so far (the summary's, a page footer's running ones) are
        // kept as the rows go by: summed again for each page or column, a long list would
        // be read again from its start each time.
        for (const Band *band : { &m_report.title, &m_report.pageHeader, &m_report.columnHeader,
                 &m_report.detail, &m_report.summary, &m_report.pageFooter })
            for (const Element &e : band->elements)
                if (e.kind == ElementKind::Aggregate && !e.field.isEmpty())
                    m_s.soFar.insert(column(e.field), Totals());
        startPage(count > 0 ? 0 : -1);
    }

    void row(int r, int count, WorkProgress &work)
    {
        const int levels = int(m_report.groups.size());
        work.step(r + 1, count);
        QVariantList rowKeys;
        for (int level = 0; level < levels; ++level)
            rowKeys << groupKey(level, r);
        // changed becomes the outermost level whose key differs from the last row, or levels when
        // none does. On the first row it is 0, so every header prints. With keys (A, x) then (A,
        // y), changed is 1: the level-1 footer closes and a level-1 header opens.
        int changed = levels;
        for (int level = 0; level < levels; ++level) {
            if (r == 0 || rowKeys.at(level) != m_s.keys.at(level)) {
                changed = level;
                break;
            }
        }
        if (r > 0) {
            // Footers close innermost first and describe the previous row, the group's last.
            for (int level = levels - 1; level >= changed; --level)
                groupFooter(level, r - 1);
        }
        // The rowsPerPage break comes after the closing footers and before the opening headers, so
        // new group headers start the fresh page.
        if (m_report.rowsPerPage > 0 && m_s.rowsOnPage >= m_report.rowsPerPage)
            newPage(r);
        for (int level = changed; level < levels; ++level) {
            m_s.groupStart[level] = r;
            // An empty run [r, r): a header's aggregates cover no rows yet.
            flowBand(m_report.groups.at(level).header, BandKind::GroupHeader, r, { r, r, nullptr },
                false);
        }
        m_s.keys = rowKeys;
        // Totals are updated before the detail band is placed, so a running aggregate in the
        // detail includes its own row.
        m_s.processed = r + 1;
        for (auto it = m_s.soFar.begin(); it != m_s.soFar.end(); ++it)
            it->add(m_rows.value(r, it.key()));
        flowBand(m_report.detail, BandKind::Detail, r, { 0, m_s.processed, nullptr }, true);
        m_s.lastRow = r;
    }

    void close(int count)
    {
        // Every open group closes on the last row, innermost level first.
        if (count > 0) {
            for (int level = int(m_report.groups.size()) - 1; level >= 0; --level)
                groupFooter(level, count - 1);
        }
        flowBand(
            m_report.summary, BandKind::Summary, m_s.lastRow, { 0, m_s.processed, nullptr }, false);
        // The last page gets its footer (when printLastPageFooter allows it), then pageDone keeps
        // it.
        finishPage(true);
        pageDone();
    }

    // Lookup ignores case, and an unknown field throws ReportError naming it.
    int column(const QString &field) const
    {
        const auto it = m_columns.constFind(field.toLower());
        if (it == m_columns.constEnd())
            throw ReportError(QStringLiteral("报表的数据字段 %1 不在查出的数据中。").arg(field));
        return it.value();
    }

    void validate(const Band &band) const
    {
        for (const Element &e : band.elements) {
            switch (e.kind) {
            case ElementKind::DataField:
                column(e.field);
                break;
            case ElementKind::Aggregate:
            case ElementKind::Image:
            case ElementKind::Barcode:
                if (!e.field.isEmpty())
                    column(e.field);
                break;
            default:
                break;
            }
        }
    }

    // A key function is called with the row's context. A group with neither key nor field always
    // yields a null key, so it never changes after the first row.
    QVariant groupKey(int level, int row) const
    {
        const Group &g = m_report.groups.at(level);
        if (g.key)
            return g.key(context(row, 0));
        if (g.field.isEmpty())
            return {};
        return m_rows.value(row, column(g.field));
    }

    RowContext context(int row, int detailAhead) const
    {
        RowContext c;
        c.source = &m_rows;
        c.row = row;
        c.pageNumber = m_s.pageNumber;
        // detailAhead 1 counts a detail row that is about to be placed: the third detail row sees
        // rowNumber 3 while rowsPrinted is still 2.
        c.rowNumber = m_s.rowsPrinted + detailAhead;
        c.rowOnPage = m_s.rowsOnPage + detailAhead;
        return c;
    }

    DocPage &page() { return m_s.page; }

    // Whether items are placed now: always for a whole layout, on the page wanted only
    // for one page, never while paginating.
    bool placing() const { return m_want < 0 || m_s.pageNumber == m_want; }

    // The page being laid out is finished: kept, or dropped when it is not wanted.
    void pageDone()
    {
        // The first startPage call has no earlier page to finish.
        if (m_s.pageNumber == 0)
            return;
        if (m_want < 0) {
            m_doc.pages.append(std::move(m_s.page));
        } else if (m_s.pageNumber == m_want) {
            m_wanted = std::move(m_s.page);
            // Setting m_done ends runSteps once the wanted page is complete.
            m_done = true;
        }
        m_s.page = DocPage();
    }

    void startPage(int nextRow)
    {
        pageDone();
        ++m_s.pageNumber;
        m_s.rowsOnPage = 0;
        m_s.y = m_top;
        // With no next row, as on an empty report, the opening bands use lastRow.
        const int row = nextRow >= 0 ? nextRow : m_s.lastRow;
        const Scope soFar { 0, m_s.processed, nullptr };
        if (m_s.pageNumber > 1 || m_report.printFirstPageHeader)
            fixedBand(m_report.pageHeader, BandKind::PageHeader, row, { 0, 0, &page().rows });
        // The title follows the page header, and only on page 1.
        if (m_s.pageNumber == 1)
            fixedBand(m_report.title, BandKind::Title, row, soFar);
        fixedBand(m_report.columnHeader, BandKind::ColumnHeader, row, soFar);
        // Flowing bands start below everything that opens the page.
        m_s.flowTop = m_s.y;
    }

    void finishPage(bool last)
    {
        if (last && !m_report.printLastPageFooter)
            return;
        const Band &band = m_report.pageFooter;
        const RowContext c = context(m_s.lastRow, 0);
        BandPrint print { c, band.elements, band.height };
        if (band.beforePrint && !band.beforePrint(print))
            return;
        // The footer sits on the bottom margin at its printed height, and its aggregates run over
        // the detail rows this page listed.
        place(
            print, band, BandKind::PageFooter, m_bottom - print.height, c, { 0, 0, &page().rows });
    }

    void newPage(int nextRow)
    {
        // The footer goes on the page being closed, before startPage hands that page to pageDone.
        finishPage(false);
        startPage(nextRow);
    }

    // A band at the current position with no regard to the room left: the bands that
    // open a page.
    void fixedBand(const Band &band, BandKind kind, int row, const Scope &scope)
    {
        // An empty band still runs when it has a beforePrint hook, since the hook can add elements
        // or height.
        if (band.isEmpty() && !band.beforePrint)
            return;
        const RowContext c = context(row, 0);
        BandPrint print { c, band.elements, band.height };
        if (band.beforePrint && !band.beforePrint(print))
            return;
        place(print, band, kind, m_s.y, c, scope);
        m_s.y += print.height;
    }

    // A band that goes to the next page when it does not fit above the page footer.
    void flowBand(const Band &band, BandKind kind, int row, const Scope &scope, bool isDetail)
    {
        if (band.isEmpty() && !band.beforePrint) {
            // A detail row with no band is still counted, so rowsPerPage and row numbers stay
            // right.
            if (isDetail)
                countDetail(row);
            return;
        }
        const RowContext ahead = context(row, isDetail ? 1 : 0);
        BandPrint print { ahead, band.elements, band.height };
        if (band.beforePrint && !band.beforePrint(print))
            return;
        // The break happens only when the page already has content. Without this check, a band
        // taller than the page would break again and again; instead it is placed at the top.
        const bool pageHasContent = m_s.y > m_s.flowTop + kEpsilon || m_s.rowsOnPage > 0;
        const qreal limit = m_bottom - m_report.pageFooter.height;
        // With m_bottom 1000 and a footer 50 high, the limit is 950; at y 900 a band 80 high ends
        // at 980, so a new page starts first.
        if (pageHasContent && (band.newPageBefore || m_s.y + print.height > limit + kEpsilon))
            newPage(row);
        if (isDetail)
            countDetail(row);
        // After countDetail, context(row, 0) gives the same row numbers the hook saw with
        // detailAhead 1, and the page number of the page the band lands on.
        place(print, band, kind, m_s.y, context(row, 0), scope);
        m_s.y += print.height;
    }

    void countDetail(int row)
    {
        ++m_s.rowsOnPage;
        ++m_s.rowsPrinted;
        page().rows.append(row);
    }

    void groupFooter(int level, int lastRow)
    {
        // A group footer's aggregates cover every row from the group's first one up to the rows
        // taken so far.
        flowBand(m_report.groups.at(level).footer, BandKind::GroupFooter, lastRow,
            { m_s.groupStart.at(level), m_s.processed, nullptr }, false);
    }

    QFont fontOf(const Element &e, const Band &band)
    {
        // The element's font, else the band's, else the report's.
        const QFont &given = e.font ? *e.font : band.font ? *band.font : m_report.font;
        // A report prints with a handful of fonts over many rows: resolve each once.
        for (const auto &[from, to] : m_fonts) {
            if (from == given)
                return to;
        }
        QFont f = given;
        if (f.pixelSize() > 0) // sizes given in report units print at that height
            f.setPointSizeF(f.pixelSize() * 72.0 / kUnitsPerInch);
        // The resolved font is cached against the given one, so the next element with the same
        // font skips this work.
        f = withChineseFallback(f);
        m_fonts.append({ given, f });
        return f;
    }

    void place(const BandPrint &print, const Band &band, BandKind kind, qreal y,
        const RowContext &c, const Scope &scope)
    {
        if (!placing())
            return;
        // The band spans the full width between the side margins at the given y.
        const QRectF bandRect(m_left, y, m_width, print.height);
        for (const Element &e : print.elements) {
            if (e.visible)
                placeElement(e, band, kind, bandRect, c, scope);
        }
        // The band frame is appended after the elements, so it paints over them.
        placeFrame(band.frame, bandRect, kind, -1, QString());
    }

    void placeFrame(
        const Frame &frame, const QRectF &r, BandKind kind, int row, const QString &name)
    {
        if (!frame.any())
            return;
        // Each edge is inset by half the pen width so the stroke stays inside the rect: with width
        // 2, the top edge runs at top + 1.
        const qreal h = frame.width / 2;
        auto edge = [&](const QPointF &a, const QPointF &b) {
            DocItem item;
            item.kind = DocItem::Kind::Line;
            item.band = kind;
            item.name = name;
            item.row = row;
            item.line = QLineF(a, b);
            item.rect = QRectF(a, b).normalized();
            item.penWidth = frame.width;
            item.color = frame.color;
            page().items.append(item);
        };
        if (frame.top)
            edge({ r.left(), r.top() + h }, { r.right(), r.top() + h });
        if (frame.bottom)
            edge({ r.left(), r.bottom() - h }, { r.right(), r.bottom() - h });
        if (frame.left)
            edge({ r.left() + h, r.top() }, { r.left() + h, r.bottom() });
        if (frame.right)
            edge({ r.right() - h, r.top() }, { r.right() - h, r.bottom() });
    }

    void placeElement(const Element &e, const Band &band, BandKind kind, const QRectF &bandRect,
        const RowContext &c, const Scope &scope)
    {
        const QPointF origin = bandRect.topLeft();
        DocItem item;
        item.band = kind;
        item.name = e.name;
        const bool rowBand = kind == BandKind::Detail || kind == BandKind::GroupHeader
            || kind == BandKind::GroupFooter;
        // A row is recorded only for bands tied to a row, and only when the context has one.
        item.row = rowBand && c.hasRow() ? c.row : -1;
        item.color = e.color;
        // Element rects are relative to the band's top-left.
        item.rect = e.rect.translated(origin);
        bool pending = false;

        switch (e.kind) {
        case ElementKind::Text:
        case ElementKind::DataField:
        case ElementKind::Aggregate:
        case ElementKind::Computed:
        case ElementKind::SystemData:
            item.kind = DocItem::Kind::Text;
            item.text = textOf(e, c, scope, pending);
            item.font = fontOf(e, band);
            item.alignment = e.alignment;
            item.wordWrap = e.wordWrap;
            item.linePitch = e.linePitch;
            item.clip = bandRect;
            // autoSize wins over cutToWidth, and text that wraps is never cut.
            if (e.autoSize)
                item.rect = autoSized(item.rect, item.text, item.font, e.alignment);
            else if (e.cutToWidth && !e.wordWrap)
                item.text = cutTextToWidth(item.text, item.font, item.rect.width());
            break;
        case ElementKind::Line:
            item.kind = DocItem::Kind::Line;
            item.line = e.line.translated(origin);
            item.rect = QRectF(item.line.p1(), item.line.p2()).normalized();
            item.penWidth = e.penWidth;
            break;
        case ElementKind::Shape:
            item.kind = DocItem::Kind::Rect;
            item.penWidth = e.penWidth;
            item.fill = e.fill;
            break;
        case ElementKind::Image:
            item.kind = DocItem::Kind::Image;
            item.fit = e.fit;
            item.clip = bandRect;
            // The element's own image is used when no field is named. Otherwise the field's bytes
            // are decoded, and a null value or a missing row leaves the image empty.
            if (e.field.isEmpty()) {
                item.image = e.image;
            } else if (c.hasRow()) {
                const QVariant v = m_rows.value(c.row, column(e.field));
                if (!v.isNull())
                    item.image = QImage::fromData(v.toByteArray());
            }
            break;
        case ElementKind::Barcode:
            item.kind = DocItem::Kind::Barcode;
            item.barcode = e.barcode;
            item.clip = bandRect;
            if (e.field.isEmpty())
                item.text = e.text;
            else if (c.hasRow())
                item.text = displayText(m_rows.value(c.row, column(e.field)));
            break;
        }

        page().items.append(item);
        if (pending) {
            // Records the item just appended so run() can rewrite its text once the page count is
            // known.
            m_pending.append({ m_s.pageNumber - 1, int(page().items.size()) - 1, e.systemData,
                e.text, m_s.pageNumber });
        }
        // A Line element gets no frame; other frames carry the item's row and name.
        if (e.kind != ElementKind::Line)
            placeFrame(e.frame, item.rect, kind, item.row, e.name);
    }

    QString textOf(const Element &e, const RowContext &c, const Scope &scope, bool &pending)
    {
        switch (e.kind) {
        case ElementKind::Text:
            return e.text;
        case ElementKind::DataField:
            // With no row, as on an empty report's title, a data field prints nothing.
            if (!c.hasRow())
                return {};
            return displayText(m_rows.value(c.row, column(e.field)), e.format);
        case ElementKind::Aggregate:
            return aggregateText(e, scope);
        case ElementKind::Computed:
            return e.compute ? e.compute(c) : QString();
        case ElementKind::SystemData:
            switch (e.systemData) {
            case SystemDataKind::PageNumber:
                return fill(e.text, QString::number(m_s.pageNumber));
            case SystemDataKind::PageCount:
            case SystemDataKind::PageNumberOfCount:
                if (m_pageCount >= 0) {
                    const QString pageCount = QString::number(m_pageCount);
                    return e.systemData == SystemDataKind::PageCount
                        ? fill(e.text, pageCount)
                        : fill(e.text, QString::number(m_s.pageNumber), pageCount);
                }
                // Without a known page count, the raw pattern stands in until run() fills it.
                pending = true;
                return e.text;
            case SystemDataKind::Date:
                return fill(e.text, displayText(m_printTime.date(), e.format));
            case SystemDataKind::Time:
                return fill(e.text, displayText(m_printTime.time(), e.format));
            case SystemDataKind::DateTime:
                return fill(e.text, displayText(m_printTime, e.format));
            }
            return {};
        default:
            return {};
        }
    }

    QString aggregateText(const Element &e, const Scope &scope) const
    {
        const int col = e.field.isEmpty() ? -1 : column(e.field);
        const qsizetype rowCount = scope.rows ? scope.rows->size() : scope.to - scope.from;
        // Count with no field is the number of rows in scope, nulls included.
        if (e.function == AggregateFunction::Count && col < 0)
            return formatNumeric(e.format, qint64(rowCount));
        Totals totals;
        const auto kept = m_s.soFar.constFind(col);
        // When the scope is exactly the rows taken so far, the totals kept in open() are reused
        // instead of reading every row again: a summary after 10000 rows reads no row.
        if (!scope.rows && scope.from == 0 && scope.to == m_s.processed
            && kept != m_s.soFar.constEnd()) {
            totals = *kept;
        } else {
            // col < 0 skips the loop, so Sum and Average with no field give 0.
            for (qsizetype i = 0; i < rowCount && col >= 0; ++i)
                totals.add(m_rows.value(scope.rows ? scope.rows->at(i) : scope.from + int(i), col));
        }
        const qint64 whole = totals.whole;
        const long double fractional = totals.fractional;
        const bool integral = totals.integral;
        const qint64 counted = totals.counted;
        switch (e.function) {
        case AggregateFunction::Count:
            return formatNumeric(e.format, counted);
        case AggregateFunction::Average:
            if (counted == 0)
                return formatNumeric(e.format, 0.0);
            return formatNumeric(e.format, double((whole + fractional) / counted));
        case AggregateFunction::Sum:
            break;
        }
        // Values 1, 2 and 2.5 leave whole 3, fractional 2.5 and integral false, so Sum prints 5.5;
        // with only 1 and 2 it prints the integer 3.
        if (integral)
            return formatNumeric(e.format, whole);
        return formatNumeric(e.format, double(whole + fractional));
    }

    const Report &m_report;
    const RowSource &m_rows;
    QHash<QString, int> m_columns;
    Document m_doc;
    QList<PendingText> m_pending;
    QList<std::pair<QFont, QFont>> m_fonts;
    QDateTime m_printTime;

    qreal m_left = 0;
    qreal m_top = 0;
    qreal m_bottom = 0;
    qreal m_width = 0;

    LayoutState m_s;
    // -1: every page; 0: none, only where each starts; else the one page of that number.
    int m_want = -1;
    int m_pageCount = -1; // known before the layout when one page is laid out
    QList<Checkpoint> m_checkpoints;
    DocPage m_wanted;
    bool m_done = false;
};

} // namespace

// Lays out every page at once, filling page-count texts at the end.
Document layout(const Report &report, const RowSource &rows)
{
    return Layouter(report, rows).run();
}

namespace {

class LaidOutOnDemand : public PagesOnDemand
{
public:
    // The whole source is paginated once here, so an unknown field throws ReportError from the
    // constructor.
    LaidOutOnDemand(Report report, std::shared_ptr<const RowSource> rows)
        : m_report(std::move(report))
        , m_rows(std::move(rows))
        , m_starts(Layouter(m_report, *m_rows).paginate())
    { }

    int pageCount() const override { return int(m_starts.size()); }

    // A held page is returned as it is. Otherwise the page is laid out from its checkpoint, and
    // when kHeldPages pages are held the oldest is dropped first.
    DocPage page(int index) const override
    {
        for (const auto &[held, page] : m_held) {
            if (held == index)
                return page;
        }
        DocPage laidOut
            = Layouter(m_report, *m_rows).page(m_starts.at(index), index + 1, pageCount());
        if (m_held.size() >= kHeldPages)
            m_held.removeFirst();
        m_held.append({ index, laidOut });
        return laidOut;
    }

    int heldPages() const override { return int(m_held.size()); }

private:
    // A page shown again, or painted just after it was shown, is not laid out twice.
    static constexpr qsizetype kHeldPages = 3;

    const Report m_report;
    const std::shared_ptr<const RowSource> m_rows;
    const QList<Checkpoint> m_starts;
    // Mutable so that the const page() can keep pages it has laid out.
    mutable QList<std::pair<int, DocPage>> m_held;
};

} // namespace

// Nothing is laid out here beyond pagination: the document carries the page setup, and its pages
// come from the on-demand object.
Document layoutOnDemand(Report report, std::shared_ptr<const RowSource> rows)
{
    Document document;
    document.page = report.page;
    document.onDemand = std::make_shared<LaidOutOnDemand>(std::move(report), std::move(rows));
    return document;
}

Document layout(const Report &report)
{
    return layout(report, TableRows());
}

} // namespace lectora::report
