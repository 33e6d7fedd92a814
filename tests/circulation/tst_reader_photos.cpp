/*
 * Tests the reader photo path: a picture file is loaded, cropped by a frame in a view, encoded as
 * JPEG, stored on a reader and decoded back, with colours checked by quadrant. CropView is driven
 * directly through moveCrop to show where the frame and the picture stop at edges.
 * ReaderPhotoDialog is driven by key presses and its buttons. Each test gets a fresh tree with one
 * reader type, one department and a fixed work date, and the tree is dropped in cleanup.
 */
#include "circulation/reader_photo_dialog.h"
#include "circulation/reader_photos.h"
#include "platform/sql_query.h"

#include "reader_fixture.h"
#include "test_tree.h"

#include <QBuffer>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// Four flat quadrants, so a crop shows which part of the picture it took.
QImage quadrants(const QSize &size)
{
    // With odd sizes the right and bottom quadrants take the extra pixel; 400 x 300 splits into
    // four 200 x 150 quarters.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, size.width() - w, h, Qt::green);
    p.fillRect(0, h, w, size.height() - h, Qt::blue);
    p.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

bool near(QRgb a, QColor b)
{
    // Each channel may differ by up to 23, which leaves room for JPEG loss.
    return qAbs(qRed(a) - b.red()) < 24 && qAbs(qGreen(a) - b.green()) < 24
        && qAbs(qBlue(a) - b.blue()) < 24;
}

} // namespace

class TestReaderPhotos : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void pictureSmallerThanFrame();
    void storeGoesThroughSaveChecks();
    void keepInView_data();
    void keepInView();
    void dialogConfirm();
    void dialogStaysOnScreen();

private:
    QSqlDatabase db() { return m_tree->db(); }
    std::unique_ptr<TestTree> m_tree;
};

void TestReaderPhotos::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    m_tree->state().WorkDate = QDate(2026, 3, 9);
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    addDepartment(db(), QStringLiteral("0001"), QStringLiteral("物理系"), QStringLiteral("01"));
}

void TestReaderPhotos::cleanup()
{
    m_tree.reset();
}

void TestReaderPhotos::roundTrip_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("frameWidth");
    // Two formats at the photo width, then one frame widened to 100.
    QTest::newRow("bmp") << QByteArray("bmp") << kPhotoWidth;
    QTest::newRow("jpeg") << QByteArray("jpg") << kPhotoWidth;
    QTest::newRow("wider frame") << QByteArray("bmp") << 100;
}

void TestReaderPhotos::roundTrip()
{
    QFETCH(QByteArray, format);
    QFETCH(int, frameWidth);

    const QString folder = photoFolder(m_tree->state());
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir(folder).exists());
    // A file named as the other kind: the picture is read by what it holds.
    const QString file = folder + QStringLiteral("scan.") + (format == "bmp" ? "jpg" : "bmp");
    QVERIFY(quadrants(QSize(400, 300)).save(file, format.constData(), 95));

    QString error;
    const QImage picture = loadPicture(file, &error);
    QVERIFY2(!picture.isNull(), qPrintable(error));

    // The frame straddles the centre: its left half over red/blue, right half green/yellow.
    CropView view;
    view.viewSize = QSize(400, 300);
    view.pictureSize = picture.size();
    // The frame is centred on 200,150; at width 100, x runs 150 to 250, half on each side of the
    // colour split.
    view.frame = QRect(200 - frameWidth / 2, 150 - kPhotoHeight / 2, frameWidth, kPhotoHeight);
    const QImage photo = cropPhoto(picture, view);
    const QByteArray jpeg = encodePhotoJpeg(photo);

    // FF D8 opens a JPEG, and the JFIF name sits at offset 6, after the APP0 marker and its
    // length.
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QCOMPARE(jpeg.mid(6, 4), QByteArray("JFIF"));
    QVERIFY(jpeg.contains("\xFF\xC0")); // baseline frame
    QVERIFY(!jpeg.contains("\xFF\xC2")); // not progressive

    Reader r = newReader(m_tree->state());
    r.ZJNO = QStringLiteral("42");
    r.READNAME = QStringLiteral("王五");
    r.BMNAME = QStringLiteral("物理系");
    r.READLX = QStringLiteral("学生");
    // An empty old card number stores a new reader, and the call pads r.ZJNO to ten digits.
    const auto out = storeReaderPhoto(db(), m_tree->state(), r, {}, jpeg);
    QVERIFY2(out.ok(), qPrintable(out.message));
    QCOMPARE(r.ZJNO, QStringLiteral("0000000042"));

    const QByteArray stored = readReader(db(), r.ZJNO).ZP;
    QCOMPARE(stored, jpeg);
    QBuffer buffer;
    buffer.setData(stored);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage back = decodePhoto(stored);
    // The decoded size equals the frame, since the picture fills the view one pixel to one.
    QCOMPARE(back.size(), QSize(frameWidth, kPhotoHeight));
    QVERIFY(near(back.pixel(5, 5), Qt::red));
    QVERIFY(near(back.pixel(frameWidth - 5, 5), Qt::green));
    QVERIFY(near(back.pixel(5, kPhotoHeight - 5), Qt::blue));
    QVERIFY(near(back.pixel(frameWidth - 5, kPhotoHeight - 5), Qt::yellow));

    // Nothing is left behind in the photo folder but the picture itself.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { QFileInfo(file).fileName() });

    // Removing the photo is a save like any other.
    QVERIFY(storeReaderPhoto(db(), m_tree->state(), r, r.ZJNO, {}).ok());
    // Storing an empty JPEG sets ZP to NULL on the only reader.
    QVERIFY(scalar(db(), QStringLiteral("SELECT ZP FROM TSG_READER")).isNull());
}

void TestReaderPhotos::pictureSmallerThanFrame()
{
    QImage small(40, 40, QImage::Format_RGB32);
    small.fill(Qt::red);
    CropView view;
    // A 40 x 40 picture in a 300 x 300 view under a photo-sized frame at 0,0, so the frame reaches
    // past the picture.
    view.viewSize = QSize(300, 300);
    view.pictureSize = small.size();
    view.frame = QRect(0, 0, kPhotoWidth, kPhotoHeight);
    const QImage photo = decodePhoto(encodePhotoJpeg(cropPhoto(small, view)));
    // The output keeps the frame size, and the part outside the picture comes out white, as at
    // 70,100.
    QCOMPARE(photo.size(), QSize(kPhotoWidth, kPhotoHeight));
    QVERIFY(near(photo.pixel(20, 20), Qt::red));
    QVERIFY(near(photo.pixel(70, 100), Qt::white));

    // No picture at all gives nothing to store.
    QVERIFY(encodePhotoJpeg(QImage()).isEmpty());
    // Bytes that are not an image decode to a null image.
    QVERIFY(decodePhoto(QByteArray("not a picture")).isNull());
}

void TestReaderPhotos::storeGoesThroughSaveChecks()
{
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("学生"), QStringLiteral("01"));
    addReader(db(), QStringLiteral("0000000002"), QStringLiteral("李四"), QStringLiteral("物理系"),
        QStringLiteral("学生"), QStringLiteral("01"));
    const QByteArray jpeg = encodePhotoJpeg(quadrants(QSize(kPhotoWidth, kPhotoHeight)));

    // An edit that gave the reader another's card number is refused with its photo.
    Reader r = readReader(db(), QStringLiteral("0000000001"));
    // Card 2 pads to 0000000002, which reader 2 already holds.
    r.ZJNO = QStringLiteral("2");
    auto out = storeReaderPhoto(db(), m_tree->state(), r, QStringLiteral("0000000001"), jpeg);
    QCOMPARE(out.status, ReaderSaveOutcome::Status::Duplicate);
    // The refused save leaves the photo off r as well as off the table.
    QVERIFY(r.ZP.isEmpty());

    // A new reader without a type is not stored by attaching a photo.
    Reader fresh = newReader(m_tree->state());
    // READLX is never set, so the save is refused with the type message before anything is
    // written.
    fresh.ZJNO = QStringLiteral("3");
    fresh.BMNAME = QStringLiteral("物理系");
    out = storeReaderPhoto(db(), m_tree->state(), fresh, {}, jpeg);
    QCOMPARE(out.message, QStringLiteral("读者类型为空！"));
    QCOMPARE(
        countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_READER WHERE ZP IS NOT NULL")), 0);
    // Still two readers: the fresh one was not inserted.
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_READER")), 2);
}

void TestReaderPhotos::keepInView_data()
{
    // Each row gives whether presses move the frame or the picture, the view size, the starting
    // frame, the direction, the press count, and the expected frame and picture positions.
    QTest::addColumn<bool>("moveFrame");
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("direction");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QPoint>("framePos");
    QTest::addColumn<QPoint>("picturePos");

    // Picture 200 x 150 at (0, 0); step 2.
    QTest::newRow("frame stops at picture's right")
        << true << QSize(300, 300) << QRect(110, 0, 80, 113) << QPoint(1, 0) << 10 << QPoint(120, 0)
        << QPoint(0, 0);
    // The bottom limit is 150 - 113 = 37, but steps of 2 from 30 reach 38 past it, so the frame
    // stops at 36. On the right, 110 plus five steps reaches exactly 120 = 200 - 80.
    QTest::newRow("frame stops at picture's bottom")
        << true << QSize(300, 300) << QRect(0, 30, 80, 113) << QPoint(0, 1) << 10 << QPoint(0, 36)
        << QPoint(0, 0);
    // A view 150 wide stops the frame before the picture does: 150 - 80 = 70.
    QTest::newRow("frame stops at view's right")
        << true << QSize(150, 300) << QRect(60, 0, 80, 113) << QPoint(1, 0) << 10 << QPoint(70, 0)
        << QPoint(0, 0);
    // From 4, two steps reach 0 on both axes, and the later presses do nothing.
    QTest::newRow("frame stops at top left")
        << true << QSize(300, 300) << QRect(4, 4, 80, 113) << QPoint(-1, -1) << 10 << QPoint(0, 0)
        << QPoint(0, 0);
    // A picture 200 wide in a 100 view moves left until its right edge meets the view's, at -100,
    // reached after 50 of the 60 presses.
    QTest::newRow("picture moves left while it extends past the view")
        << false << QSize(100, 100) << QRect(0, 0, 50, 50) << QPoint(-1, 0) << 60 << QPoint(0, 0)
        << QPoint(-100, 0);
    // A picture already at 0 cannot move right, which would open a gap at its left.
    QTest::newRow("picture leaves no gap at its left")
        << false << QSize(100, 100) << QRect(0, 0, 50, 50) << QPoint(1, 0) << 3 << QPoint(0, 0)
        << QPoint(0, 0);
    QTest::newRow("picture leaves no gap at its top")
        << false << QSize(100, 100) << QRect(0, 0, 50, 50) << QPoint(0, 1) << 3 << QPoint(0, 0)
        << QPoint(0, 0);
}

void TestReaderPhotos::keepInView()
{
    QFETCH(bool, moveFrame);
    QFETCH(QSize, viewSize);
    QFETCH(QRect, frame);
    QFETCH(QPoint, direction);
    QFETCH(int, presses);
    QFETCH(QPoint, framePos);
    QFETCH(QPoint, picturePos);

    CropView view;
    view.viewSize = viewSize;
    view.pictureSize = QSize(200, 150);
    view.frame = frame;
    view.moveFrame = moveFrame;
    view.step = 2;
    // Each press moves one step of 2 in the direction given.
    for (int i = 0; i < presses; ++i)
        moveCrop(view, direction.x(), direction.y());
    QCOMPARE(view.frame.topLeft(), framePos);
    QCOMPARE(view.picturePos, picturePos);
    // Moving never resizes the frame.
    QCOMPARE(view.frame.size(), frame.size());
}

void TestReaderPhotos::dialogConfirm()
{
    // "确认" before a picture is loaded keeps nothing.
    ReaderPhotoDialog empty(m_tree->state(), QStringLiteral("王五"));
    // BitBtn3 confirms; with no picture loaded it rejects and photo() stays empty.
    empty.BitBtn3->click();
    QCOMPARE(empty.result(), int(QDialog::Rejected));
    QVERIFY(empty.photo().isEmpty());

    const QString file = photoFolder(m_tree->state()) + QStringLiteral("face.bmp");
    QVERIFY(quadrants(QSize(300, 300)).save(file, "bmp"));
    ReaderPhotoDialog dialog(m_tree->state(), QStringLiteral("王五"));
    QCOMPARE(dialog.DBEditdzxm->text(), QStringLiteral("王五"));
    QVERIFY(dialog.loadPictureFile(file));
    // SpinEdit1 sets the frame width, so the photo later decodes at 100 x kPhotoHeight.
    dialog.SpinEdit1->setValue(100);
    // FrameMode makes the arrow keys move the frame rather than the picture.
    dialog.FrameMode->setChecked(true);
    // Ctrl+Right moves the frame one step, from 0 to 2.
    QTest::keyClick(&dialog, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(dialog.view().frame.topLeft(), QPoint(2, 0));
    QTest::keyClick(&dialog, Qt::Key_Right); // without Ctrl nothing moves
    QCOMPARE(dialog.view().frame.topLeft(), QPoint(2, 0));
    dialog.BitBtn3->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(decodePhoto(dialog.photo()).size(), QSize(100, kPhotoHeight));
    // The frame sits near the top left, so this pixel lies in the red quarter.
    QVERIFY(near(decodePhoto(dialog.photo()).pixel(10, 10), Qt::red));
}

// The tallest crop frame makes the dialog grow downwards; it moves up, its buttons stay
// on the screen. The picture dialog offers every type it reads, a camera's .JPG first.
void TestReaderPhotos::dialogStaysOnScreen()
{
    ReaderPhotoDialog dialog(m_tree->state(), QStringLiteral("王五"));
    WidgetInteraction widgets;
    const QRect area = dialog.screen()->availableGeometry();
    QRect frame;
    QRect confirm;
    // Runs once exec has started: places the dialog 130 below the top of the screen area and sets
    // the tallest frame, which grows the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.move(area.left() + 100, area.top() + 130);
        dialog.SpinEdit2->setValue(300);
        // Waits 300 ms for the move and resize to settle, measures, then rejects to end exec.
        QTimer::singleShot(300, &dialog, [&] {
            frame = dialog.frameGeometry();
            confirm = QRect(dialog.BitBtn3->mapToGlobal(QPoint(0, 0)), dialog.BitBtn3->size());
            dialog.reject();
        });
    });
    widgets.exec(dialog);
    QVERIFY2(area.contains(frame),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height())));
    QVERIFY(area.contains(confirm));
    // SpinEdit2 sets the picture box height.
    QCOMPARE(dialog.Image2->height(), 300);

    // Filters split on ";;": a combined first entry, then bmp and jpg.
    const QStringList filters = photoFileFilter().split(QStringLiteral(";;"));
    QCOMPARE(filters.mid(1), QStringList({ "bmp (*.bmp)", "jpg(*.jpg)" }));
    // The patterns of the first entry are the text after its first "(" with the closing ")"
    // dropped, split on spaces.
    const QStringList first = filters.first().section('(', 1).chopped(1).split(' ');
    QVERIFY(filters.first().startsWith(QStringLiteral("图片文件 (")));
    for (const char *pattern : { "*.jpg", "*.JPG", "*.jpeg", "*.bmp", "*.png" })
        QVERIFY2(first.contains(QLatin1String(pattern)), pattern);
}

QTEST_MAIN(TestReaderPhotos)
#include "tst_reader_photos.moc"
