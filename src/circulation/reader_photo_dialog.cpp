/*
 * Implements the photo dialog. A yellow Tmybox outline marks the crop frame over the loaded
 * picture, a side panel shows the live cut-out and the move mode, frame size, colour and step, and
 * a bottom row holds the reader's name and the confirm and close buttons. All position state lives
 * in m_view, a CropView. Mouse drags, Ctrl + arrow keys and the size boxes change it through
 * dragCrop, moveCrop or setFrameSize, and each change ends in refresh, which moves the widgets and
 * recomputes the cut-out. confirm encodes the last cut-out as the photo the caller reads back.
 */
#include "circulation/reader_photo_dialog.h"

#include "platform/interaction.h"
#include "shell/guarded_action.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lectora {

Tmybox::Tmybox(QWidget *parent)
    : QWidget(parent)
{
    resize(65, 65);
    // Mouse events pass through the outline, so pressing on the frame still reaches the picture
    // area's drag handling.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void Tmybox::setPen(const QPen &pen)
{
    m_pen = pen;
    StyleChanged();
}

void Tmybox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), palette().window());
    p.setPen(m_pen);
    // The last pixel column and row are width() - 1 and height() - 1, so all four sides are drawn
    // inside the widget. With m_transparent set nothing is filled, and the picture shows through.
    const int w = width() - 1;
    const int h = height() - 1;
    p.drawLine(0, 0, 0, h);
    p.drawLine(0, h, w, h);
    p.drawLine(w, h, w, 0);
    p.drawLine(w, 0, 0, 0);
}

ReaderPhotoDialog::ReaderPhotoDialog(
    const AppState &state, const QString &readerName, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formnewzbgl"));
    setWindowTitle(QStringLiteral("照片管理"));
    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ScrollBox1 = new QWidget(this);
    ScrollBox1->setMinimumSize(400, 320);
    Image1 = new QLabel(ScrollBox1);
    Image1->move(0, 0);
    mybox1 = new Tmybox(ScrollBox1);
    // This starting geometry is replaced by m_view.frame at the first refresh.
    mybox1->setGeometry(0, 0, 81, kPhotoHeight);
    mybox1->setPen(QPen(Qt::yellow));
    top->addWidget(ScrollBox1, 1);

    QVBoxLayout *side = buildSidePanel();
    top->addLayout(side);
    main->addLayout(top, 1);

    QHBoxLayout *bottom = buildBottomRow(readerName);
    main->addLayout(bottom);

    // The frame starts at the area's top left with the design size of 80 × 113, the same as the
    // spin boxes' starting values.
    m_view.frame = QRect(0, 0, kPhotoWidth, kPhotoHeight);
    m_view.viewSize = ScrollBox1->minimumSize();
    // These connections come after buildSidePanel has set the spin boxes' starting values, so
    // those setValue calls trigger no setFrameSize.
    onAction(BitBtn1, &QPushButton::clicked, this, &ReaderPhotoDialog::choosePicture);
    onAction(BitBtn3, &QPushButton::clicked, this, &ReaderPhotoDialog::confirm);
    onAction(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    onAction(Panel7, &QPushButton::clicked, this, &ReaderPhotoDialog::chooseColour);
    onAction(SpinEdit1, &QSpinBox::valueChanged, this, [this](int v) {
        if (v >= 1)
            setFrameSize(QSize(v, m_view.frame.height()));
    });
    onAction(SpinEdit2, &QSpinBox::valueChanged, this, [this](int v) {
        if (v >= 1)
            setFrameSize(QSize(m_view.frame.width(), v));
    });
    addMoveKeys();
    // The frame (or the picture) follows a drag with the mouse.
    ScrollBox1->installEventFilter(this);
    ScrollBox1->setCursor(Qt::SizeAllCursor);
    // Without a picture, the first refresh shows a white cut-out of the frame's size.
    refresh();
}

// The crop as it will be kept, how the arrows move, the crop frame's size and colour.
QVBoxLayout *ReaderPhotoDialog::buildSidePanel()
{
    auto *side = new QVBoxLayout;
    Image2 = new QLabel(this);
    // Image2 shows the cut-out at its true size; setFrameSize resizes it along with the frame.
    Image2->setFixedSize(kPhotoWidth, kPhotoHeight);
    side->addWidget(Image2);
    FrameMode = new QRadioButton(QStringLiteral("剪裁框移动"), this);
    PictureMode = new QRadioButton(QStringLiteral("图象移动"), this);
    FrameMode->setChecked(true);
    side->addWidget(FrameMode);
    side->addWidget(PictureMode);
    auto *group = new QGroupBox(QStringLiteral("剪裁框参数设置"), this);
    // Captions beside their boxes: the column grows with the crop height as it is.
    auto *g = new QFormLayout(group);
    SpinEdit1 = new QSpinBox(group);
    SpinEdit1->setRange(20, 200);
    SpinEdit1->setValue(kPhotoWidth);
    SpinEdit2 = new QSpinBox(group);
    SpinEdit2->setRange(40, 300);
    SpinEdit2->setValue(kPhotoHeight);
    Panel7 = new QPushButton(group);
    Panel7->setStyleSheet(QStringLiteral("background: yellow"));
    SpinEdit3 = new QSpinBox(group);
    SpinEdit3->setRange(1, 10);
    SpinEdit3->setValue(2);
    g->addRow(QStringLiteral("宽度"), SpinEdit1);
    g->addRow(QStringLiteral("高度"), SpinEdit2);
    g->addRow(QStringLiteral("颜色："), Panel7);
    g->addRow(QStringLiteral("每次移动距离"), SpinEdit3);
    side->addWidget(group);
    BitBtn1 = new QPushButton(QStringLiteral("装入图形"), this);
    side->addWidget(BitBtn1);
    side->addStretch();
    return side;
}

QHBoxLayout *ReaderPhotoDialog::buildBottomRow(const QString &readerName)
{
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("读者姓名")));
    DBEditdzxm = new QLineEdit(readerName, this);
    DBEditdzxm->setReadOnly(true);
    bottom->addWidget(DBEditdzxm);
    bottom->addStretch();
    BitBtn3 = new QPushButton(QStringLiteral("确认"), this);
    BitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    // Neither button is clicked by Enter on its own; keyPressEvent decides what Enter does.
    BitBtn3->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    bottom->addWidget(BitBtn3);
    bottom->addWidget(BitBtn2);
    return bottom;
}

void ReaderPhotoDialog::addMoveKeys()
{
    // Ctrl + arrow moves whatever control has the focus: the radio buttons and the spin
    // boxes would otherwise take the arrows for themselves.
    const struct
    {
        Qt::Key key;
        int dx, dy;
    } moves[] = { { Qt::Key_Left, -1, 0 }, { Qt::Key_Right, 1, 0 }, { Qt::Key_Up, 0, -1 },
        { Qt::Key_Down, 0, 1 } };
    for (const auto &move : moves) {
        // Each shortcut passes a unit direction to moveBy, which multiplies it by the step. With a
        // step of 2, Ctrl + Left moves by (-2, 0).
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | move.key), this);
        onAction(shortcut, &QShortcut::activated, this,
            [this, dx = move.dx, dy = move.dy] { moveBy(dx, dy); });
    }
}

bool ReaderPhotoDialog::loadPictureFile(const QString &fileName)
{
    QString error;
    const QImage picture = loadPicture(fileName, &error);
    // On failure the current picture and view are kept and the reason is shown.
    if (picture.isNull()) {
        showMessage(this, error, MessageIcon::Error);
        return false;
    }
    m_picture = picture;
    m_view.pictureSize = picture.size();
    // A new picture starts at the area's top left; the frame keeps its place and size.
    m_view.picturePos = QPoint(0, 0);
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->resize(picture.size());
    refresh();
    return true;
}

void ReaderPhotoDialog::choosePicture()
{
    const QString file = Interaction::current().openFile(
        this, QStringLiteral("装入图形"), photoFolder(m_state), photoFileFilter());
    if (!file.isEmpty())
        loadPictureFile(file);
}

void ReaderPhotoDialog::chooseColour()
{
    QColorDialog dialog(mybox1->Pen().color(), this);
    if (Interaction::current().exec(dialog) != QDialog::Accepted)
        return;
    const QColor colour = dialog.selectedColor();
    mybox1->setPen(QPen(colour));
    Panel7->setStyleSheet(QStringLiteral("background: %1").arg(colour.name()));
}

void ReaderPhotoDialog::setFrameSize(const QSize &size)
{
    m_view.frame.setSize(size);
    Image2->setFixedSize(size);
    refresh();
}

void ReaderPhotoDialog::moveBy(int dx, int dy)
{
    // The mode, the step and the area's current size are read from the controls at each move,
    // because m_view holds only copies of them. The area's actual size is used rather than its
    // minimum.
    m_view.moveFrame = FrameMode->isChecked();
    m_view.step = SpinEdit3->value();
    m_view.viewSize = ScrollBox1->size();
    moveCrop(m_view, dx, dy);
    refresh();
}

void ReaderPhotoDialog::refresh()
{
    Image1->move(m_view.picturePos);
    mybox1->setGeometry(m_view.frame);
    mybox1->raise();
    // The cut-out is recomputed on every change, so the preview and what confirm encodes match the
    // frame as shown.
    m_preview = cropPhoto(m_picture, m_view);
    Image2->setPixmap(QPixmap::fromImage(m_preview));
}

void ReaderPhotoDialog::confirm()
{
    // Without a picture there is nothing to store.
    if (m_picture.isNull()) {
        // Rejecting leaves photo() empty.
        reject();
        return;
    }
    m_photo = encodePhotoJpeg(m_preview);
    if (m_photo.isEmpty()) {
        showMessage(this, QStringLiteral("照片编码失败。"), MessageIcon::Error);
        // The dialog stays open after an encoding failure.
        return;
    }
    accept();
}

bool ReaderPhotoDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ScrollBox1)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the left button starts a drag; other buttons go on to the default handling.
        if (mouse->button() != Qt::LeftButton)
            break;
        m_view.moveFrame = FrameMode->isChecked();
        m_view.viewSize = ScrollBox1->size();
        m_dragFrom = mouse->position().toPoint();
        // The drag starts from the frame's or the picture's position at the press, depending on
        // the mode chosen then; later moves add the mouse's offset from the press point. Example:
        // a press at (100, 50) with the frame at (30, 20), then the mouse at (110, 45), asks
        // dragCrop for (40, 15) before clamping.
        m_dragStart = m_view.moveFrame ? m_view.frame.topLeft() : m_view.picturePos;
        return true;
    }
    case QEvent::MouseMove:
        // Moves with no press in progress are passed on.
        if (m_dragFrom) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            dragCrop(m_view, m_dragStart, mouse->position().toPoint() - *m_dragFrom);
            refresh();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragFrom) {
            // Clearing the press point ends the drag; the view stays where it was dragged to.
            m_dragFrom.reset();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void ReaderPhotoDialog::keyPressEvent(QKeyEvent *event)
{
    // Ctrl + arrows are handled here as well as by the shortcuts from addMoveKeys, for key presses
    // that reach the dialog itself.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
            return moveBy(-1, 0);
        case Qt::Key_Right:
            return moveBy(1, 0);
        case Qt::Key_Up:
            return moveBy(0, -1);
        case Qt::Key_Down:
            return moveBy(0, 1);
        default:
            break;
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The first Enter moves the focus to "确认"; a second Enter, with the focus already there,
        // confirms.
        if (BitBtn3->hasFocus())
            confirm();
        else
            BitBtn3->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lectora
