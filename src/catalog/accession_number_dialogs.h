#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lectora {

struct AppState;

// The number dialog: a location and one accession number or a range "first-last". What is
// typed or scanned is confirmed at the Enter that ends it (a scanner sends one; a number
// typed by hand needs that one key), never at a pause or at the BarcodeLength-th character:
// the whole of what came in is read (a label of the library's back to its copy's number),
// or refused naming it, never cut to its first BarcodeLength characters. A character typed
// while the focus is elsewhere in the dialog (the location list, a button) goes to the
// number box: a scan's digits never choose a location.
//
// In the adding loop it stays up from number to number: each number is handed to the taker,
// and the box is emptied for the next with the location kept, so that a scan coming in
// while the list behind takes the last one lands in the box, never in another window.
class AccessionNumberDialog : public QDialog
{
    Q_OBJECT
public:
    AccessionNumberDialog(
        const AppState &state, const QStringList &locations, QWidget *parent = nullptr);

    // Preset for a change: the entry's number and its location.
    void setEntry(const QString &number, const QString &location);
    // Makes it the adding loop's dialog: `take` gets each confirmed text with its location
    // and says whether the dialog goes on taking numbers; when not, the dialog closes,
    // confirmed.
    using Taker = std::function<bool(const QString &text, const QString &location)>;
    void setTaker(Taker take) { m_take = std::move(take); }
    // In the adding loop and not closed by a number, an empty confirm or a cancel: a modal
    // run that ended otherwise (one scripted by a test) is run again.
    bool takingNumbers() const { return m_take && !m_closed; }
    // Runs the adding loop's dialog modally until the loop ends.
    void runLoop();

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
    void done(int result) override;

private:
    // 确定, by its button or the number box's Enter: what the box holds, read whole.
    void takeNumber();

    const AppState &m_state;
    Taker m_take;
    bool m_confirmed = false;
    bool m_closed = false;
    int m_numbersTaken = 0;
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
    // Pads what the box holds, a number typed by hand or one read back from a scan.
    void padEdit1();

    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora
