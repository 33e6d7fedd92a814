/*
 * Tests the TASLink label and the about dialog: how a caption and URL settings become a link
 * target, the colour change on hover, auto-sizing to the caption, and the dialog's fixed texts and
 * hidden parts.
 */
#include "shell/about_box.h"
#include "shell/link_label.h"

#include <QGroupBox>
#include <QLabel>
#include <QtTest>

using namespace lectora;

class TestAboutBox : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a caption, a URL type, whether the type's scheme is prefixed, whether links
    // are on, and the expected target; with typeAdd false the caption is used as written, and
    // links off or an empty caption give an empty target.
    void linkTarget_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("typeAdd");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("target");
        QTest::newRow("host as http") << "www.example.org" << int(TASLink::utHttp) << true << true
                                      << "http://www.example.org";
        QTest::newRow("written as it is") << "https://a.example/x" << int(TASLink::utHttp) << false
                                          << true << "https://a.example/x";
        QTest::newRow("mail by default") << "help@example.org" << int(TASLink::utMailto) << true
                                         << true << "mailto:help@example.org";
        QTest::newRow("news") << "comp.lang" << int(TASLink::utNews) << true << true
                              << "news:comp.lang";
        QTest::newRow("links off")
            << "www.example.org" << int(TASLink::utHttp) << true << false << "";
        QTest::newRow("empty caption") << "" << int(TASLink::utHttp) << true << true << "";
    }

    void linkTarget()
    {
        QFETCH(QString, caption);
        QFETCH(int, type);
        QFETCH(bool, typeAdd);
        QFETCH(bool, enabled);
        QFETCH(QString, target);
        TASLink link;
        link.setCaption(caption);
        link.setURLType(TASLink::TURLType(type));
        link.setURLTypeAdd(typeAdd);
        link.setURLEnabled(enabled);
        QCOMPARE(link.linkTarget(), target);
    }

    void hoverShowsLinkColour()
    {
        TASLink link;
        link.setCaption(QStringLiteral("www.example.org"));
        link.setFontColor(Qt::black);
        link.setLinkColor(Qt::red);
        // An enter event sent directly, with no real pointer, is enough to switch to the link
        // colour; a Leave event then restores the font colour.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&link, &enter);
        QCOMPARE(link.currentTextColor(), QColor(Qt::red));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&link, &leave);
        QCOMPARE(link.currentTextColor(), QColor(Qt::black));
    }

    void autoSizeFollowsTheCaption()
    {
        TASLink link;
        link.setCaption(QStringLiteral("短"));
        const int narrow = link.width();
        link.setCaption(QStringLiteral("一个长得多的链接文字"));
        QVERIFY(link.width() > narrow);
        // With autoSize off, a shorter caption no longer shrinks the label, so its width stays
        // above narrow.
        link.setAutoSize(false);
        link.setCaption(QStringLiteral("短"));
        QVERIFY(link.width() > narrow);
    }

    void aboutTexts()
    {
        // The title is built from the application name, so the name is set before the dialog is
        // made.
        QCoreApplication::setApplicationName(QStringLiteral("Orvane图书馆管理信息系统"));
        AboutDialog about;
        QCOMPARE(about.windowTitle(), QStringLiteral("关于Orvane图书馆管理信息系统"));
        QCOMPARE(about.StaticText1->text(), QStringLiteral("图书馆管理系统"));
        QVERIFY(about.StaticText2->text().startsWith(QStringLiteral("Version:3.2 ")));
        // The support group, maker and years labels must all start hidden.
        QVERIFY(about.GroupBoxSupport->isHidden());
        QVERIFY(about.LabelMaker->isHidden());
        QVERIFY(about.LabelYears->isHidden());
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"
