/*
 * Declares the window that edits reader types. Its widgets are public members that the build steps
 * create and bindFields ties to TSG_LTCS columns. m_original holds the number of the row being
 * edited, so a save can move its readers to a new number.
 */
#pragma once

#include "circulation/reader_types.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

#include <QMap>
#include <QSqlDatabase>

class QBoxLayout;
class QComboBox;
class QLineEdit;

namespace lectora {

struct AppState;

// "流通参数设置": reader types and their circulation parameters.
class ReaderTypesWindow : public FeatureWindow
{
    Q_OBJECT
public:
    ReaderTypesWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    BrowseEditController *controller() const { return frame.controller; }
    bool isEditing() const { return frame.controller->isEditing(); }
    // Asks first, then deletes the current type and reselects the grid.
    void deleteType();

    EditWindowFrame frame;
    QWidget *Panel3 = nullptr;
    QWidget *Panel4 = nullptr;
    QLineEdit *DBEditLXBH = nullptr;
    QLineEdit *DBEdit1 = nullptr; // LXMC
    QLineEdit *DBEdit2 = nullptr; // LT_LIMT
    QLineEdit *DBEdit3 = nullptr; // LT_SUM
    QComboBox *DBComboBox1 = nullptr; // LT_ICTF
    QLineEdit *SystemDate = nullptr;
    // Loan class to its edit. Both maps are filled by buildClassLimits and hold all 23 classes.
    QMap<QString, QLineEdit *> counts;
    QMap<QString, QLineEdit *> days;

    void activated() override;

private:
    void buildTypeFields(QBoxLayout *editLayout);
    void buildClassLimits(QBoxLayout *editLayout);
    void bindFields();
    void wireCommands();
    void showRows();
    void leaveName();
    void leaveClassADays();
    BrowseEditController::WriteOutcome write();

    const AppState &m_state;
    QSqlDatabase m_db;
    QString m_original; // number of the stored row being edited; empty for a new one
};

} // namespace lectora
