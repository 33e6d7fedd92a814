#pragma once

#include "circulation/reader_photos.h"

#include <QDialog>
#include <QPen>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace lectora {

// The crop frame drawn over the picture: an outline that lets the picture show through.
class Tmybox : public QWidget
{
    Q_OBJECT
public:
    enum TLineType { stVerLine, stHortLine };
    explicit Tmybox(QWidget *parent = nullptr);

    QPen Pen() const { return m_pen; }
    void setPen(const QPen &pen);
    void StyleChanged() { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPen m_pen;
    bool m_transparent = true;
    TLineType m_line = stVerLine;
};

// "照片管理": cuts a photo out of a picture. On "确认" the cut-out is encoded as JPEG and
// kept in photo(); the caller stores it through the reader's save. Without a picture
// nothing is kept.
class ReaderPhotoDialog : public QDialog
{
    Q_OBJECT
public:
    ReaderPhotoDialog(const AppState &state, const QString &readerName, QWidget *parent = nullptr);

    // Loads a picture file ("装入图形" without the file dialog); false when unreadable.
    bool loadPictureFile(const QString &fileName);
    void setFrameSize(const QSize &size);
    void moveBy(int dx, int dy); // Ctrl + arrow
    const CropView &view() const { return m_view; }
    // The encoded photo after "确认"; empty when nothing was confirmed.
    QByteArray photo() const { return m_photo; }
    void confirm(); // "确认"

    QWidget *ScrollBox1 = nullptr;
    QLabel *Image1 = nullptr;
    Tmybox *mybox1 = nullptr;
    QLabel *Image2 = nullptr;
    QRadioButton *FrameMode = nullptr;
    QRadioButton *PictureMode = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QSpinBox *SpinEdit2 = nullptr;
    QSpinBox *SpinEdit3 = nullptr;
    QPushButton *Panel7 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLineEdit *DBEditdzxm = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *BitBtn2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *buildSidePanel();
    QHBoxLayout *buildBottomRow(const QString &readerName);
    void addMoveKeys();
    void choosePicture();
    void chooseColour();
    void refresh();

    const AppState &m_state;
    QImage m_picture;
    QImage m_preview;
    CropView m_view;
    QByteArray m_photo;
    // A drag in progress: where the mouse went down and what it moves from.
    std::optional<QPoint> m_dragFrom;
    QPoint m_dragStart;
};

} // namespace lectora
