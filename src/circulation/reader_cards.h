#pragma once

// The reader list and the two sides of the library card, built with the report engine
// from the print settings the print dialog keeps in section "TSGDZDJ".

#include "platform/report/report.h"
#include "shell/print_page_settings.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

struct AppState;
class IniChanges;
class IniFile;

inline const QString kReaderPrintSection = QStringLiteral("TSGDZDJ");

// The card settings of the print dialog; the list's are a PrintPageSettings.
struct CardPrintSettings
{
    int paperIndex = 0; // CPAGEINDEX
    QString paperWidth = QStringLiteral("100"); // CPAGEWIDTH
    QString paperHeight = QStringLiteral("100"); // CPAGEHEIGTH
    int orientation = 0; // CPRINTFX
    int spacing = 10; // CPRINTJJ: between two cards, report units
    int noticeHeight = 80; // CPRINTCHT
    int noticeWidth = 60; // CPRINTCWD
    int leftMarginMm = 10; // CPRINTLFTM
    int topMarginMm = 10; // CPRINTTOPM

    static CardPrintSettings read(const IniFile &ini);
    // Adds the nine keys to a save.
    void addTo(IniChanges &changes) const;
};

// The list's settings of section "TSGDZDJ" (no title key).
PrintPageSettings readReaderListSettings(const IniFile &ini);

// Which readers are printed: all, one department's, or one card's.
struct ReaderSelection
{
    QString department;
    QString cardNo;
};
// The selected readers in card-number order, every field of TSG_READER.
report::TableRows selectReadersForPrint(QSqlDatabase db, const ReaderSelection &selection);

// The fields the list may print: the dictionary rows of TSG_READER but the IC card
// number, the photo and the lost flag, in dictionary order.
QList<OfferedColumn> printableReaderFields(QSqlDatabase db);

// The reader notice of the card's back, kept with the installation's settings.
QString readerNoticeFile(const AppState &state);
QString readReaderNotice(const AppState &state);
// Throws OperatorError naming the file and the reason when it cannot be written.
void writeReaderNotice(const AppState &state, const QString &text);

// The reader list's form: the shared list table without sums, the page number ending
// 100 units before the band's end.
struct ReaderListForm
{
    static ListReportStyle style();
};

// "读者名单": the ruled table of the chosen columns, on the list reports' rules.
report::Report buildReaderListReport(
    const PrintPageSettings &settings, const QList<PrintColumn> &columns);
// "图书借阅证" front: one card per reader with photo, name, department, card number
// and issue date.
report::Report buildCardFrontReport(const CardPrintSettings &settings, const QString &libraryName);
// The back: the reader notice under its heading, once per reader.
report::Report buildCardBackReport(const CardPrintSettings &settings, const QString &notice);

} // namespace lectora
