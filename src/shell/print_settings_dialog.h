#pragma once

#include "shell/print_page_settings.h"
#include "shell/report_preview.h"

#include <QDialog>
#include <QList>
#include <QSizeF>
#include <QSqlQuery>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSqlQueryModel;
class QTableView;
class QTableWidget;

namespace lectora {

// Where the export of a print dialog sends the rows.
enum class ExportTarget { Excel, Word };

// Exports the rows of `rows` in the printed columns through the shell's grid export, to
// a workbook or a text document in `tempDir`; the export tells the operator of failures.
// A column `types` knows as a number goes out as numbers, as it prints.
bool exportPrintedRows(ExportTarget target, QSqlQueryModel &rows, const QList<PrintColumn> &columns,
    const QString &tempDir, const ListFieldTypes *types = nullptr);

// The picture a list window shows a column's numbers with (its number delegate's), so
// they print as shown; empty when it has none.
QString gridPicture(const QTableView *grid, int column);

// The rows a print dialog measures its columns over, whatever the list's length: the first
// kMeasuredRows rows the list holds and those `grid` shows of it.
constexpr int kMeasuredRows = 512;
QList<int> measuredRowNumbers(const QSqlQueryModel &rows, const QTableView *grid);

// Each offered column's valueWidth and text from the rows measuredRowNumbers() gives: their
// texts as the list report prints them (the grid's picture, money with its fen) and, under
// a number, the sum (when only some rows were measured, as wide as the list's rows of its
// largest value measured would make it). The widths are where the operator starts from: he
// drags a column wider where a later row needs it.
void measureOfferedValues(QList<OfferedColumn> &offered, QSqlQueryModel &rows,
    const QTableView *grid, const ListFieldTypes &types);

// `offered` measured over the rows `read` returns (see measureOfferedValues); `done` runs
// after the rows are read, to drop what reading them made. Rows that cannot be read
// leave the columns as offered: the preview or print that follows reads them again and
// tells why they fail.
QList<OfferedColumn> measuredOver(QList<OfferedColumn> offered,
    const std::function<QSqlQuery()> &read, const ListFieldTypes &types,
    const std::function<void()> &done = {});
// `column` as `measured` holds it, else as it is.
OfferedColumn measuredColumn(const OfferedColumn &column, const QList<OfferedColumn> &measured);

// The width and height edits of a paper group. While "Custom 用户自定义尺寸" is chosen they
// are enabled and hold the operator's own size; with any other paper they are disabled
// and show that paper's size (`ownPaperMm`, the report's own, for the default and blank
// entries), and the operator's size is kept meanwhile.
class PaperSizeEdits : public QObject
{
public:
    PaperSizeEdits(QComboBox *paper, QLineEdit *width, QLineEdit *height,
        QSizeF ownPaperMm = QSizeF(182, 257));

    void setCustomSize(const QString &width, const QString &height);
    QString customWidth() const { return m_width; }
    QString customHeight() const { return m_height; }

private:
    void follow();

    QComboBox *m_paper;
    QLineEdit *m_widthEdit;
    QLineEdit *m_heightEdit;
    QSizeF m_own;
    QString m_width;
    QString m_height;
    bool m_showing = false;
};

// The red note of a print dialog that says what of the page would not print, updated
// while the settings are chosen. Room for two lines is kept, so the dialog's controls
// never move or shrink when it appears.
QLabel *newPrintWarningLabel(const QString &objectName, QWidget *parent = nullptr);
// Puts `text` in such a note. A note longer than the room kept for it grows its dialog
// rather than taking the height of the other controls; the dialog never shrinks by it.
void showPrintWarning(QLabel *note, const QString &text);

// The controls and column choice the print dialogs share: the field check list, the page
// and paper settings, the print-column grid whose column widths are the printed widths,
// and the four buttons. The dialogs differ in where the columns come from, how new
// columns are sized, when settings are kept and which report they build.
class PrintSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintSettingsDialog(bool withTitleEdit, QWidget *parent = nullptr);

    // The columns the check list offers, in its order; ticks are cleared.
    void setOffered(const QList<OfferedColumn> &offered);
    QList<OfferedColumn> offered() const { return m_offered; }
    QList<bool> ticks() const;
    void setTick(int index, bool ticked); // as the operator's click, columns follow

    QList<PrintColumn> printColumns() const;
    void setPrintColumns(const QList<PrintColumn> &columns);

    // Settings from and to the controls (FIELDNAME from the print-column grid).
    PrintPageSettings settingsFromControls() const;
    void showSettings(const PrintPageSettings &settings);

    // The print-column grid's width, against which new columns are sized.
    int gridWidth() const;

    // Tick each printed column's title in the check list.
    void tickPrintedColumns();

    // The note shown under the print-column grid when the printed columns are wider than
    // the page, or empty when they fit.
    QString widthWarning() const;

    QListWidget *CheckListBoxzd = nullptr;
    QPushButton *ButtonAll = nullptr; // "全选"
    QPushButton *ButtonClear = nullptr; // "清除"
    QSpinBox *MaskEdiths = nullptr;
    QSpinBox *MaskEditzbj = nullptr;
    QLineEdit *Edittitle = nullptr; // only with a title edit
    QComboBox *ComboBoxzz = nullptr;
    QLineEdit *MaskEditkd = nullptr;
    QLineEdit *MaskEditgd = nullptr;
    QGroupBox *RadioGroupdyfx = nullptr;
    QRadioButton *RadioPortrait = nullptr;
    QRadioButton *RadioLandscape = nullptr;
    QTableWidget *DBGriddysz = nullptr;
    QPushButton *ButtonPreview = nullptr; // "预览"
    QPushButton *ButtonPrint = nullptr; // "打印"
    QPushButton *ButtonClose = nullptr; // "关闭"
    QPushButton *ButtonExport = nullptr; // "导出"
    QLabel *LabelWidthWarning = nullptr;

protected:
    // A row above the buttons where a dialog puts controls of its own.
    QHBoxLayout *extraRow() const { return m_extraRow; }

    // The width of a newly ticked column.
    virtual int newColumnWidth(const OfferedColumn &column) const = 0;
    virtual void selectAll() = 0;
    virtual void clearAll() = 0;
    virtual void preview() = 0;
    virtual void print() = 0;
    virtual void closeAndSave() = 0;
    virtual void exportRows() = 0;

    // Follows the ticks: drops unticked columns, appends newly ticked ones.
    void syncColumnsWithTicks();
    // Ticks or unticks every offered column ("全选", "清除"), then follows the ticks.
    void tickAll(bool ticked);
    // What the report prints right of the chosen columns (a fixed column of its own).
    virtual qreal extraTableWidth() const { return 0; }
    void updateWidthWarning();

    PreviewHandle m_preview;

private:
    void buildControls(bool withTitleEdit);
    QWidget *buildFieldChoice();
    QLayout *buildPageChoice(bool withTitleEdit);
    void wireCommands();

    QList<OfferedColumn> m_offered;
    PaperSizeEdits *m_paperSize = nullptr;
    QHBoxLayout *m_extraRow = nullptr;
    bool m_filling = false;
};

} // namespace lectora
