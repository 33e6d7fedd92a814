#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lectora {

struct AppState;

// The number dialog: a location and one accession number or a range "first-last". It
// confirms itself at the end of a scan or typing that reached BarcodeLength characters
// (its Enter, or a pause after its last key), so a scanned number needs no further key; the
// whole of what came in is read (a label of the library's back to its copy's number), or
// refused naming it, never cut to its first BarcodeLength characters.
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
    // The scan that went past BarcodeLength characters, at its end: its code confirmed,
    // or the whole of it refused.
    void takeWholeScan();

    const AppState &m_state;
    bool m_confirmed = false;
    // Running while a scan longer than a code may still be coming in.
    QTimer m_scanEnd;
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
    // The number read back from what was typed or scanned and padded; false when it is no
    // number of a copy (the scan then refused naming it and taken out, with `refuse`).
    bool padEdit1(bool refuse = true);

    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora
