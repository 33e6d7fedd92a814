#pragma once

#include "circulation/readers.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"
#include "shell/fresh_list.h"

#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace lectora {

struct AppState;

// "读者登记": readers with their department, type, card, photo and deposit.
class ReaderRegistrationWindow : public FeatureWindow
{
    Q_OBJECT
public:
    ReaderRegistrationWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    BrowseEditController *controller() const { return frame.controller; }
    bool isEditing() const { return frame.controller->isEditing(); }
    QString currentCard() const;

    // The commands, as the buttons, keys and menus run them; adding, editing, saving and
    // cancelling are the frame's own.
    void deleteReader();
    void queryReaders();
    void printReaders();
    void attachPhoto();
    void removePhoto();
    void departmentChosen(int index);
    void typeChosen(int index);

    EditWindowFrame frame;
    QWidget *Panel1 = nullptr;
    FreshList *DBLookupComboBox1 = nullptr; // BMNAME
    QLineEdit *DBEdit2 = nullptr; // READNAME
    QLineEdit *DBEdit3 = nullptr; // ZJNO
    QLineEdit *DBEdit4 = nullptr; // SENDDATE
    FreshList *DBComboBox1 = nullptr; // READLX, with the type number LXBH as item data
    QLineEdit *DBEdit1 = nullptr; // YXNO
    QCheckBox *DBCheckBox1 = nullptr; // ICTF
    QLabel *Image1 = nullptr;
    QLineEdit *DBEdit5 = nullptr; // YJYJ
    QToolButton *SpeedButton1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QMenu *PopupMenuS = nullptr;
    QMenu *PopupMenu1 = nullptr;

private:
    void buildControls();
    // Parts of buildControls().
    void makeFields();
    QFormLayout *bindFields();
    void addEditButtons(QFormLayout *form);
    QVBoxLayout *makePhotoSide();
    // Part of buildControls(): the photo's menu and the window's menu of commands.
    void buildMenus();
    void wireCommands();
    void showRows();
    void fillLists();
    void newRowDefaults();
    void showPhoto();
    Reader editedReader() const;
    BrowseEditController::WriteOutcome write();
    void storePhoto(const QByteArray &jpeg);

    const AppState &m_state;
    QSqlDatabase m_db;
    QString m_original; // card number of the stored row being edited; empty for a new one
};

} // namespace lectora
