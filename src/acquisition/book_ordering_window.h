#pragma once

#include "acquisition/entry_checks.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>
#include <QSqlRecord>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace lectora {

struct AppState;
class OrderFieldsPanel;

// "图书征订": the book orders, with the duplicate check before ordering, the pickers of
// the publisher, the document type and the language, and the order list.
class BookOrderingWindow : public FeatureWindow
{
    Q_OBJECT
public:
    BookOrderingWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~BookOrderingWindow() override;

    // "查重": the duplicate check; a result the operator keeps starts a new order.
    void checkDuplicates();
    void printList();

    EditWindowFrame frame;
    OrderFieldsPanel *Panel1 = nullptr;
    QComboBox *DBComboBoxFXDW = nullptr; // 发行单位
    QLineEdit *DBEditZDH = nullptr; // the strip the acceptance fills
    QLineEdit *DBEditSDSL = nullptr;
    QLineEdit *DBEditDGRQ = nullptr;
    QCheckBox *DBCheckBoxZKYF = nullptr;
    QCheckBox *CheckBoxCopy = nullptr; // "复制前条记录"
    QToolButton *SpeedButtoncc = nullptr; // 查重

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void wireCommands();
    // Asks before an accepted order is edited; false leaves it unedited.
    bool confirmEdit();
    void showRows();
    BrowseEditController::WriteOutcome write();
    void newRowDefaults();
    void remove();

    const AppState &m_state;
    QSqlDatabase m_db;
    std::optional<QSqlRecord> m_found;
};

} // namespace lectora
