#include "qt_chinese.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>

namespace lectora {

namespace {

// Texts Qt 6.4's Chinese translation leaves in English; consulted before it.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char * /*disambiguation*/,
        int /*n*/) const override
    {
        static const QHash<QByteArray, QString> iconProvider {
            { "Folder", QStringLiteral("文件夹") },
            { "Drive", QStringLiteral("驱动器") },
            { "Unknown", QStringLiteral("未知") },
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0)
            return iconProvider.value(sourceText);
        return {};
    }
    bool isEmpty() const override { return false; }
};

// Sizes as the Chinese desktop writes them: bytes below 1 KB, then KB, MB, GB with two
// decimals (1 KB = 1024 bytes).
QString sizeText(qint64 bytes)
{
    const QLocale locale;
    if (bytes < 1024)
        return locale.formattedDataSize(bytes);
    double value = double(bytes);
    const char *unit = "KB";
    for (const char *next : { "KB", "MB", "GB", "TB" }) {
        unit = next;
        value /= 1024.0;
        if (value < 1024.0)
            break;
    }
    return locale.toString(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(unit);
}

// The file dialog's listing with the size and date columns written in the program's locale.
class ChineseFileListing : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1:
            if (!files->isDir(source))
                return sizeText(files->size(source));
            break;
        case 3:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void installChineseQtTexts()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
}

void makeFileListingChinese(QFileDialog &dialog)
{
    dialog.setProxyModel(new ChineseFileListing(&dialog));
    // The detail view's date column is as wide as a date and time, not cut to "2026/1...":
    // the names take the room that is left.
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    const QFontMetrics metrics(details->font());
    const QString widest
        = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
    QHeaderView *header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(3, metrics.horizontalAdvance(widest) + 4 * metrics.averageCharWidth());
}

} // namespace lectora
