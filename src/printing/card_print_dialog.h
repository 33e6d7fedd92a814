#pragma once

#include "platform/report/document.h"
#include "printing/card_batch.h"
#include "printing/card_report.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>
#include <memory>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSqlQueryModel;

namespace lectora {
struct AppState;
}

namespace lectora::printing {

class PageSettingsBox;

// A card form the dialog offers, with the layout of a batch in it.
struct CardKindChoice
{
    QString caption;
    CardForm form;
    std::function<report::Document(const CardBatchTable &, const CardPageChoice &)> layout;
};

// What a card printing window hands the card print dialog.
struct CardPrintSetup
{
    QString section; // settings section
    QString dictTable; // the dictionary table that types the work table's columns
    QList<CardKindChoice> kinds; // the first is the default; one alone is not offered
    bool copiesField = false; // "份数": copies of every printed batch
};

// The book cards: general, title and author entry.
CardPrintSetup bookCardPrintSetup();
// The periodical card, with a number of copies.
CardPrintSetup periodicalCardPrintSetup();

// "打印设置" of catalogue cards: page settings, card kind and range; previews or prints
// the chosen records in batches through the work table.
class CardPrintDialog : public QDialog
{
    Q_OBJECT
public:
    // Throws DbError when the work table cannot be made.
    CardPrintDialog(const CardPrintSetup &setup, const AppState &state, QSqlDatabase db,
        QSqlQueryModel *selection, QWidget *parent = nullptr);
    ~CardPrintDialog() override;

    PageSettingsBox *PageBox = nullptr;
    QSpinBox *SpinEditJJ = nullptr; // 卡片间距
    QList<QRadioButton *> RadioKinds; // 选择打印卡片
    QRadioButton *RadioAll = nullptr; // 全部
    QRadioButton *RadioCurrent = nullptr; // 当前页
    QLineEdit *EditCurrent = nullptr;
    QRadioButton *RadioSpan = nullptr; // 页码范围
    QLineEdit *EditSpan = nullptr;
    QLineEdit *EditCopies = nullptr; // 份数, with the copies field only
    QLabel *LabelCount = nullptr; // 共 n 条
    QLabel *LabelFitWarning = nullptr; // what of a card the chosen paper cannot hold
    QProgressBar *ProgressBar1 = nullptr; // 进度
    QPushButton *ButtonPreview = nullptr; // 预览
    QPushButton *ButtonPrint = nullptr; // 打印
    QPushButton *ButtonClose = nullptr; // 关闭 / 取消

    // Shows or prints one batch; false ends the run. The program previews (waiting until
    // the preview is closed) or prints through the printer dialog.
    using BatchOutput = std::function<bool(const report::Document &, bool preview)>;
    void setBatchOutput(BatchOutput output) { m_output = std::move(output); }

    CardPageChoice pageChoice() const;
    // The copies printed of each batch: "份数", at least 1.
    int copies() const;

    void preview(); // 预览
    void printCards(); // 打印
    void closeClicked(); // 关闭, or 取消 while printing
    void checkCurrent(); // leaving the current-record field
    void checkSpan(); // leaving the range field
    // Runs the batches; returns how many were output.
    int run(bool preview);

    void reject() override;

private:
    QGroupBox *buildKindChoice();
    QGroupBox *buildRange();
    void buildButtons();
    QGroupBox *buildCopies();
    void layOutControls(
        QHBoxLayout *spacingRow, QGroupBox *kinds, QGroupBox *range, QGroupBox *copies);
    void showSavedSettings();
    int chosenKind() const;
    void updateFitWarning();
    bool defaultOutput(const report::Document &document, bool preview);

    CardPrintSetup m_setup;
    const AppState &m_state;
    QSqlQueryModel *m_selection;
    std::unique_ptr<CardBatchTable> m_table;
    BatchOutput m_output;
    int m_recordCount = 0;
    bool m_running = false;
    bool m_stop = false;
};

} // namespace lectora::printing
