#pragma once

#include "shell/enter_moves_focus.h"
#include "shell/field_panel.h"

#include <QObject>

#include "shell/grid_columns.h"

#include <QSqlDatabase>

class QAbstractItemModel;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QSqlRecord;
class QGridLayout;
class QLineEdit;
class QTableView;
class QWidget;
class QTabWidget;
class QToolButton;
class QWidget;

namespace lectora {
class BrowseEditController;
struct EditWindowFrame;
class FeatureWindow;
struct AppState;
}

namespace lectora::periodicals {

// The frequency drop-down: the ten frequencies after an empty entry for none; no free
// text.
QComboBox *makeFrequencyList(QWidget *parent);

// Typed letters become capitals (ISSN, unified serial number, class number).
void keepUpperCase(QLineEdit *edit);

// The edit page of a window over periodical titles: its fields on a panel "Panel1" at the
// top of the frame's edit page, open only while a row is edited.
struct TitlePage
{
    QWidget *panel;
    QGridLayout *grid; // the panel's, for what the window places beside the fields
};
TitlePage addTitlePage(EditWindowFrame &frame, std::initializer_list<PanelField> fields);

// The frequency list "DBComboBoxQKLX", bound to QKLX, captioned "出版频率" at a place of a
// title page.
PanelField frequencyField(BrowseEditController *controller, int row, int column, QComboBox *&list);

// 出版物语种 with its "..." at a place of a title page; the chosen language's code goes
// into the field while a row is edited, and the focus then to `focusAfter`.
PanelField languageField(int row, int column, QLineEdit *&edit, QToolButton *&picker);
void pickLanguageWith(QWidget *window, BrowseEditController *controller, QToolButton *picker,
    QLineEdit *edit, QWidget *focusAfter);

// A title's codes as every title page takes them: the unified serial number and the class
// number (where the page has one) in capitals; the ISSN only digits, "-" and, from the 12th
// character on, "X"; "CN" put in front of a serial number left without it.
void keepTitleCodes(BrowseEditController *controller, QLineEdit *issn, QLineEdit *cn,
    QLineEdit *classNumber = nullptr);

// Puts `below` under the window's pages, with a splitter between them.
void placeBelowPages(FeatureWindow *window, QTabWidget *pages, QWidget *below, int pagesStretch);

// The three search boxes of the title searches: `first` (title), responsible party and
// ISSN, in a grid the caller places.
QGridLayout *makeSearchBoxes(QWidget *parent, const QString &firstCaption, QLineEdit *&first,
    QLineEdit *&responsible, QLineEdit *&issn);

// The grid layout a window keeps under "LLNAME" of its section as field, ";", width, "^":
// the design fields titled from the dictionary, replaced by the saved ones when there
// are any.
void restoreColumnLayout(const AppState &state, const QString &section, QTableView *grid,
    QSqlDatabase db, const QString &table, const QStringList &designFields, int width = 80);

// A read-only grid of whole rows over `model`, one row chosen at a time.
QTableView *makeResultGrid(QWidget *parent, QAbstractItemModel *model);

// The search dialogs' mode buttons "精确" (chosen) and "模糊" in a box, and their
// "确认" and "放弃" buttons in a row ("放弃" rejects the dialog).
QWidget *makeSearchModeBox(QWidget *parent, QRadioButton *&exact, QRadioButton *&containing);
QHBoxLayout *makeConfirmButtons(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel);

// Shows the fields of `record` in read-only boxes (line edits, memos, frequency lists),
// each paired with the field it shows.
void showRecordInBoxes(const QSqlRecord &record, const QList<std::pair<QString, QWidget *>> &boxes);
void saveColumnLayout(
    QWidget *window, const AppState &state, const QString &section, const QTableView *grid);

// The annual price of the edited row: set from the unit price times the issues a year of
// the chosen frequency when the operator leaves a unit price that is not empty, and again
// when the frequency changes, unless the operator typed the annual price himself.
class AnnualPriceRule : public QObject
{
    Q_OBJECT
public:
    AnnualPriceRule(BrowseEditController *controller, QLineEdit *unitPrice, QLineEdit *annualPrice,
        QComboBox *frequency);

private:
    void recompute();

    QLineEdit *m_unit;
    QLineEdit *m_annual;
    QComboBox *m_frequency;
    BrowseEditController *m_controller;
    bool m_typed = false;
};

} // namespace lectora::periodicals
