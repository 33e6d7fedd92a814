#pragma once

#include "catalog/cataloguing.h"

#include <QHash>
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace lectora {

struct AppState;

// Texts that differ between the windows sharing the edit page.
struct CatalogueEditTexts
{
    QString sizePicker = QStringLiteral("开本"); // caption of the size picker
    QString isbnWrongQuestion = kIsbnWrongQuestion;
    QString publisherNotStored = QStringLiteral("关键字重复，录入失败！");
};

// The edit page of a catalogue record: its controls in tab order, Enter moving on, the
// code-table pickers, the page-count rule and the ISBN check with the publisher lookup
// on leaving the ISBN. It edits a copy of the record; the window that owns it decides
// when to store it. Windows over the catalogue and over staged records share it.
class CatalogueEditPanel : public QWidget
{
    Q_OBJECT
public:
    CatalogueEditPanel(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    // Shows `record`; fields without a control are kept and handed back by record().
    void setRecord(const CatalogueRecord &record);
    // The shown record with what the controls hold now.
    CatalogueRecord record() const;
    // Refuses, with a message naming the field, a date that is no date; true when every
    // typed value can be stored as it stands.
    bool checkTyped() const;

    QString text(const QString &field) const;
    void setText(const QString &field, const QString &text);
    // The control of a field (the copies count for "FBS"), or nullptr.
    QWidget *editorFor(const QString &field) const;

    // Leaving the ISBN: the check, then the publisher by the ISBN's publisher prefix.
    // False when the operator keeps a wrong ISBN out (the focus goes back to it).
    bool isbnExit();
    void lookupPublisher(const QString &prefix);
    void setTexts(const CatalogueEditTexts &texts) { m_texts = texts; }
    // Leaving the pages: "页" is appended unless the text ends in it.
    void pagesExit();

    QLineEdit *DBEdit9 = nullptr; // DGRQ
    QLineEdit *DBEditFLH = nullptr;
    QLineEdit *DBEditPJH = nullptr;
    QLineEdit *DBEditJS = nullptr;
    QLineEdit *DBEdit4 = nullptr; // TITLE
    QLineEdit *DBEdit6 = nullptr; // BLTITLE
    QLineEdit *DBEdit1 = nullptr; // FTITLE
    QLineEdit *DBEditDYZRZ = nullptr;
    QLineEdit *DBEdit8 = nullptr; // QTZRZ
    QLineEdit *DBEdit_WXLX = nullptr;
    QLineEdit *DBEditkb = nullptr; // KB
    QLineEdit *DBEdit10 = nullptr; // BBBC
    QLineEdit *DBEdit5 = nullptr; // ISBN
    QLineEdit *DBEdit12 = nullptr; // CBZ
    QLineEdit *DBEdit11 = nullptr; // CBD
    QLineEdit *DBEdit20 = nullptr; // CBRQ
    QLineEdit *DBEdit16 = nullptr; // CBM
    QLineEdit *DBEdit17 = nullptr; // CBBZ
    QLineEdit *DBEdit13 = nullptr; // YJCS
    QLineEdit *DBEdit18 = nullptr; // HDFS
    QComboBox *DBComboBox1 = nullptr; // ZD
    QLineEdit *DBEdit15 = nullptr; // FJ
    QLineEdit *DBEdit19 = nullptr; // FLMC
    QLineEdit *DBEdit25 = nullptr; // ZPYZ
    QLineEdit *DBEdit14 = nullptr; // TB
    QLineEdit *DBEdit24 = nullptr; // ZTC
    QLineEdit *DBEdit22 = nullptr; // BMRQ
    QLineEdit *DBEdit21 = nullptr; // FBS
    QToolButton *Button4 = nullptr; // 文献类型 picker
    QToolButton *Button_KB = nullptr; // 尺寸 picker
    QToolButton *Button2 = nullptr; // 作品语种 picker

signals:
    // The operator entered or left a field (by its upper-case name).
    void fieldEntered(const QString &field);
    void fieldLeft(const QString &field);
    // Shift+Esc in the shelf number.
    void shelfNumberBrowseRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeEditors();
    void placeEditors();
    void limitTyping();
    void wirePickers();
    void addControl(
        const QString &field, const QString &label, QWidget *editor, QToolButton *picker = nullptr);
    void pick(const QString &field, const QString &caption, const QString &category, bool code,
        QWidget *next);

    const AppState &m_state;
    QSqlDatabase m_db;
    CatalogueRecord m_base;
    QHash<QString, QWidget *> m_editors; // by field
    QHash<QWidget *, QString> m_fields; // by control
    QList<QWidget *> m_order;
    int m_placed = 0;
    bool m_checkingIsbn = false;
    CatalogueEditTexts m_texts;
};

} // namespace lectora
