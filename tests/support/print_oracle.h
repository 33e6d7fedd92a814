#pragma once

// Judges a list print as printed: the dialog's 打印 is pressed as the operator presses it,
// the print dialog is answered with a PDF at the printer's resolution, and poppler reads
// the pages back. A print that goes ahead must hold every chosen column and every value
// whole inside the paper's printable area, each value in its own column between its
// row's rules, as the window's grid shows it; one that cannot must be refused with the
// dialog's red note and make no file.

#include "page_fit.h"
#include "pdf_pages.h"
#include "test_tree.h"

#include "catalog/catalogue_print_dialog.h"
#include "catalog/written_off_print.h"
#include "platform/report/document.h"
#include "shell/grid_print_dialog.h"
#include "shell/list_family_print_dialog.h"
#include "shell/list_print_dialog.h"
#include "shell/paged_table_model.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace lectora::test {

inline const QString kNoColumnChosen
    = QStringLiteral("没有选择打印的列，请先在“打印字段”中勾选要打印的列。");

// Ticks the captions `ticks` of `dialog`'s check list as the operator clicks them; the
// one caption "全选" presses that button, none leaves the dialog as it opened. False when
// a caption is not offered.
inline bool chooseColumns(PrintSettingsDialog &dialog, const QStringList &ticks)
{
    if (ticks == QStringList { QStringLiteral("全选") }) {
        dialog.ButtonAll->click();
        return true;
    }
    for (const QString &caption : ticks) {
        const QList<QListWidgetItem *> found
            = dialog.CheckListBoxzd->findItems(caption, Qt::MatchExactly);
        if (found.size() != 1)
            return false;
        found.first()->setCheckState(Qt::Checked);
    }
    return true;
}

// The report `dialog` would print now, for the rules the PDF does not carry.
inline report::Document documentOf(PrintSettingsDialog &dialog)
{
    if (auto *list = qobject_cast<ListPrintDialog *>(&dialog))
        return list->buildDocument();
    if (auto *grid = qobject_cast<GridPrintDialog *>(&dialog))
        return grid->buildDocument();
    if (auto *family = qobject_cast<ListFamilyPrintDialog *>(&dialog))
        return family->buildDocument();
    if (auto *catalogue = qobject_cast<CataloguePrintDialog *>(&dialog))
        return catalogue->buildDocument();
    if (auto *writtenOff = qobject_cast<WrittenOffPrintDialog *>(&dialog))
        return writtenOff->buildDocument();
    return {};
}

// The text `grid` shows in `row` of the column bound to `field`; nothing when it shows no
// such column.
inline std::optional<QString> screenText(const QTableView &grid, int row, const QString &field)
{
    const int column = modelFields(grid.model()).indexOf(field);
    if (column < 0 || grid.isColumnHidden(column))
        return std::nullopt;
    QAbstractItemDelegate *shown = grid.itemDelegateForColumn(column);
    if (!shown)
        shown = grid.itemDelegate();
    const QVariant value = grid.model()->index(row, column).data(Qt::DisplayRole);
    if (const auto *styled = qobject_cast<QStyledItemDelegate *>(shown))
        return styled->displayText(value, QLocale());
    return value.toString();
}

// The rules of a laid-out page, in points from the page's top left corner.
struct PageRules
{
    QList<QLineF> lines;
    QMap<int, qreal> rowBottom; // each detail row's lower rule, by its row
    qreal headerBottom = 0; // the page header's lowest rule
    qreal tableBottom() const { return rowBottom.isEmpty() ? headerBottom : rowBottom.last(); }
};

inline PageRules pageRules(const report::DocPage &page)
{
    constexpr qreal toPoints = 72 / report::kUnitsPerInch;
    PageRules rules;
    for (const report::DocItem &item : page.items) {
        if (item.kind != report::DocItem::Kind::Line)
            continue;
        const QLineF line(item.line.p1() * toPoints, item.line.p2() * toPoints);
        rules.lines << line;
        if (line.y1() == line.y2() && item.band == report::BandKind::Detail)
            rules.rowBottom.insert(item.row, line.y1());
        if (line.y1() == line.y2() && item.band == report::BandKind::PageHeader)
            rules.headerBottom = qMax(rules.headerBottom, line.y1());
    }
    return rules;
}

// The first of the words whose middle lies between `top` and `bottom` that a rule runs
// through; none when every such word lies between rules.
inline const PdfWord *wordAcrossRule(
    const QList<PdfWord> &words, const PageRules &rules, qreal top, qreal bottom)
{
    for (const PdfWord &w : words) {
        if (w.box.center().y() < top || w.box.center().y() > bottom)
            continue;
        for (const QLineF &rule : rules.lines) {
            const bool across = rule.y1() == rule.y2()
                ? qMin(rule.x1(), rule.x2()) < w.box.center().x()
                    && w.box.center().x() < qMax(rule.x1(), rule.x2())
                    && w.box.top() + 0.3 < rule.y1() && rule.y1() < w.box.bottom() - 0.3
                : qMin(rule.y1(), rule.y2()) < w.box.center().y()
                    && w.box.center().y() < qMax(rule.y1(), rule.y2())
                    && w.box.left() + 0.3 < rule.x1() && rule.x1() < w.box.right() - 0.3;
            if (across)
                return &w;
        }
    }
    return nullptr;
}

struct PrintVerdict
{
    bool refused = false;
    QString told; // what the operator was told when it was refused
    QString fault; // the first thing the pages get wrong; empty when they hold
    int pages = 0;
    int cells = 0; // values read back and compared with the screen's
    QList<PdfPage> printed; // the pages as poppler read them back
};

// Presses 打印 of `dialog` with its choice as it stands and judges what comes out (and,
// when it is refused, 预览 too). `screen`, when given, is the grid whose rows the print
// prints: every chosen column's value in every row must be printed as that grid shows
// it, row by row when `inScreenOrder`, else as the same values of the column in any
// order.
inline PrintVerdict judgePrint(PrintSettingsDialog &dialog, ScriptedInteraction &ui,
    const QTableView *screen, bool inScreenOrder = true)
{
    PrintVerdict verdict;
    const QList<PrintColumn> columns = dialog.printColumns();
    const PrintPageSettings settings = dialog.settingsFromControls();
    const QString note = dialog.LabelWidthWarning->text();
    const bool refusable = columns.isEmpty() || !note.isEmpty();
    const qsizetype toldBefore = ui.texts().size();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    bool sawPrintDialog = false;
    // A print that should be refused gets no answer for a print dialog: one asked for
    // fails the test as an unexpected dialog.
    if (!refusable)
        ui.printToPdf(pdf, &sawPrintDialog);
    dialog.ButtonPrint->click();
    const QStringList told = ui.texts().mid(toldBefore);
    auto fail = [&verdict](const QString &fault) {
        if (verdict.fault.isEmpty())
            verdict.fault = fault;
        return verdict;
    };

    if (refusable) {
        verdict.refused = true;
        verdict.told = told.value(0);
        const QString expected = columns.isEmpty() ? kNoColumnChosen : note;
        if (told != QStringList { expected })
            return fail(QStringLiteral("refused with [%1], not [%2]")
                            .arg(told.join(QLatin1Char('|')), expected));
        if (QFileInfo::exists(pdf))
            return fail(QStringLiteral("refused, yet printed"));
        // 预览 refuses with the same words, before any preview is made.
        dialog.ButtonPreview->click();
        const QStringList previewTold = ui.texts().mid(toldBefore + told.size());
        if (previewTold != QStringList { expected })
            return fail(QStringLiteral("预览 told [%1]").arg(previewTold.join(QLatin1Char('|'))));
        return verdict;
    }
    if (!sawPrintDialog || !told.isEmpty())
        return fail(QStringLiteral("not printed: %1").arg(told.join(QLatin1Char('|'))));

    const QList<PdfPage> pages = pdfPages(pdf);
    verdict.printed = pages;
    const report::Document document = documentOf(dialog);
    verdict.pages = int(pages.size());
    if (pages.isEmpty() || pages.size() != document.pageCount())
        return fail(QStringLiteral("%1 pages printed, %2 laid out")
                        .arg(pages.size())
                        .arg(document.pageCount()));

    if (!fitsPageWidth(document))
        return fail(QStringLiteral("a rule or a field reaches past the right margin"));
    constexpr qreal pointsPerMm = 72 / 25.4;
    constexpr qreal toPoints = 72 / report::kUnitsPerInch;
    const qreal left = settings.leftMarginValue() * pointsPerMm;
    // Each column's span: columns follow one another with 4 units between them.
    QList<std::pair<qreal, qreal>> spans;
    qreal x = left;
    for (const PrintColumn &column : columns) {
        spans << std::pair { x, x + (column.width + 4) * toPoints };
        x = spans.last().second;
    }

    QMap<int, QStringList> printedOfColumn, shownOfColumn;
    for (int p = 0; p < pages.size(); ++p) {
        const PdfPage &page = pages.at(p);
        for (const PdfWord &word : page.words)
            if (word.box.left() < left - 1 || word.box.right() > page.size.width() - left + 1
                || word.box.top() < 0 || word.box.bottom() > page.size.height())
                return fail(QStringLiteral("page %1: \"%2\" outside the printable area, at "
                                           "%3..%4 of %5..%6 points")
                                .arg(p + 1)
                                .arg(word.text)
                                .arg(word.box.left())
                                .arg(word.box.right())
                                .arg(left)
                                .arg(page.size.width() - left));

        // No word of the header and the rows crosses a rule; the summary under them is the
        // list report's own.
        const PageRules rules = pageRules(document.pageAt(p));
        const qreal headerBottom = rules.headerBottom;
        const QMap<int, qreal> &rowBottom = rules.rowBottom;
        if (const PdfWord *w = wordAcrossRule(page.words, rules, 0, rules.tableBottom()))
            return fail(QStringLiteral("page %1: \"%2\" crosses a rule").arg(p + 1).arg(w->text));

        // The words in a span of the page, top to bottom, left to right, run together.
        auto readSpan = [&page](qreal x0, qreal x1, qreal y0, qreal y1) {
            QList<PdfWord> in;
            for (const PdfWord &w : page.words)
                if (w.box.center().x() > x0 && w.box.center().x() < x1 && w.box.center().y() > y0
                    && w.box.center().y() < y1)
                    in << w;
            std::sort(in.begin(), in.end(), [](const PdfWord &a, const PdfWord &b) {
                return qAbs(a.box.top() - b.box.top()) > 2 ? a.box.top() < b.box.top()
                                                           : a.box.left() < b.box.left();
            });
            QString text;
            for (const PdfWord &w : in)
                text += w.text;
            return text;
        };
        // Every page repeats the column captions, each in its own column.
        for (int c = 0; c < columns.size(); ++c) {
            QString wanted = columns.at(c).title;
            wanted.remove(QLatin1Char(' '));
            const QString read = readSpan(
                spans.at(c).first - 0.5, spans.at(c).second + 0.5, headerBottom - 20, headerBottom);
            if (read != wanted)
                return fail(QStringLiteral("page %1: caption %2 reads \"%3\"")
                                .arg(p + 1)
                                .arg(columns.at(c).title, read));
        }
        // Every row holds its values whole, between its rules, in their columns.
        qreal top = headerBottom;
        for (auto it = rowBottom.cbegin(); it != rowBottom.cend(); ++it) {
            for (int c = 0; screen && c < columns.size(); ++c) {
                std::optional<QString> shown = screenText(*screen, it.key(), columns.at(c).field);
                if (!shown)
                    continue; // a column the window does not show (a computed one)
                shown->remove(QLatin1Char(' '));
                const QString read
                    = readSpan(spans.at(c).first, spans.at(c).second, top, it.value());
                ++verdict.cells;
                if (!inScreenOrder) {
                    printedOfColumn[c] << read;
                    continue;
                }
                if (read != *shown)
                    return fail(QStringLiteral("page %1, row %2, %3: printed \"%4\", shown \"%5\"")
                                    .arg(p + 1)
                                    .arg(it.key() + 1)
                                    .arg(columns.at(c).title, read, *shown));
            }
            top = it.value();
        }
    }
    // Every row of the screen was printed.
    if (screen && verdict.cells == 0)
        return fail(QStringLiteral("no value of the screen's was read back"));
    if (screen) {
        int printedRows = 0;
        for (const report::DocPage &page : document.allPages()) {
            QSet<int> rows;
            for (const report::DocItem &item : page.items)
                if (item.band == report::BandKind::Detail && item.row >= 0)
                    rows.insert(item.row);
            printedRows += int(rows.size());
        }
        if (printedRows != screen->model()->rowCount())
            return fail(QStringLiteral("%1 rows printed of %2")
                            .arg(printedRows)
                            .arg(screen->model()->rowCount()));
        for (auto it = printedOfColumn.begin(); it != printedOfColumn.end(); ++it) {
            QStringList &shown = shownOfColumn[it.key()];
            for (int row = 0; row < screen->model()->rowCount(); ++row)
                shown << screenText(*screen, row, columns.at(it.key()).field)->remove(' ');
            std::sort(it->begin(), it->end());
            std::sort(shown.begin(), shown.end());
            if (*it != shown)
                return fail(QStringLiteral("%1: printed [%2], shown [%3]")
                                .arg(columns.at(it.key()).title, it->join(QLatin1Char('|')),
                                    shown.join(QLatin1Char('|'))));
        }
    }
    return verdict;
}

// One line of the fit table: the paper as opened and what became of the choice.
inline QString fitLine(const QString &print, const QString &selection,
    const PrintSettingsDialog &dialog, const PrintVerdict &verdict)
{
    const PrintPageSettings settings = dialog.settingsFromControls();
    const QString paper = dialog.ComboBoxzz->currentText().section(QLatin1Char(' '), 0, 0)
        + (settings.orientation == 1 ? QStringLiteral(" 横向") : QStringLiteral(" 纵向"));
    const QString outcome = verdict.refused ? QStringLiteral("refused: ") + verdict.told
                                            : QStringLiteral("fits (%1 pages, %2 values as shown)")
                                                  .arg(verdict.pages)
                                                  .arg(verdict.cells);
    return QStringList { QStringLiteral("FIT"), print, selection, paper, outcome }.join(
        QLatin1Char('\t'));
}

// Chooses `ticks` in the print dialog `dialog` (see chooseColumns), judges its print (see
// judgePrint) and logs its line of the fit table under the test row's tag,
// "print|selection"; a fault fails the test.
inline void judgeChosenPrint(QDialog &dialog, const QStringList &ticks, ScriptedInteraction &ui,
    const QTableView *screen, bool inScreenOrder = true)
{
    auto &settings = static_cast<PrintSettingsDialog &>(dialog);
    QStringList offered;
    for (const OfferedColumn &o : settings.offered())
        offered << o.title;
    QVERIFY2(chooseColumns(settings, ticks), qPrintable(offered.join(QLatin1Char(','))));
    const PrintVerdict verdict = judgePrint(settings, ui, screen, inScreenOrder);
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    qInfo().noquote() << fitLine(
        tag.section(QLatin1Char('|'), 0, 0), tag.section(QLatin1Char('|'), 1), settings, verdict);
    QVERIFY2(verdict.fault.isEmpty(), qPrintable(verdict.fault));
}

} // namespace lectora::test
