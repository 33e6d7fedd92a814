#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

class QSqlQueryModel;

namespace lectora {
struct AppState;
}

namespace lectora::periodicals {

// The two twin windows that describe periodical titles: the pre-catalogue, from which
// finished titles are transferred, and the catalogue itself.
enum class CatalogueKind { PreCatalogue, Catalogue };

// What tells the twins apart.
struct CatalogueTexts
{
    QString table;
    QString formName;
    QString caption;
    int helpContext;
    QString titleMissing;
    QString responsibleMissing;
    QString classMissing;
    QString deleteQuestionEnd;
    QString volumeKeyCaption;
    QString queryFromTable;
    QString printTitle;
};
const CatalogueTexts &catalogueTexts(CatalogueKind kind);

inline const QString kShelfNumberMissing
    = QStringLiteral("  期刊编目时期刊的期刊排架号不能为空， 请输入！  ");
inline const QString kTransferredToCatalogue = QStringLiteral("  期刊转库成功!  ");
inline const QString kTransferToCatalogueFailed = QStringLiteral("  期刊转库失败!  ");
// Asked when the operator picks an arrival record whose title was already described for
// its subscription year.
inline const QString kAlreadyDescribedQuestion
    = QStringLiteral("  该期刊本年度已经预编或编目，还要再选择吗？  ");

QString retransferQuestion(const QString &title);
QString catalogueDeleteQuestion(CatalogueKind kind, const QString &title);
// The call number: class number, "/", shelf number.
QString periodicalCallNumber(const QString &FLH, const QString &PJH);

// The field a refused title is about, with the message (information icon).
enum class TitleField { None, Title, Responsible, ClassNumber, ShelfNumber };
struct TitleCheck
{
    TitleField field = TitleField::None;
    QString message;
    bool ok() const { return field == TitleField::None; }
};

struct CatalogueTransfer
{
    bool ok = false;
    bool needsConfirmation = false; // transferred before: ask before transferring again
    TitleCheck check; // a stored row that would not pass the checks of a save
    QString goneMessage; // refused: the row was deleted at another station
};

class PeriodicalCatalogueService
{
public:
    PeriodicalCatalogueService(QSqlDatabase db, const AppState &state, CatalogueKind kind);

    CatalogueKind kind() const { return m_kind; }
    QString table() const;

    TitleCheck checkTitle(const QVariantMap &row) const;

    // The arrival records the title picker offers: not closed, and whose title,
    // responsible party and ISSN contain the typed texts (empty boxes set no condition).
    void searchArrivals(const QString &title, const QString &responsible, const QString &issn,
        QSqlQueryModel *result) const;
    // Whether a title of this subscription and year is in the pre-catalogue or the
    // catalogue already.
    bool alreadyDescribed(const QVariant &CGSJH, const QVariant &DGYEAR) const;
    // The fields a title picked from an arrival record takes from it.
    QVariantMap rowFromArrival(const QSqlRecord &arrival) const;
    // The fixed values of a title started by picking (or, `byHand`, by "增加").
    QVariantMap newRowDefaults(bool byHand) const;

    // Saves a title (checked before): the call number is made from the class and shelf
    // numbers; in the catalogue a changed call number goes into the title's article index
    // rows in the same transaction. Throws DbError (nothing written).
    void saveTitle(const QVariantMap &row, bool adding);

    // Deletes a title with its bound volumes in one transaction. A pre-catalogued title
    // that is in the catalogue under the same key leaves the volumes to the catalogued
    // title.
    void deleteTitle(const QString &RKSJH);

    // Copies a pre-catalogued title into the catalogue under the same key and marks it
    // transferred, in one transaction; a title transferred before first asks
    // (`confirmed` answers), and its earlier catalogue rows are replaced in the same
    // transaction. A title deleted at another station is refused (goneMessage). A failure
    // of the engine throws DbError (nothing written).
    CatalogueTransfer transferToCatalogue(const QString &RKSJH, bool confirmed);

private:
    QSqlDatabase m_db;
    const AppState &m_state;
    CatalogueKind m_kind;
};

} // namespace lectora::periodicals
