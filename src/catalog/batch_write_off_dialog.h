#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace lectora {

// What a window writing off its rows in a batch hands the dialog: the copies of books and
// the bound periodical volumes use it alike.
struct WriteoffBatchRequest
{
    // Rows the batch covers: the selected rows when two or more are selected, else every
    // row of the caller's list as it is shown.
    int rowCount = 0;
    // The defined size of the caller's write-off number field; 0 for no limit.
    int numberMaxLength = 0;
    // The first of the numbers that one of the caller's rows already carries, whether
    // shown or not; nothing when all are free.
    std::function<std::optional<QString>(const QStringList &numbers)> usedNumber;
};

struct WriteoffBatchResult
{
    bool confirmed = false; // only "注销" of this run
    QString firstNumber;
    QString lastNumber;
    QString reason;
    QStringList numbers; // every number of the batch, the i-th for the i-th row
};

// "图书批量注销": asks for the first write-off number and a reason, checks every number the
// batch will give against the caller's rows and shows the last one.
class BatchWriteOffDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BatchWriteOffDialog(const WriteoffBatchRequest &request, QWidget *parent = nullptr);

    // Runs the dialog modally through the program's interaction and returns its result.
    static WriteoffBatchResult run(const WriteoffBatchRequest &request, QWidget *parent);

    WriteoffBatchResult result() const { return m_result; }

    QLineEdit *EditBIN = nullptr; // first number
    QLineEdit *EditEND = nullptr; // last number
    QLineEdit *EditRSN = nullptr; // reason
    QPushButton *ButtonOK = nullptr; // "注销"
    QPushButton *Button2 = nullptr; // "取消"

    // Leaving the first-number field: checks the range and shows its last number.
    void checkFirstNumber();
    void confirm(); // "注销"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WriteoffBatchRequest m_request;
    WriteoffBatchResult m_result;
};

} // namespace lectora
