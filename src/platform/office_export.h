#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace lectora {

// How a grid column's values are written out.
enum class ExportKind {
    Text, // kept as text (a code such as 0012 stays 0012)
    Integer, // small, normal and large integers: numbers, right-aligned in text
    Decimal, // floating and money: fixed point with 2 decimals
    Date,
    Boolean,
    Picture, // left empty
};

// The kind of a value column a query returned, judged from its type.
ExportKind exportKindOfMetaType(int metaTypeId);

struct ExportColumn
{
    QString title;
    int width = 80; // pixels on screen; the text export takes it as characters
    bool present = true; // false when the query has no such field
    ExportKind kind = ExportKind::Text;
};

// Hands out the next record's values in column order; returns false after the last.
using ExportRowSource = std::function<bool(QVariantList &values)>;

// A value as the exports show it: decimals fixed with 2 places.
QString exportValueText(const QVariant &value, ExportKind kind);

// Whether the workbook writer (a library loaded on first use) is there; when not, `why`
// names the library in a message for the operator.
bool workbookWriterLoads(QString *why);

// Writes an .xlsx: the titles in row 1, record r in row r + 1 cell by cell, and the
// trailer "数据传送结束" with `today` in column D of row N + 5. The file is written whole
// or not at all. Returns false (with `error` naming the file and why) when the workbook
// cannot be written; an older file of the name then stays as it was.
bool writeGridWorkbook(const QString &fileName, const QList<ExportColumn> &columns,
    const ExportRowSource &rows, const QDate &today, QString *error = nullptr);

// The lines of the text export: a header of centred titles, one line per record with
// numbers right-aligned to the column's text width, and the trailer "数据传输结束" with
// `today`. Widths count GBK bytes.
QStringList gridTextLines(
    const QList<ExportColumn> &columns, const ExportRowSource &rows, const QDate &today);
// Writes those lines into an .odt in a fixed-pitch font, titled "Word 格式数据", whole or
// not at all, as the workbook.
bool writeGridTextDocument(const QString &fileName, const QList<ExportColumn> &columns,
    const ExportRowSource &rows, const QDate &today, QString *error = nullptr);

// Opens a document with the desktop's program for its type, through the desktop's
// launcher run in the background. `notOpened` runs once when the document is not opened:
// at once when there is no launcher or it cannot start (openDocument then returns false),
// or later, from the event loop, when the launcher gives up on the document (it ends with
// an error within kLauncherVerdictMs of its start). `settled`, when given, runs once when
// the outcome is known: after `notOpened`, or when the launcher ended well, or when its
// time for a verdict is up. Tests replace the opener so no outside program starts; an
// opener answering false counts as no launcher.
inline constexpr int kLauncherVerdictMs = 10000;
using DocumentOpener = std::function<bool(const QString &fileName)>;
bool openDocument(const QString &fileName, const std::function<void()> &notOpened,
    const std::function<void()> &settled = {});
void setDocumentOpener(DocumentOpener opener); // empty restores the desktop's

} // namespace lectora
