#include "printing/spine_label_dialog.h"
#include "printing_fixture.h"
#include "test_tree.h"
#include "x_session.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

using namespace lectora;
using namespace lectora::printing;
using namespace lectora::test;

namespace {

XSession *session = nullptr;

// The controls of `dialog` a layout has made lower than they can be drawn (the parts Qt
// makes inside a spin box or a list are sized by their owner).
QStringList squeezed(const QWidget &dialog)
{
    QStringList names;
    for (const QWidget *w : dialog.findChildren<QWidget *>())
        if (w->isVisible() && !qobject_cast<const QLabel *>(w)
            && !w->objectName().startsWith(QLatin1String("qt_"))
            && w->height() < w->minimumSizeHint().height())
            names << QLatin1String(w->metaObject()->className()) + QLatin1Char(' ')
                    + w->objectName();
    return names;
}

} // namespace

// A print dialog's red note that grows longer while the dialog is open, on a display with
// a window manager: the dialog grows, its controls keep their height. Offscreen a shown
// dialog is laid out again at its new size hint, so the fault never shows there.
class TestPrintNotesX11 : public QObject
{
    Q_OBJECT

private slots:
    void init() { LECTORA_REQUIRE_X_SESSION(*session); }

    void spineLabelNotes_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("both notes, the second at length") << 14;
        QTest::newRow("a size that holds no label") << 9;
    }
    void spineLabelNotes()
    {
        QFETCH(int, width);
        TestTree tree;
        tree.openAsSuperUser();
        addPrintingTitle(tree.db(), QStringLiteral("RK1"), QStringLiteral("数据结构"),
            QStringLiteral("TP311.13/1"), { QStringLiteral("000001") });
        execSql(tree.db(), QStringLiteral("UPDATE TSG_TSGC SET FLH = 'TP311.13'"));
        SpineLabelPrintDialog dialog(
            tree.state(), tree.db(), { QStringLiteral("SELECT * FROM TSG_TSGC"), {} });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(squeezed(dialog).isEmpty(), qPrintable(squeezed(dialog).join(", ")));
        const int before = dialog.height();
        dialog.SpinWidth->setValue(width);
        // Once the dialog has laid its notes out again (the layout it asked for done first),
        // however late a busy machine lets it.
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY(!dialog.LabelPerRow->text().isEmpty());
        QTRY_VERIFY2(squeezed(dialog).isEmpty(), qPrintable(squeezed(dialog).join(", ")));
        for (const QLabel *note : { dialog.LabelPerRow, dialog.LabelTextWarning })
            QVERIFY(note->height() >= note->heightForWidth(note->width()));
        // Back to a size every text fits: the dialog keeps the height it grew to.
        dialog.SpinWidth->setValue(38);
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY2(squeezed(dialog).isEmpty(), qPrintable(squeezed(dialog).join(", ")));
        QVERIFY(dialog.height() >= before);
    }
};

int main(int argc, char **argv)
{
    XSession x11;
    session = &x11;
    x11.start(); // the test cases skip or fail with its reason when it could not start
    const auto application = makeProgramApplication(argc, argv);
    TestPrintNotesX11 test;
    return runTests(&test, argc, argv);
}

#include "tst_print_notes_x11.moc"
