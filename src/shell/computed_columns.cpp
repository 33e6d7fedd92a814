#include "shell/computed_columns.h"

#include "platform/database.h"

#include <QDate>

namespace lectora {

bool ComputedColumns::isComputed(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    return upper == QLatin1String("GCSY") || upper == QLatin1String("SYS")
        || upper == QLatin1String("JSZS") || upper == QLatin1String("SHRQ");
}

QString ComputedColumns::text(const QString &name, const report::RowContext &context) const
{
    if (!context.hasRow())
        return {};
    const QString upper = name.trimmed().toUpper();
    if (upper == QLatin1String("GCSY") || upper == QLatin1String("SYS"))
        return QString::number(copiesOnShelf(context.value(QStringLiteral("SJHRK"))));
    if (upper == QLatin1String("JSZS"))
        return QString::number(openLoans(context.value(QStringLiteral("ZJNO"))));
    if (upper == QLatin1String("SHRQ"))
        return cardEndDate(
            context.value(QStringLiteral("ZJNO")), context.value(QStringLiteral("READLX")));
    return {};
}

int ComputedColumns::copiesOnShelf(const QVariant &sjhrk) const
{
    return scalar(m_db,
        QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE SJHRK = ? AND IFNULL(JCYES, 0) = 0 "
                       "AND IFNULL(ZXNO, '') = ''"),
        { sjhrk })
        .toInt();
}

int ComputedColumns::openLoans(const QVariant &zjno) const
{
    return scalar(m_db,
        QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE ZJNO = ? AND IFNULL(HSBJ, 0) = 0"),
        { zjno })
        .toInt();
}

QString ComputedColumns::cardEndDate(const QVariant &zjno, const QVariant &readerType) const
{
    const QVariant sent
        = scalar(m_db, QStringLiteral("SELECT SENDDATE FROM TSG_READER WHERE ZJNO = ?"), { zjno });
    const QDate date = QDate::fromString(sent.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    const int years = scalar(
        m_db, QStringLiteral("SELECT LT_LIMT FROM TSG_LTCS WHERE LXMC = ?"), { readerType })
                          .toInt();
    // Written out rather than moved with QDate, so 29 February stays as the card shows it.
    return QStringLiteral("%1-%2-%3").arg(date.year() + years).arg(date.month()).arg(date.day());
}

} // namespace lectora
