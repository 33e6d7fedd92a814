#pragma once

#include "maintenance/backup_window.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QTableView>
#include <QTranslator>

namespace lectora::test {

// Chooses the rows of the backup list whose description is one of `tables` (all rows when
// empty), as the operator does with the space key.
inline void chooseAll(BackupWindow &window, const QStringList &tables = {})
{
    auto *model = window.DBGrid1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (tables.isEmpty() || tables.contains(model->index(row, 0).data().toString()))
            window.toggleChosen(row);
}

// The buttons a prompt's text tells the operator to press ("按<确定>继续"), sorted.
inline QStringList buttonsNamedIn(const QString &text)
{
    QStringList named;
    static const QRegularExpression button(QStringLiteral("<([^<>]+)>"));
    for (const QRegularExpressionMatch &m : button.globalMatch(text))
        named << m.captured(1);
    named.sort();
    return named;
}

// What `buttons` read on a message box of the program, in Qt's Chinese texts, sorted.
inline QStringList buttonsShown(QMessageBox::StandardButtons buttons)
{
    QTranslator chinese;
    const bool loaded
        = chinese.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(&chinese);
    QStringList shown;
    {
        QMessageBox box;
        box.setStandardButtons(buttons);
        for (const QAbstractButton *b : box.buttons())
            shown << b->text().remove(QLatin1Char('&'));
    }
    if (loaded)
        QCoreApplication::removeTranslator(&chinese);
    shown.sort();
    return shown;
}

} // namespace lectora::test
