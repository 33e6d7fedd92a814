#pragma once

#include "platform/interaction.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

struct AppState;
class TDtsgData;

inline const QString kMsgLockedByOther = QStringLiteral("  已经有用户进入系统，不能在进入。  ");
inline const QString kMsgTableTrouble
    = QStringLiteral("   数据表存在异常，请做对数据进行系统整理。 ");
inline const QString kMsgMissingFiles = QStringLiteral("系统错误!缺相应支持文件!");
inline const QString kMsgBadUser = QStringLiteral("用户名错!");
inline const QString kMsgBadPassword = QStringLiteral("登录口令错!");

struct OperatorEntry
{
    QString code;
    QString name;
    // What the operator list shows: code, one blank, name.
    QString display() const { return code + QLatin1Char(' ') + name; }
};

struct LoginNotice
{
    QString text;
    MessageIcon icon;
};

// The outcome of preparing a login: the notices to show in order, whether the program
// must end, and the operators to offer.
struct LoginPreparation
{
    QList<LoginNotice> notices;
    bool endProgram = false;
    // Set when the activity log could be neither opened nor made: the engine's own text.
    QString activityLogError;
    QList<OperatorEntry> operators;
};

// Runs every preparation step of a (re-)login: directories, working date, activity log,
// sample-data switch, both databases and the single-user lock, then the operators. A
// failure is told with its reason after "系统错误!缺相应支持文件!", and a sample library
// that cannot be written is told as the start tells it of the real one.
LoginPreparation PrepareLogin(AppState &state, TDtsgData &data, const QString &programDir);

// The account rows that can log in, ordered by code. `ok` is false when the operator
// table is missing or holds no account; `failure`, when given, receives why, naming the
// library file (no operator table, nobody to log in, the engine's reason).
QList<OperatorEntry> LoadOperators(QSqlDatabase db, bool *ok, QString *failure = nullptr);

struct LoginCheck
{
    bool ok = false;
    QString message; // empty on success
};

// Checks the chosen entry ("CODE NAME") and the typed password; on success sets the
// operator, the super-user flag, WorkDate and LoginOk, and replaces an old scrambled
// password by its hash.
LoginCheck CheckLogin(QSqlDatabase db, AppState &state, const QString &entry,
    const QString &typedPassword, const QDate &workDate);

} // namespace lectora
