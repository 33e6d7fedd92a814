/*
 * Print settings and report layouts for reader lists and reader cards. CardPrintSettings reads and
 * writes its keys in kReaderPrintSection. buildCardFrontReport and buildCardBackReport turn those
 * settings into a Report whose detail band is one card. The reader list gets its rows from
 * selectReadersForPrint and the columns it can offer from printableReaderFields, which reads the
 * fsysdata dictionary. The notice printed on the card back is a text file in the public directory:
 * it is read as UTF-8, or as GBK when it is not valid UTF-8, and it is always written back as
 * UTF-8.
 */
#include "circulation/reader_cards.h"

#include "platform/file_failure.h"
#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "platform/operator_error.h"
#include "platform/safe_file.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QStringDecoder>

namespace lectora {

using namespace report;

namespace {

// Both texts must parse as whole numbers once trimmed, or the size is empty: "210" and " 297 "
// give 210×297, while "210" and "" give an empty QSizeF.
QSizeF customSize(const QString &width, const QString &height)
{
    bool okW = false;
    bool okH = false;
    const int w = width.trimmed().toInt(&okW);
    const int h = height.trimmed().toInt(&okH);
    return okW && okH ? QSizeF(w, h) : QSizeF();
}

void applyCardPage(PageSetup &page, const CardPrintSettings &s, const QSizeF &ownPaperMm)
{
    // The card's own paper size is set first, so applyPaperChoice can replace it with the paper
    // chosen by paperIndex. An orientation of 1 is landscape and any other value is portrait. The
    // right and bottom margins are fixed at 10 mm.
    page.paperMm = ownPaperMm;
    applyPaperChoice(page, s.paperIndex, customSize(s.paperWidth, s.paperHeight));
    page.orientation = s.orientation == 1 ? Orientation::Landscape : Orientation::Portrait;
    page.marginsMm = QMarginsF(s.leftMarginMm, s.topMarginMm, 10, 10);
}

Element textAt(
    qreal leftMm, qreal topMm, const QString &text, const QFont &font, const QString &name)
{
    // The 1×1 rectangle only places the top-left corner; autoSize lets the element grow to fit its
    // text.
    Element e = Element::label(QRectF(mmToUnits(leftMm), mmToUnits(topMm), 1, 1), text);
    e.font = font;
    e.autoSize = true;
    e.name = name;
    return e;
}

Element fieldAt(qreal leftMm, qreal topMm, const QString &field, const QFont &font)
{
    Element e = Element::dataField(QRectF(mmToUnits(leftMm), mmToUnits(topMm), 1, 1), field);
    e.font = font;
    e.autoSize = true;
    e.name = field;
    return e;
}

// The font is taken by value, so the caller's font keeps its size.
QFont sized(QFont font, int points)
{
    font.setPointSize(points);
    return font;
}

} // namespace

CardPrintSettings CardPrintSettings::read(const IniFile &ini)
{
    CardPrintSettings s;
    const QString &sec = kReaderPrintSection;
    // Each key falls back to the field's default, so a missing key keeps that default. The key
    // names match those in addTo, so settings read back exactly as they were saved.
    s.paperIndex = ini.readInteger(sec, QStringLiteral("CPAGEINDEX"), s.paperIndex);
    s.paperWidth = ini.readString(sec, QStringLiteral("CPAGEWIDTH"), s.paperWidth);
    s.paperHeight = ini.readString(sec, QStringLiteral("CPAGEHEIGTH"), s.paperHeight);
    s.orientation = ini.readInteger(sec, QStringLiteral("CPRINTFX"), s.orientation);
    s.spacing = ini.readInteger(sec, QStringLiteral("CPRINTJJ"), s.spacing);
    s.noticeHeight = ini.readInteger(sec, QStringLiteral("CPRINTCHT"), s.noticeHeight);
    s.noticeWidth = ini.readInteger(sec, QStringLiteral("CPRINTCWD"), s.noticeWidth);
    s.leftMarginMm = ini.readInteger(sec, QStringLiteral("CPRINTLFTM"), s.leftMarginMm);
    s.topMarginMm = ini.readInteger(sec, QStringLiteral("CPRINTTOPM"), s.topMarginMm);
    return s;
}

void CardPrintSettings::addTo(IniChanges &changes) const
{
    const QString &sec = kReaderPrintSection;
    changes.setInteger(sec, QStringLiteral("CPAGEINDEX"), paperIndex)
        .setString(sec, QStringLiteral("CPAGEWIDTH"), paperWidth)
        .setString(sec, QStringLiteral("CPAGEHEIGTH"), paperHeight)
        .setInteger(sec, QStringLiteral("CPRINTFX"), orientation)
        .setInteger(sec, QStringLiteral("CPRINTJJ"), spacing)
        .setInteger(sec, QStringLiteral("CPRINTCHT"), noticeHeight)
        .setInteger(sec, QStringLiteral("CPRINTCWD"), noticeWidth)
        .setInteger(sec, QStringLiteral("CPRINTLFTM"), leftMarginMm)
        .setInteger(sec, QStringLiteral("CPRINTTOPM"), topMarginMm);
}

PrintPageSettings readReaderListSettings(const IniFile &ini)
{
    return PrintPageSettings::read(ini, kReaderPrintSection, QStringLiteral("读者名单"));
}

TableRows selectReadersForPrint(QSqlDatabase db, const ReaderSelection &selection)
{
    QString where;
    QVariantList values;
    // A department takes precedence over a card number; when both are empty every reader is
    // selected. The rows always come sorted by ZJNO.
    if (!selection.department.isEmpty()) {
        where = QStringLiteral(" WHERE BMNAME = ?");
        values << selection.department;
    } else if (!selection.cardNo.isEmpty()) {
        where = QStringLiteral(" WHERE ZJNO = ?");
        values << selection.cardNo;
    }
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT * FROM TSG_READER") + where + QStringLiteral(" ORDER BY ZJNO"),
        values);
    return TableRows::fromQuery(q);
}

QList<OfferedColumn> printableReaderFields(QSqlDatabase db)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT Ffield, Fcname, Ftype, Flength FROM fsysdata "
                       "WHERE UPPER(Ftable) = 'TSG_READER' ORDER BY Fsystem, Ftable, Ffield"));
    QList<OfferedColumn> list;
    while (q.next()) {
        const QString field = q.value(QStringLiteral("Ffield")).toString();
        const QString upper = field.toUpper();
        // The ICPASS, ZP and LOSEBJ fields, and any field whose Ftype is "+", are never offered as
        // print columns.
        if (upper == QLatin1String("ICPASS") || upper == QLatin1String("ZP")
            || upper == QLatin1String("LOSEBJ")
            || q.value(QStringLiteral("Ftype")).toString() == QLatin1String("+"))
            continue;
        // A reader's field starts as wide as the field: an identity number, a card number
        // or a name is read whole on one line.
        list << OfferedColumn { field, q.value(QStringLiteral("Fcname")).toString(),
            fieldDisplayWidth(q.value(QStringLiteral("Ftype")).toString(),
                q.value(QStringLiteral("Flength")).toInt(), kWholeTextWidth),
            true };
    }
    return list;
}

QString readerNoticeFile(const AppState &state)
{
    // PubDir is joined without a separator, so it must already end with one.
    return state.PubDir + QStringLiteral("dzxz.txt");
}

QString readReaderNotice(const AppState &state)
{
    QFile file(readerNoticeFile(state));
    // A missing or unreadable file gives an empty notice instead of an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Notices brought over from older installations are in the Chinese code page.
    return utf8.hasError() ? fromGbk(bytes) : text;
}

void writeReaderNotice(const AppState &state, const QString &text)
{
    const QString file = readerNoticeFile(state);
    // A nonzero error code stops the save with an OperatorError that names the file with native
    // separators and gives the reason for the failure.
    if (const int error = replaceFileContentsOrError(file, text.toUtf8()))
        throw OperatorError(
            QStringLiteral("读者须知没有保存：文件“%1”写不进去，%2。")
                .arg(QDir::toNativeSeparators(file), fileFailureReason(error, true)));
}

ListReportStyle ReaderListForm::style()
{
    ListReportStyle s;
    s.headerCellTop = 62;
    s.dataTop = 2;
    s.ruleLeft = 0;
    s.pageLabel = ListReportStyle::PageLabel::EndsBandLess100;
    s.sums = false;
    return s;
}

Report buildReaderListReport(const PrintPageSettings &settings, const QList<PrintColumn> &columns)
{
    // Every column prints its text as it is, left-aligned, as the reader table holds it.
    const ListReportRequest request = listReportRequest(
        settings, columns, QStringLiteral("读者名单"), [](const PrintColumn &c) {
            return ListReportColumn { .field = c.field, .title = c.title, .width = c.width };
        });
    return buildListReport(ReaderListForm::style(), request);
}

Report buildCardFrontReport(const CardPrintSettings &settings, const QString &libraryName)
{
    Report r;
    applyCardPage(r.page, settings, QSizeF(95.5, 93.4));
    const QFont nine = sized(r.font, 9);

    Band &card = r.detail;
    // The card is 51.86 mm tall; the spacing is added as it is, in report units, without passing
    // through mmToUnits.
    card.height = mmToUnits(51.86) + settings.spacing;
    card.add(textAt(
        17.2, 2.9, QStringLiteral("图书借阅证"), sized(r.font, 16), QStringLiteral("title")));
    card.add(textAt(10.85, 9.8, libraryName, nine, QStringLiteral("library")));
    Element photo = Element::pictureField(
        QRectF(mmToUnits(3.7), mmToUnits(15.6), mmToUnits(21.2), mmToUnits(27.0)),
        QStringLiteral("ZP"));
    photo.name = QStringLiteral("photo");
    card.add(photo);
    const struct
    {
        qreal top;
        const char *label;
        const char *field;
    } lines[] = { { 15.9, "姓    名：", "READNAME" }, { 24.3, "系 、科：", "BMNAME" },
        { 33.9, "借书证号：", "ZJNO" } };
    // Each line sets its label at 29.1 mm and its field at 46.8 mm on the same top, e.g. "姓    名："
    // and READNAME at 15.9 mm. The label elements are named "label:" plus the field.
    for (const auto &l : lines) {
        card.add(textAt(29.1, l.top, QString::fromUtf8(l.label), nine,
            QStringLiteral("label:") + QLatin1String(l.field)));
        card.add(fieldAt(46.8, l.top, QLatin1String(l.field), nine));
    }
    card.add(
        textAt(8.5, 44.7, QStringLiteral("发证日期："), nine, QStringLiteral("label:SENDDATE")));
    card.add(fieldAt(30.2, 44.7, QStringLiteral("SENDDATE"), nine));
    r.printIfEmpty = true;
    return r;
}

Report buildCardBackReport(const CardPrintSettings &settings, const QString &notice)
{
    Report r;
    applyCardPage(r.page, settings, QSizeF(97.6, 82.8));

    QFont headingFont(QStringLiteral("宋体"));
    headingFont.setPointSize(11);
    headingFont = withChineseFallback(headingFont);
    const QString heading = QStringLiteral("读者须知");
    // The heading is measured with the same font it is drawn in, so the centring below matches the
    // printed width.
    const QSizeF headingSize = measureText(heading, headingFont);

    Band &card = r.detail;
    // Unlike the front, the back's coordinates are not passed through mmToUnits, so noticeWidth
    // and noticeHeight are in report units. The heading is centred in noticeWidth: with
    // noticeWidth 300 and a heading 60 wide, it starts at 120.
    Element label = Element::label(QRectF((settings.noticeWidth - headingSize.width()) / 2, 1,
                                       headingSize.width(), headingSize.height()),
        heading);
    label.font = headingFont;
    label.name = QStringLiteral("heading");
    card.add(label);

    // The notice starts 8 units below the heading, which begins 1 unit from the top. With a
    // heading 20 units tall that puts the notice at 29.
    const qreal noticeTop = 1 + headingSize.height() + 8;
    Element text
        = Element::label(QRectF(3, noticeTop, settings.noticeWidth, settings.noticeHeight), notice);
    text.wordWrap = true;
    text.name = QStringLiteral("notice");
    card.add(text);
    // The band height is noticeHeight plus the heading height plus spacing, e.g. 200 + 20 + 10 =
    // 230.
    card.height = settings.noticeHeight + headingSize.height() + settings.spacing;
    return r;
}

} // namespace lectora
