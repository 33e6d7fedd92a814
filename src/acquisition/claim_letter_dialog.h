#pragma once

#include "acquisition/claims.h"
#include "shell/report_preview.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lectora {

struct AppState;
class ClaimsWindow;

// "未到催书打印设置": prints the claim letter of the claims window's current order or of
// every order it lists, with the page settings of its own settings section.
class ClaimLetterDialog : public QDialog
{
    Q_OBJECT
public:
    ClaimLetterDialog(const ClaimsWindow &claims, const AppState &state, QSqlDatabase db,
        QWidget *parent = nullptr);
    ~ClaimLetterDialog() override;

    ClaimLetterRequest letterRequest() const;
    // The letters as chosen; empty when the claims window lists nothing.
    report::Document buildDocument();
    void preview(); // "预览"
    void print(); // "打印"
    void closeAndSave(); // "关闭", Esc
    // The claim tables made so far, dropped when the dialog closes.
    QStringList claimTables() const { return m_tables; }

    QRadioButton *RadioCurrent = nullptr; // "当前定单"
    QRadioButton *RadioAll = nullptr; // "全部定单"
    QSpinBox *MaskEdiths = nullptr; // letters per page
    QSpinBox *MaskEditzbj = nullptr;
    QComboBox *ComboBoxzz = nullptr;
    QLineEdit *MaskEditkd = nullptr;
    QLineEdit *MaskEditgd = nullptr;
    QRadioButton *RadioPortrait = nullptr;
    QRadioButton *RadioLandscape = nullptr;
    QPushButton *Button1 = nullptr; // 预览
    QPushButton *Button2 = nullptr; // 打印
    QPushButton *Button3 = nullptr; // 关闭

    void done(int result) override;

protected:
    void reject() override;

private:
    QGroupBox *buildPageBox();
    QGroupBox *buildPaperBox();
    void showSavedSettings();
    void dropTables();

    const ClaimsWindow &m_claims;
    const AppState &m_state;
    QSqlDatabase m_db;
    QStringList m_tables;
    PreviewHandle m_preview;
};

} // namespace lectora
