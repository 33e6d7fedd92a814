#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lectora {

struct AppState;

// The number dialog: a location and one accession number or a range "first-last". It
// confirms itself as soon as the typed text reaches BarcodeLength characters, so a
// scanned number needs no further key.
class AccessionNumberDialog : public QDialog
{
    Q_OBJECT
public:
    AccessionNumberDialog(
        const AppState &state, const QStringList &locations, QWidget *parent = nullptr);

    // Preset for a change: the entry's number and its location.
    void setEntry(const QString &number, const QString &location);

    bool confirmed() const { return m_confirmed; }
    QString numberText() const; // Edit1
    QString location() const; // ComboBox1

    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "确定"
    QPushButton *BitBtn2 = nullptr; // "取消"

    void confirm();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edit1Changed(const QString &text);

    const AppState &m_state;
    bool m_confirmed = false;
};

// The accession-number check: tells which record holds a number, or releases a number
// that nobody holds.
class AccessionNumberCheckDialog : public QDialog
{
    Q_OBJECT
public:
    AccessionNumberCheckDialog(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);

    // Creates the dialog, runs it modally and frees it.
    static void run(QSqlDatabase db, const AppState &state, QWidget *parent);

    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "检测"
    QPushButton *BitBtn2 = nullptr; // "关闭"

    void check();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void padEdit1();

    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora
