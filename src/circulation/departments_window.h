#pragma once

#include "circulation/departments.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"
#include "shell/fresh_list.h"

#include <QSqlDatabase>

class QComboBox;
class QLineEdit;

namespace lectora {

struct AppState;

// "读者部门登记": departments with their default reader types.
class DepartmentsWindow : public FeatureWindow
{
    Q_OBJECT
public:
    DepartmentsWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    BrowseEditController *controller() const { return frame.controller; }
    bool isEditing() const { return frame.controller->isEditing(); }
    void deleteDepartment();

    EditWindowFrame frame;
    QWidget *Panel3 = nullptr;
    QLineEdit *DBEdit1 = nullptr; // BMDH
    QLineEdit *DBEdit2 = nullptr; // BMMC
    FreshList *DBLookupComboBox1 = nullptr; // LXBH, showing LXMC
    QLineEdit *DBEdit3 = nullptr; // BZ

private:
    void fillTypes();
    void leaveCode();
    BrowseEditController::WriteOutcome write();

    QSqlDatabase m_db;
    QString m_original; // code of the stored row being edited; empty for a new one
};

} // namespace lectora
