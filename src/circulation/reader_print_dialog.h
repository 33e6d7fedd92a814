#pragma once

#include "circulation/reader_cards.h"
#include "shell/report_preview.h"

#include <QDialog>

#include <QSqlDatabase>
#include <optional>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace lectora {

struct AppState;
class PaperSizeEdits;

// "打印设置": the reader list and the library cards of all readers, of a department or
// of one card. Settings and the notice are kept when the dialog goes.
class ReaderPrintDialog : public QDialog
{
    Q_OBJECT
public:
    ReaderPrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~ReaderPrintDialog() override;

    ReaderSelection selection() const;
    QList<PrintColumn> printColumns() const;
    PrintPageSettings listSettings() const;
    CardPrintSettings cardSettings() const;
    report::Document listDocument() const;
    report::Document cardDocument() const; // the side chosen

    QTabWidget *PageControl1 = nullptr;
    QListWidget *CheckListBoxzd = nullptr;
    QTableWidget *DBGriddysz = nullptr;
    QLabel *LabelWidthWarning = nullptr; // columns the list's paper cannot hold
    QSpinBox *UpDownhs = nullptr;
    QSpinBox *updownzbj = nullptr;
    QComboBox *ComboBoxzz = nullptr;
    QLineEdit *MaskEditkd = nullptr;
    QLineEdit *MaskEditgd = nullptr;
    QRadioButton *ListPortrait = nullptr;
    QRadioButton *ListLandscape = nullptr;
    QRadioButton *CardFront = nullptr;
    QRadioButton *CardBack = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QSpinBox *UpDownMemoHt = nullptr;
    QSpinBox *UpDownMemoWd = nullptr;
    QComboBox *ComboBox3 = nullptr;
    QLineEdit *MaskEditwdt = nullptr;
    QLineEdit *MaskEditHgt = nullptr;
    QSpinBox *UpDownzjMl = nullptr;
    QSpinBox *UpDownMTop = nullptr;
    QSpinBox *UpDownZjjj = nullptr;
    QRadioButton *CardPortrait = nullptr;
    QRadioButton *CardLandscape = nullptr;
    QRadioButton *ByDepartment = nullptr;
    QRadioButton *ByCard = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;

private:
    QGroupBox *buildReaderChoice();
    QWidget *buildListPage(const PrintPageSettings &list);
    QWidget *buildCardPage(const CardPrintSettings &card);
    QHBoxLayout *buildButtons();
    void showSavedColumns(const PrintPageSettings &list);
    void syncColumns();
    void showColumns(const QList<PrintColumn> &columns);
    void preview();
    void print();
    void updateWidthWarning();

    const AppState &m_state;
    QSqlDatabase m_db;
    QList<OfferedColumn> m_offered;
    // The offered columns measured over every reader, once a column needs it.
    mutable std::optional<QList<OfferedColumn>> m_measured;
    PreviewHandle m_preview;
    PaperSizeEdits *m_listPaperSize = nullptr;
};

} // namespace lectora
