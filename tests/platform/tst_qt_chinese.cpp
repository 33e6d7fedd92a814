/*
 * Runs Qt's own non-native file dialog with the program's Chinese texts installed under a "C"
 * locale, then reads back what its detail view shows. That covers the column titles, the type and
 * date of a folder, file sizes, and every visible caption, button and tip. A fixed modification
 * time is stamped on the test entries so the date column can be compared as exact text. The
 * dialog's model fills in the background, so each test waits for the rows before reading them.
 */
#include "platform/qt_chinese.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <utime.h>

using namespace lectora;

namespace {

// A word of Latin letters: English left in a dialog meant to be Chinese.
const QRegularExpression kLatinWord(QStringLiteral("[A-Za-z]{2,}"));

void touch(const QString &path, const QDateTime &when)
{
    // Access and modification times are both set to the same whole second. A failed call fails the
    // test from inside this helper; the caller then carries on.
    utimbuf times {};
    times.actime = times.modtime = static_cast<time_t>(when.toSecsSinceEpoch());
    QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
}

} // namespace

// Qt's own file dialog, as the program runs it for backup, restore, photos and the
// installer, on a machine whose system locale is "C".
class TestQtChinese : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The locale is forced before the texts are installed, so any Chinese the dialog shows
        // comes from installChineseQtTexts and not from the system's locale.
        qputenv("LC_ALL", "C");
        installChineseQtTexts();
    }

    void fileDialogSpeaksChinese_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::newRow("file to open") << false;
        QTest::newRow("folder to choose") << true;
    }

    void fileDialogSpeaksChinese()
    {
        QFETCH(bool, folders);
        QTemporaryDir dir;
        const QDateTime when(QDate(2026, 12, 15), QTime(14, 3));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("照片")));
        QFile photo(dir.filePath(QStringLiteral("reader.jpg")));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(QByteArray(4055, 'x'));
        photo.close();
        touch(photo.fileName(), when);
        touch(dir.filePath(QStringLiteral("照片")), when);

        QFileDialog dialog(
            nullptr, QStringLiteral("选择照片"), dir.path(), QStringLiteral("图片文件 (*.jpg)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // In folder mode ShowDirsOnly hides reader.jpg, so one row is expected instead of two.
        if (folders) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
        }
        dialog.setViewMode(QFileDialog::Detail);
        makeFileListingChinese(dialog);
        dialog.resize(600, 430); // as it opens on a 1366×768 screen
        dialog.show();
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        // QTRY_COMPARE polls until the file system model has listed the folder; reading the rows
        // earlier could find none.
        QTRY_COMPARE(model->rowCount(view->rootIndex()), folders ? 1 : 2);

        QHash<QString, QStringList> rows;
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            QStringList columns;
            for (int column = 0; column < 4; ++column)
                columns << model->index(row, column, view->rootIndex()).data().toString();
            // Each row is keyed by its name column. takeFirst leaves size, type and date at
            // indices 0, 1 and 2, which the lookups below rely on.
            rows.insert(columns.takeFirst(), columns);
        }
        QCOMPARE(rows.value(QStringLiteral("照片")).value(1), QStringLiteral("文件夹"));
        QCOMPARE(rows.value(QStringLiteral("照片")).value(2), QStringLiteral("2026/12/15 14:03"));
        // The whole date is in sight, not cut short.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        QVERIFY(view->header()->sectionSize(3)
            >= view->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/15 14:03")) + margins);
        if (!folders) {
            const QStringList file = rows.value(QStringLiteral("reader.jpg"));
            // 4055 bytes is 4055 / 1024 = 3.9599 kilobytes, shown to two decimals as 3.96.
            QCOMPARE(file.value(0), QStringLiteral("3.96 KB"));
            QCOMPARE(file.value(2), QStringLiteral("2026/12/15 14:03"));
        }

        // Every caption, button, tip and column title; the names of files and folders
        // and the filter the program gave are the operator's own.
        QStringList english;
        for (int column = 0; column < 4; ++column)
            english << model->headerData(column, Qt::Horizontal).toString();
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (label->isVisible())
                english << label->text() << label->toolTip();
        for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
            if (button->isVisible())
                english << button->text() << button->toolTip();
        // The folder's type text comes from the model rather than from a widget, so it is added by
        // hand. Size texts such as "KB" are not collected at all, so their Latin unit is not
        // counted.
        english << rows.value(QStringLiteral("照片")).value(1);
        // Only texts holding two or more Latin letters in a row are kept, so an empty list means
        // no English word is left. Single letters pass.
        english.removeIf([](const QString &text) { return !text.contains(kLatinWord); });
        QCOMPARE(english, QStringList());
    }

    void sizesOfEveryMagnitude_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        // 500 bytes show as whole bytes with a Chinese unit, while 1024 bytes already reads 1.00
        // KB.
        QTest::newRow("bytes") << qint64(500) << QStringLiteral("500 字节");
        QTest::newRow("just a kilobyte") << qint64(1024) << QStringLiteral("1.00 KB");
        // The extra 1000 bytes are under 0.001 MB, so the text still reads 5.00 MB.
        QTest::newRow("megabytes") << qint64(5 * 1024 * 1024 + 1000) << QStringLiteral("5.00 MB");
        // The qint64 cast comes first because 3 * 1024 * 1024 * 1024 is 3221225472, past the int
        // range. The product must therefore be taken in 64 bits.
        QTest::newRow("gigabytes") << qint64(3) * 1024 * 1024 * 1024 << QStringLiteral("3.00 GB");
    }

    void sizesOfEveryMagnitude()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("data.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(bytes)); // sparse: no room taken
        file.close();
        QFileDialog dialog(nullptr, QString(), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        makeFileListingChinese(dialog);
        dialog.show();
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
        // Column 1 of the dialog's model is the size column.
        QCOMPARE(view->model()->index(0, 1, view->rootIndex()).data().toString(), shown);
    }
};

QTEST_MAIN(TestQtChinese)
#include "tst_qt_chinese.moc"
