#pragma once

#include <memory>

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QMovie;
class QPushButton;
class QTimer;

namespace lectora {

enum class WaitAnimationKind { FindComputer, FindFile, FindFolder, Movie };

// The animation of the wait box: one of the built-in searching pictures, drawn frame by
// frame, or a movie file. It plays while it is shown.
class WaitAnimation : public QWidget
{
    Q_OBJECT
public:
    explicit WaitAnimation(QWidget *parent = nullptr);

    void setBuiltIn(WaitAnimationKind kind);
    // Plays `movie` (taken over); the built-in picture is no longer drawn.
    void setMovie(QMovie *movie);

    WaitAnimationKind kind() const { return m_kind; }

    static constexpr int kFrames = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void drawComputer(QPainter &p, const QRectF &area) const;
    void drawFile(QPainter &p, const QRectF &area) const;
    void drawFolder(QPainter &p, const QRectF &area) const;
    void drawMagnifier(QPainter &p, const QRectF &area) const;

    WaitAnimationKind m_kind = WaitAnimationKind::FindComputer;
    QTimer *m_timer = nullptr;
    QMovie *m_movie = nullptr;
    int m_frame = 0;
};

// The small borderless window shown while an operation runs in the one thread.
class WaitBox : public QWidget
{
    Q_OBJECT
public:
    explicit WaitBox(QWidget *parent = nullptr);

    WaitAnimationKind animationKind() const { return Animate1->kind(); }
    // The movie file played, when the animation is one.
    QString animationFile() const { return m_animationFile; }
    QString message() const;
    // Shows `text`; the box grows to hold it whole (it does not shrink again while it
    // is up, so a count that grows does not make it jump) and stays centred.
    void setMessage(const QString &text);

    void playFile(const QString &fileName, QMovie *movie);

    // Shows the button "取消" and makes the box application-modal, so that the work's
    // processEvents lets the operator reach that button and no other window.
    void allowCancel();
    bool cancelled() const { return m_cancelled; }

    QFrame *PanelBack = nullptr;
    QFrame *PanelAnimate = nullptr;
    WaitAnimation *Animate1 = nullptr;
    QLabel *PanelMessage = nullptr;
    QPushButton *ButtonCancel = nullptr; // hidden unless the work may be cancelled

private:
    void fitWidth();

    QString m_animationFile;
    bool m_cancelled = false;
};

// Creates the wait box, sets `message` unless it is empty, picks the animation by
// `animName` ("FINDCOMPUTER", "FINDFILE", "FINDFOLDER", case-blind; any other name N
// plays `pubDir` + N + ".avi" when it exists and can be played, else the find-computer
// animation), shows it and paints it at once. The box closes when the caller lets it go.
std::unique_ptr<WaitBox> ShowWaitBox(
    const QString &animName, const QString &message, const QString &pubDir);

// Shows the wait box for every long piece of work that tells its progress (reading a long
// result, laying out, printing): once it has run `delayMs`, the box comes up with where
// the work stands and is repainted, with the program's windows, every `repaintMs` as it
// goes on; it goes when the work ends. Where a wait box of the caller's own is up, that
// one stays alone and the windows are still repainted. Installed once at start-up. The
// turn is short enough that a slice the machine's load stretches (a page read from the
// disk, a font looked up for a glyph) still repaints the windows well within 0.2 s.
void showWaitBoxForLongWork(int delayMs = 700, int repaintMs = 50);

} // namespace lectora
