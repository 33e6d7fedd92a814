#pragma once

// The periodical title search dialog, shared with the periodical card and list windows:
// a condition on catalogued periodical titles (TSG_QKBM) built from typed texts.

#include <QDialog>
#include <QString>
#include <QVariantList>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lectora {

// A condition on TSG_QKBM: the text after WHERE, with its values bound in order.
struct TitleSearchCondition
{
    QString where;
    QVariantList values;
    bool isEmpty() const { return where.isEmpty(); }
};

// The texts typed into the dialog; empty ones set no condition.
struct TitleSearchTexts
{
    QString TITLE;
    QString ZRZ;
    QString ISSN;
    QString CN;
    QString YFDH;
    QString subjectWord; // a word an article of the title carries in its subject words
    QString SKH;
    bool containing = false; // "模糊": a field contains the text; else it equals it
};

// The condition of the texts, joined with "and". The subject word is compared whole with
// the articles' subject words in both modes and selects every title one of whose
// articles carries it (none when no article does).
TitleSearchCondition periodicalTitleCondition(const TitleSearchTexts &texts);

// The keyboard details of the dialog's three copies.
enum class TitleSearchVariant {
    Holdings, // the holdings search: ISSN and call number in upper case, Esc does nothing
    Card, // the periodical card window: nothing in upper case, Esc gives up
    CatalogueList, // the periodical catalogue list: upper case as Holdings, Esc gives up
};

// "查询": asks for the texts; "确认" makes them the variant's condition, "放弃" keeps the
// condition of the last confirmed search.
class PeriodicalTitleSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PeriodicalTitleSearchDialog(TitleSearchVariant variant, QWidget *parent = nullptr);

    // The condition of the variant's last confirmed search (empty at start).
    static TitleSearchCondition condition(TitleSearchVariant variant);
    // Shows the dialog through the program's interaction; returns the variant's condition
    // afterwards.
    static TitleSearchCondition run(TitleSearchVariant variant, QWidget *parent);

    TitleSearchTexts texts() const;
    void confirm(); // "确认"

    QLineEdit *EditTITLE = nullptr; // 刊名
    QLineEdit *EditZRZ = nullptr; // 责任者
    QLineEdit *EditISSN = nullptr;
    QLineEdit *EditCN = nullptr; // 统一刊号
    QLineEdit *EditYFDH = nullptr; // 邮发代号
    QLineEdit *EditZTC = nullptr; // 主题词
    QLineEdit *EditSKH = nullptr; // 索刊号
    QRadioButton *RadioExact = nullptr; // 精确
    QRadioButton *RadioContaining = nullptr; // 模糊
    QPushButton *ButtonOK = nullptr; // 确认
    QPushButton *ButtonCancel = nullptr; // 放弃

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TitleSearchVariant m_variant;
};

} // namespace lectora
