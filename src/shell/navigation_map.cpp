/*
 * Builds the navigation map: a fixed-size canvas holding a stack of pages of clickable picture
 * tiles, each drawn with a vector symbol. Each tile leads either to another page or to a feature.
 * The constructor creates the pages, lays each one out, adds the help and exit labels, disables
 * the tiles the operator's keys do not grant, and shows the group page. A feature tile's click
 * stores its form key in the shared state and hands the tile to the main window's dispatcher,
 * while group and back tiles only switch pages. The canvas background and the label clicks go
 * through the map's event filter.
 */
#include "navigation_map.h"

#include "app_state.h"
#include "feature_keys.h"
#include "help_pages.h"
#include "main_window.h"
#include "shell/guarded_action.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>

namespace lectora {

namespace {

// The canvas size in pixels. The map centres the canvas in its own area and never scales it.
constexpr int kMapWidth = 770;
constexpr int kMapHeight = 502;
// Feature-page tiles. The group page uses the larger size below.
constexpr int kTileWidth = 132;
constexpr int kTileHeight = 112;
constexpr int kGroupTileWidth = 170;
constexpr int kGroupTileHeight = 130;

// Colours of an enabled tile. A disabled tile is drawn in greys instead.
const QColor kTileTop(0xfd, 0xfb, 0xf4);
const QColor kTileBottom(0xe4, 0xee, 0xf7);
const QColor kInk(0x1f, 0x4e, 0x79);
const QColor kAccent(0xc0, 0x6a, 0x1d);

// Draws one symbol of the map in its square `r`, with points given as fractions of it:
// the ink pen outlines, the accent fills.
class SymbolCanvas
{
public:
    // The pen width grows with the square, at one twenty-second of its width, but is never below
    // 1.5. For example, a 66-pixel square gives a 3-pixel pen.
    SymbolCanvas(QPainter &painter, const QRectF &square, const QColor &inkColour,
        const QColor &accentColour)
        : p(painter)
        , pen(inkColour, qMax(1.5, square.width() / 22.0))
        , r(square)
        , w(square.width())
        , h(square.height())
        , c(square.center())
        , ink(inkColour)
        , accent(accentColour)
    {
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }

    // Each symbol changes the painter's pen and brush freely. drawSymbol saves and restores the
    // painter around the call.
    void draw(DeskPicture::Symbol symbol)
    {
        switch (symbol) {
        case DeskPicture::Gear:
            return drawGear();
        case DeskPicture::Cart:
            return drawCart();
        case DeskPicture::Book:
            return drawBook();
        case DeskPicture::Search:
            return drawSearch();
        case DeskPicture::Chart:
            return drawChart();
        case DeskPicture::Exchange:
            return drawExchange();
        case DeskPicture::People:
            return drawPeople();
        case DeskPicture::Journal:
            return drawJournal();
        case DeskPicture::Printer:
            return drawPrinter();
        case DeskPicture::Calendar:
            return drawCalendar();
        case DeskPicture::Barcode:
            return drawBarcode();
        case DeskPicture::Money:
            return drawMoney();
        case DeskPicture::Back:
            return drawBack();
        case DeskPicture::Dictionary:
            return drawDictionary();
        }
    }

private:
    void drawGear();
    void drawCart();
    void drawBook();
    void drawSearch();
    void drawChart();
    void drawExchange();
    void drawPeople();
    void drawJournal();
    void drawPrinter();
    void drawCalendar();
    void drawBarcode();
    void drawMoney();
    void drawBack();
    void drawDictionary();

    // Maps fractions of the square to points. In a square at (10, 20) with side 40, at(0.5, 0.25)
    // gives (10 + 20, 20 + 10) = (30, 30).
    QPointF at(qreal fx, qreal fy) const { return QPointF(r.left() + fx * w, r.top() + fy * h); }
    QRectF box(qreal fx, qreal fy, qreal fw, qreal fh) const
    {
        return QRectF(r.left() + fx * w, r.top() + fy * h, fw * w, fh * h);
    }

    // The painter is borrowed. A canvas lives only for one draw call, so changing its pen affects
    // only the symbol being drawn.
    QPainter &p;
    QPen pen;
    const QRectF r;
    const qreal w;
    const qreal h;
    const QPointF c;
    const QColor ink;
    const QColor accent;
};

void SymbolCanvas::drawGear()
{
    p.setBrush(accent);
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen corners, pi/8 apart, alternate between the outer radius 0.45w and the inner radius
    // 0.34w, which gives eight teeth.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = i * M_PI / teeth;
        const qreal radius = (i % 2 == 0) ? 0.45 * w : 0.34 * w;
        const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
    }
    gear.closeSubpath();
    // The hub circle goes into the same path, and the odd-even fill rule below leaves it as a
    // hole.
    gear.addEllipse(c, 0.14 * w, 0.14 * w);
    gear.setFillRule(Qt::OddEvenFill);
    p.drawPath(gear);
}

void SymbolCanvas::drawCart()
{
    p.drawPolyline(QPolygonF { at(0.05, 0.2), at(0.2, 0.2), at(0.32, 0.68), at(0.85, 0.68) });
    p.setBrush(accent);
    p.drawPolygon(QPolygonF { at(0.24, 0.3), at(0.92, 0.3), at(0.84, 0.58), at(0.3, 0.58) });
    p.setBrush(ink);
    p.drawEllipse(at(0.38, 0.82), 0.06 * w, 0.06 * w);
    p.drawEllipse(at(0.78, 0.82), 0.06 * w, 0.06 * w);
}

void SymbolCanvas::drawBook()
{
    p.setBrush(accent);
    p.drawRoundedRect(box(0.18, 0.08, 0.64, 0.84), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(box(0.3, 0.2, 0.42, 0.16));
    p.drawLine(at(0.18, 0.8), at(0.82, 0.8));
}

void SymbolCanvas::drawSearch()
{
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(at(0.42, 0.42), 0.27 * w, 0.27 * h);
    // The handle is drawn with the pen doubled in width.
    pen.setWidthF(pen.widthF() * 2);
    p.setPen(pen);
    p.drawLine(at(0.62, 0.62), at(0.88, 0.88));
}

void SymbolCanvas::drawChart()
{
    p.drawPolyline(QPolygonF { at(0.1, 0.08), at(0.1, 0.9), at(0.92, 0.9) });
    p.setBrush(accent);
    p.drawRect(box(0.2, 0.55, 0.14, 0.35));
    p.setBrush(ink);
    p.drawRect(box(0.42, 0.3, 0.14, 0.6));
    p.setBrush(accent);
    p.drawRect(box(0.64, 0.45, 0.14, 0.45));
}

void SymbolCanvas::drawExchange()
{
    p.drawLine(at(0.12, 0.35), at(0.85, 0.35));
    p.drawPolyline(QPolygonF { at(0.7, 0.2), at(0.85, 0.35), at(0.7, 0.5) });
    QPen second = pen;
    second.setColor(accent);
    p.setPen(second);
    p.drawLine(at(0.88, 0.68), at(0.15, 0.68));
    p.drawPolyline(QPolygonF { at(0.3, 0.53), at(0.15, 0.68), at(0.3, 0.83) });
}

void SymbolCanvas::drawPeople()
{
    p.setBrush(accent);
    p.drawEllipse(at(0.35, 0.3), 0.13 * w, 0.13 * w);
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the ellipse as
    // shoulders.
    p.drawChord(box(0.12, 0.5, 0.46, 0.7), 0, 180 * 16);
    p.setBrush(ink);
    p.drawEllipse(at(0.68, 0.35), 0.11 * w, 0.11 * w);
    p.drawChord(box(0.48, 0.55, 0.4, 0.6), 0, 180 * 16);
}

void SymbolCanvas::drawJournal()
{
    p.setBrush(Qt::white);
    p.drawRect(box(0.3, 0.06, 0.55, 0.7));
    p.setBrush(accent);
    p.drawRect(box(0.15, 0.22, 0.55, 0.7));
    // The cover lines are drawn in white on the accent fill, at the canvas pen's width.
    p.setPen(QPen(Qt::white, pen.widthF()));
    for (qreal y : { 0.4, 0.55, 0.7 })
        p.drawLine(at(0.24, y), at(0.6, y));
}

void SymbolCanvas::drawPrinter()
{
    p.setBrush(Qt::white);
    p.drawRect(box(0.28, 0.06, 0.44, 0.3));
    p.setBrush(accent);
    p.drawRoundedRect(box(0.1, 0.32, 0.8, 0.36), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(box(0.28, 0.58, 0.44, 0.34));
}

void SymbolCanvas::drawCalendar()
{
    p.setBrush(Qt::white);
    p.drawRect(box(0.12, 0.18, 0.76, 0.72));
    p.setBrush(accent);
    p.drawRect(box(0.12, 0.18, 0.76, 0.18));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawPoint(at(0.24 + col * 0.17, 0.5 + row * 0.13));
}

void SymbolCanvas::drawBarcode()
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Every third bar (0, 3, 6, 9) is twice as wide. Bars start at 0.12 and step by 0.07, so the
    // last one starts at 0.82.
    for (int i = 0; i < 11; ++i) {
        const qreal bw = (i % 3 == 0) ? 0.05 : 0.025;
        p.drawRect(box(0.12 + i * 0.07, 0.15, bw, 0.6));
    }
    p.setBrush(accent);
    p.drawRect(box(0.12, 0.8, 0.76, 0.06));
}

void SymbolCanvas::drawMoney()
{
    p.setBrush(accent);
    p.drawEllipse(c, 0.38 * w, 0.38 * h);
    // The strokes are drawn in white over the accent disc, at the canvas pen's width.
    p.setPen(QPen(Qt::white, pen.widthF()));
    p.drawLine(at(0.36, 0.3), at(0.5, 0.48));
    p.drawLine(at(0.64, 0.3), at(0.5, 0.48));
    p.drawLine(at(0.5, 0.48), at(0.5, 0.75));
    p.drawLine(at(0.36, 0.52), at(0.64, 0.52));
    p.drawLine(at(0.36, 0.64), at(0.64, 0.64));
}

void SymbolCanvas::drawBack()
{
    p.setBrush(accent);
    p.drawPolygon(QPolygonF { at(0.1, 0.5), at(0.45, 0.15), at(0.45, 0.35), at(0.9, 0.35),
        at(0.9, 0.65), at(0.45, 0.65), at(0.45, 0.85) });
}

void SymbolCanvas::drawDictionary()
{
    p.setBrush(accent);
    p.drawRect(box(0.2, 0.1, 0.6, 0.8));
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i)
        p.drawRect(box(0.72, 0.16 + i * 0.18, 0.14, 0.1));
}

void drawSymbol(QPainter &p, DeskPicture::Symbol symbol, const QRectF &r, const QColor &ink,
    const QColor &accent)
{
    // save and restore keep the symbol's pen and brush changes from reaching the caption, which is
    // drawn afterwards.
    p.save();
    SymbolCanvas(p, r, ink, accent).draw(symbol);
    p.restore();
}

} // namespace

DeskPicture::DeskPicture(
    const QString &name, const QString &caption, Symbol symbol, int tag, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_symbol(symbol)
    , m_tag(tag)
{
    // The object name is the picture's identity: the map finds pictures by it, and openItem
    // derives the form key from it.
    setObjectName(name);
    setToolTip(caption);
    setCursor(Qt::PointingHandCursor);
}

void DeskPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled tile, one the operator is not granted, is drawn in greys with a fainter shadow.
    const bool on = isEnabled();
    const bool back = m_symbol == Back;
    // The frame leaves room on the right and bottom for the shadow, which is offset by 2.
    const QRectF frame = QRectF(rect()).adjusted(2, 2, -3, -3);

    // A soft shadow, then the tile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, on ? 40 : 20));
    p.drawRoundedRect(frame.translated(2, 2), 10, 10);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, on ? kTileTop : QColor(0xf2, 0xf2, 0xf2));
    fill.setColorAt(1, on ? kTileBottom : QColor(0xd8, 0xd8, 0xd8));
    p.setBrush(fill);
    p.setPen(QPen(on ? kInk.lighter(150) : QColor(0xb0, 0xb0, 0xb0), 1));
    p.drawRoundedRect(frame, 10, 10);

    const QColor ink = on ? kInk : QColor(0x9a, 0x9a, 0x9a);
    const QColor accent = on ? kAccent : QColor(0xc4, 0xc4, 0xc4);
    QFont font = p.font();
    // The back tile is a wide button: the symbol sits at the left at 60% of the frame height, with
    // the caption to its right.
    if (back) {
        const qreal s = frame.height() * 0.6;
        drawSymbol(
            p, m_symbol, QRectF(frame.left() + 8, frame.center().y() - s / 2, s, s), ink, accent);
        p.setPen(ink);
        p.drawText(frame.adjusted(s + 12, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
        return;
    }
    // Other tiles put a symbol of half the smaller side at the top centre and the wrapped caption
    // below it.
    const qreal s = qMin(frame.width(), frame.height()) * 0.5;
    drawSymbol(
        p, m_symbol, QRectF(frame.center().x() - s / 2, frame.top() + 10, s, s), ink, accent);
    // Tag 1 pictures, the ones that lead to pages, get bold captions.
    font.setBold(m_tag == 1);
    p.setFont(font);
    p.setPen(ink);
    const QRectF textArea(frame.left() + 4, frame.top() + s + 14, frame.width() - 8,
        frame.bottom() - frame.top() - s - 16);
    p.drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, m_caption);
}

void DeskPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // The click fires only when the left button is released inside the tile, so pressing and then
    // dragging off cancels it. A disabled widget receives no mouse events, so a disabled tile
    // never emits clicked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void DeskPicture::changeEvent(QEvent *event)
{
    // The hand only over a picture that can be clicked.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------

namespace {

struct PictureDef
{
    const char *name;
    DeskPicture::Symbol symbol;
};

QString captionOfPicture(const QString &name)
{
    // Replaces the five-character "Image" prefix with "FORM" to look up the feature's caption. For
    // example, "ImageTSGTSCX" becomes "FORMTSGTSCX".
    return featureCaption(QStringLiteral("FORM") + name.mid(5)).trimmed();
}

} // namespace

NavigationMap::NavigationMap(
    MainWindow *mainWindow, AppState &state, const QSet<QString> &grantedKeys, QWidget *parent)
    : QWidget(parent)
    , m_main(mainWindow)
    , m_state(state)
{
    setObjectName(QStringLiteral("FormTsgDesk"));
    setWindowTitle(QStringLiteral("导航图"));
    // A closed map is destroyed, not hidden.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(400, 200);

    Panelbg = new QWidget(this);
    Panelbg->setObjectName(QStringLiteral("Panelbg"));
    Panelbg->setFixedSize(kMapWidth, kMapHeight);
    // Panelbg's paint events are caught by eventFilter, which draws the background.
    Panelbg->installEventFilter(this);

    m_pages = new QStackedWidget(Panelbg);
    m_pages->setGeometry(0, 0, kMapWidth, kMapHeight);

    addPages();
    // Each page is laid out once, after all its pictures exist, because the layout centres tiles
    // by their count.
    for (int i = 0; i < m_pages->count(); ++i)
        layoutPage(m_pages->widget(i));

    // Help and exit sit on Panelbg above the page stack, so they show on every page. They are
    // added after the stack so that raise puts them on top.
    addHelpAndExit();
    // Rights are applied after layout, so an ungranted tile keeps its place and is only shown
    // disabled.
    applyRights(grantedKeys);
    // The map always opens on the group page.
    showPage(QStringLiteral("Panel1"));
}

// The first page with a picture per group, and a page per group with a picture per feature.
void NavigationMap::addPages()
{
    addGroupPage();
    addFeaturePages();
}

void NavigationMap::addGroupPage()
{
    using S = DeskPicture;
    // Empty back names give the group page no back picture.
    QWidget *first
        = addPage(QStringLiteral("Panel1"), QStringLiteral("图书馆管理信息系统"), {}, {});
    const struct
    {
        const char *name;
        const char *caption;
        S::Symbol symbol;
    } groups[] = {
        { "ImageInits", "系统设置", S::Gear },
        { "Imagetscgs", "图书采购", S::Cart },
        { "Imagetsbms", "图书编目", S::Book },
        { "Imagejstjs", "图书检索与统计", S::Search },
        { "Imagetslts", "图书流通管理", S::Exchange },
        { "Imagelxcbw", "连续出版物管理", S::Journal },
    };
    // Group pictures take tag 1, so a click switches to the group's page instead of opening a
    // feature.
    for (const auto &g : groups)
        addPicture(first, QString::fromLatin1(g.name), QString::fromUtf8(g.caption), g.symbol, 1);
}

void NavigationMap::addFeaturePages()
{
    using S = DeskPicture;
    // Feature pictures take tag 0 and get their captions from the feature captions.
    auto keyPage = [&](const QString &pageName, const QString &title, const QString &backName,
                       const QString &backTo, std::initializer_list<PictureDef> pictures) {
        QWidget *page = addPage(pageName, title, backName, backTo);
        for (const PictureDef &def : pictures) {
            const QString name = QString::fromLatin1(def.name);
            addPicture(page, name, captionOfPicture(name), def.symbol);
        }
        return page;
    };
    keyPage(QStringLiteral("Panel11"), QStringLiteral("系统设置"), QStringLiteral("Image2"),
        QStringLiteral("Panel1"),
        { { "ImageTSGXTZD", S::Dictionary }, { "ImageTSGQKKS", S::Journal },
            { "ImageTSGCBS", S::Book }, { "ImageTSGCSH", S::Gear } });
    keyPage(QStringLiteral("Panel21"), QStringLiteral("图书采购"), QStringLiteral("Image3"),
        QStringLiteral("Panel1"),
        { { "ImageTSGTSZD", S::Cart }, { "ImageTSGXSDJ", S::Book }, { "ImageTSGWDCS", S::Calendar },
            { "ImageTSGCGJZ", S::Money }, { "ImageTSGDYJF", S::Printer },
            { "ImageTSGYDSTJ", S::Chart }, { "ImageTSGWDSTJ", S::Chart } });
    keyPage(QStringLiteral("Panel31"), QStringLiteral("图书编目"), QStringLiteral("Image4"),
        QStringLiteral("Panel1"),
        { { "ImageTSGSMYB", S::Dictionary }, { "ImageTSGTSBM", S::Book },
            { "ImageTSGTSZX", S::Book }, { "ImageTSGDYTSK", S::Printer },
            { "ImageTSGZXTJ", S::Chart }, { "ImageTSGDSTJ", S::Chart },
            { "ImageTSGTSBMTJ", S::Chart } });
    keyPage(QStringLiteral("Panel41"), QStringLiteral("图书检索与统计"), QStringLiteral("Image5"),
        QStringLiteral("Panel1"),
        { { "ImageTSGTSCX", S::Search }, { "ImageTSGTSTJ", S::Chart },
            { "ImageTSGTSLTCX", S::Search }, { "ImageTSGLTTJ", S::Chart } });
    QWidget *circulation = keyPage(QStringLiteral("Panel51"), QStringLiteral("图书流通管理"),
        QStringLiteral("Image6"), QStringLiteral("Panel1"),
        { { "ImageTSGLTCS", S::Gear }, { "ImageTSGKGRL", S::Calendar } });
    // The circulation page also holds two tag-1 pictures leading to the sub-pages Panel511 and
    // Panel512. The back pictures of those sub-pages return to Panel51, not Panel1.
    addPicture(
        circulation, QStringLiteral("ImageTSGDZGL"), QStringLiteral("读者管理"), S::People, 1);
    addPicture(
        circulation, QStringLiteral("ImageTSGLTGL"), QStringLiteral("借还管理"), S::Exchange, 1);
    keyPage(QStringLiteral("Panel511"), QStringLiteral("读者管理"), QStringLiteral("Image7"),
        QStringLiteral("Panel51"),
        { { "ImageTSGDZBM", S::People }, { "ImageTSGDZDJ", S::People },
            { "ImageTSGDZGS", S::Barcode }, { "ImageTSGICKGL", S::Barcode },
            { "ImageTSGDZZX", S::People } });
    keyPage(QStringLiteral("Panel512"), QStringLiteral("借还管理"), QStringLiteral("Image8"),
        QStringLiteral("Panel51"),
        { { "ImageTSGDZJS", S::Exchange }, { "ImageTSGDZHS", S::Exchange },
            { "ImageTSGTSXJ", S::Calendar }, { "ImageTSGDZFK", S::Money },
            { "ImageTSGDZYY", S::Book } });
    keyPage(QStringLiteral("Panel61"), QStringLiteral("连续出版物管理"), QStringLiteral("Image9"),
        QStringLiteral("Panel1"),
        { { "ImageTSGQKZD", S::Cart }, { "ImageTSGQKDJ", S::Journal },
            { "ImageTSGQKYB", S::Dictionary }, { "ImageTSGQKBM", S::Journal },
            { "ImageTSGQKZTC", S::Search }, { "ImageTSGDYQKKP", S::Printer },
            { "ImageTSGDYXKTB", S::Printer } });
}

// "帮   助" and "退   出" at the foot of every page.
void NavigationMap::addHelpAndExit()
{
    LabelHelp = new QLabel(QStringLiteral("帮   助"), Panelbg);
    LabelHelp->setObjectName(QStringLiteral("LabelHelp"));
    LabelHelp->setToolTip(QStringLiteral("在线帮助"));
    LabelExit = new QLabel(QStringLiteral("退   出"), Panelbg);
    LabelExit->setObjectName(QStringLiteral("LabelExit"));
    LabelExit->setToolTip(QStringLiteral("退出系统"));
    // The two labels start 200 pixels from the right edge and stand 100 apart, at x = 570 and 670,
    // 36 pixels above the foot.
    int labelLeft = kMapWidth - 200;
    for (QLabel *label : { LabelHelp, LabelExit }) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.15);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color:#1f4e79"));
        label->setCursor(Qt::PointingHandCursor);
        label->setGeometry(labelLeft, kMapHeight - 36, 90, 26);
        // Clicks reach the labels through eventFilter, because QLabel has no click signal.
        label->installEventFilter(this);
        label->raise();
        labelLeft += 100;
    }
}

QWidget *NavigationMap::addPage(
    const QString &name, const QString &title, const QString &backName, const QString &backTo)
{
    // The page is created without a parent. Adding it to the stack gives it one.
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *heading = new QLabel(title, page);
    heading->setObjectName(name + QStringLiteral("Title"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    heading->setFont(font);
    heading->setStyleSheet(QStringLiteral("color:#1f4e79"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setGeometry(0, 18, kMapWidth, 44);
    m_pages->addWidget(page);
    // Only a page with a back name gets a back picture. It is placed at the lower left and shows
    // backTo when clicked.
    if (!backName.isEmpty()) {
        DeskPicture *back
            = addPicture(page, backName, QStringLiteral("返回"), DeskPicture::Back, 1);
        back->setGeometry(24, kMapHeight - 56, 110, 42);
        onAction(back, &DeskPicture::clicked, this, [this, backTo] { showPage(backTo); });
    }
    return page;
}

DeskPicture *NavigationMap::addPicture(
    QWidget *page, const QString &name, const QString &caption, DeskPicture::Symbol symbol, int tag)
{
    auto *picture = new DeskPicture(name, caption, symbol, tag, page);
    // Tag 0 opens a feature through openItem. Tag 1, other than a back picture, switches to the
    // page in the table below. A back picture gets no handler here, because addPage connects it.
    if (tag == 0) {
        onAction(picture, &DeskPicture::clicked, this, [this, picture] { openItem(picture); });
    } else if (symbol != DeskPicture::Back) {
        // Group pictures open their page: "Image" + X leads to the page named after it.
        static const QHash<QString, QString> targets {
            { QStringLiteral("ImageInits"), QStringLiteral("Panel11") },
            { QStringLiteral("Imagetscgs"), QStringLiteral("Panel21") },
            { QStringLiteral("Imagetsbms"), QStringLiteral("Panel31") },
            { QStringLiteral("Imagejstjs"), QStringLiteral("Panel41") },
            { QStringLiteral("Imagetslts"), QStringLiteral("Panel51") },
            { QStringLiteral("Imagelxcbw"), QStringLiteral("Panel61") },
            { QStringLiteral("ImageTSGDZGL"), QStringLiteral("Panel511") },
            { QStringLiteral("ImageTSGLTGL"), QStringLiteral("Panel512") },
        };
        // A name missing from the table gives an empty target, and showPage finds no page by that
        // name, so the click does nothing.
        const QString target = targets.value(name);
        onAction(picture, &DeskPicture::clicked, this, [this, target] { showPage(target); });
    }
    return picture;
}

void NavigationMap::layoutPage(QWidget *page)
{
    QList<DeskPicture *> tiles;
    for (DeskPicture *picture : page->findChildren<DeskPicture *>(Qt::FindDirectChildrenOnly)) {
        // The tiles are the tag-0 feature pictures plus any picture whose name is longer than six
        // characters, such as "ImageInits". A back picture such as "Image2" is excluded.
        if (picture->objectName().size() > 6 || picture->tag() == 0)
            tiles << picture;
    }
    tiles.removeIf([](DeskPicture *p) { return p->caption() == QStringLiteral("返回"); });
    const bool groups = page->objectName() == QLatin1String("Panel1");
    const int tileWidth = groups ? kGroupTileWidth : kTileWidth;
    const int tileHeight = groups ? kGroupTileHeight : kTileHeight;
    // The group page uses three large tiles per row with 40-pixel gaps. Feature pages use four
    // smaller tiles with 30-pixel gaps.
    const int perRow = groups ? 3 : 4;
    const int gap = groups ? 40 : 30;
    // The row count rounds up: seven tiles at four per row make two rows.
    const int rows = int((tiles.size() + perRow - 1) / perRow);
    // A single row is moved 70 pixels lower.
    const int top = 80 + (rows == 1 ? 70 : 0);
    for (int i = 0; i < tiles.size(); ++i) {
        const int row = i / perRow;
        // Each row is centred on its own width, so a short last row is centred too. For example,
        // three tiles of 132 with two 30-pixel gaps make 456, so the row starts at (770 - 456) / 2
        // = 157.
        const int inRow = int(qMin<qsizetype>(perRow, tiles.size() - row * perRow));
        const int rowWidth = inRow * tileWidth + (inRow - 1) * gap;
        const int left = (kMapWidth - rowWidth) / 2 + (i % perRow) * (tileWidth + gap);
        tiles.at(i)->setGeometry(left, top + row * (tileHeight + 36), tileWidth, tileHeight);
    }
}

void NavigationMap::applyRights(const QSet<QString> &grantedKeys)
{
    struct Group
    {
        const char *picture;
        const char *page;
    };
    static const Group groups[] = {
        { "ImageInits", "Panel11" },
        { "Imagetscgs", "Panel21" },
        { "Imagetsbms", "Panel31" },
        { "Imagejstjs", "Panel41" },
        { "Imagetslts", "Panel51" },
        { "Imagelxcbw", "Panel61" },
    };
    static const QHash<QString, QString> subPages {
        { QStringLiteral("ImageTSGDZGL"), QStringLiteral("Panel511") },
        { QStringLiteral("ImageTSGLTGL"), QStringLiteral("Panel512") },
    };
    // Key pictures are the direct children whose names have at least eight characters. This
    // excludes back pictures such as "Image2".
    auto keyPictures = [](QWidget *page) {
        QList<DeskPicture *> list;
        for (DeskPicture *p : page->findChildren<DeskPicture *>(Qt::FindDirectChildrenOnly)) {
            if (p->objectName().size() >= 8)
                list << p;
        }
        return list;
    };
    for (const Group &g : groups) {
        DeskPicture *groupPicture = picture(QString::fromLatin1(g.picture));
        bool any = false;
        // A group picture is enabled when any feature under it is granted, including features on
        // its sub-pages.
        for (DeskPicture *p : keyPictures(page(QString::fromLatin1(g.page)))) {
            const QString subPage = subPages.value(p->objectName());
            // A picture that leads to a sub-page is not tested or disabled here; only the features
            // on that sub-page are.
            if (!subPage.isEmpty()) {
                for (DeskPicture *q : keyPictures(page(subPage))) {
                    const bool on = grantedKeys.contains(q->key());
                    SetJPEGOptions(q, on);
                    any = any || on;
                }
                continue;
            }
            const bool on = grantedKeys.contains(p->key());
            SetJPEGOptions(p, on);
            any = any || on;
        }
        // This is called even if the group lookup found nothing, because SetJPEGOptions ignores
        // null.
        SetJPEGOptions(groupPicture, any);
    }
}

DeskPicture *NavigationMap::picture(const QString &name) const
{
    // Searches every page recursively by object name.
    return findChild<DeskPicture *>(name);
}

QWidget *NavigationMap::page(const QString &name) const
{
    for (int i = 0; i < m_pages->count(); ++i) {
        if (m_pages->widget(i)->objectName() == name)
            return m_pages->widget(i);
    }
    return nullptr;
}

QWidget *NavigationMap::currentPage() const
{
    return m_pages->currentWidget();
}

void NavigationMap::showPage(const QString &name)
{
    // An unknown name leaves the current page shown.
    if (QWidget *target = page(name))
        m_pages->setCurrentWidget(target);
}

void NavigationMap::SetJPEGOptions(DeskPicture *image, bool enabled)
{
    // Enabling a tile decides both its grey drawing and whether it can be clicked. Null is
    // ignored, so a failed lookup does nothing.
    if (image)
        image->setEnabled(enabled);
}

void NavigationMap::openItem(QObject *sender)
{
    if (sender == LabelHelp) {
        ShowHelpContents(m_state);
        return;
    }
    if (sender == LabelExit) {
        // Exit triggers the main window's quit tool button, so it takes the same path as quitting
        // from the tool bar.
        if (m_main)
            m_main->ToolButtonquit->trigger();
        return;
    }
    auto *image = qobject_cast<DeskPicture *>(sender);
    if (!image || !m_main)
        return;
    // myclick reads DeskFormKey for a map picture, so the key must be set first. For example,
    // "ImageTSGTSCX" gives "FORMTSGTSCX".
    m_state.DeskFormKey = QStringLiteral("FORM") + image->objectName().mid(5);
    m_main->myclick(image);
}

void NavigationMap::closeEvent(QCloseEvent *event)
{
    if (m_main) {
        // Unchecks the main menu's map item once the map closes.
        if (QAction *item = m_main->deskItem())
            item->setChecked(false);
    }
    QWidget::closeEvent(event);
}

void NavigationMap::resizeEvent(QResizeEvent *event)
{
    // Centres the fixed canvas. When the map is smaller than the canvas, the canvas stays at the
    // top-left instead of moving to negative coordinates.
    Panelbg->move(
        qMax(0, (width() - Panelbg->width()) / 2), qMax(0, (height() - Panelbg->height()) / 2));
    QWidget::resizeEvent(event);
}

bool NavigationMap::eventFilter(QObject *watched, QEvent *event)
{
    // Paints the background under the page stack. Returning false lets Panelbg's own paint
    // handling run afterwards.
    if (watched == Panelbg && event->type() == QEvent::Paint) {
        QPainter p(Panelbg);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, kMapHeight);
        sky.setColorAt(0, QColor(0xf7, 0xf3, 0xe8));
        sky.setColorAt(1, QColor(0xcf, 0xe0, 0xef));
        p.setPen(QPen(QColor(0x9d, 0xb7, 0xd0), 2));
        p.setBrush(sky);
        p.drawRoundedRect(QRectF(1, 1, kMapWidth - 2, kMapHeight - 2), 14, 14);
        // A row of book spines along the foot of the map.
        const QColor spines[] = { QColor(0xc0, 0x6a, 0x1d), QColor(0x1f, 0x4e, 0x79),
            QColor(0x6b, 0x8e, 0x23), QColor(0x8b, 0x3a, 0x3a), QColor(0x4a, 0x6f, 0xa5) };
        p.setPen(Qt::NoPen);
        int x = 150;
        for (int i = 0; i < 18; ++i) {
            // Widths (10 to 18) and heights (26 to 39) vary in fixed modular steps, so the same
            // spines appear at every paint.
            const int w = 10 + (i * 7) % 9;
            const int h = 26 + (i * 13) % 14;
            QColor c = spines[i % 5];
            c.setAlpha(70);
            p.setBrush(c);
            p.drawRect(x, kMapHeight - 12 - h, w, h);
            x += w + 3;
        }
        return false;
    }
    // Help and exit act on mouse release, and the event is consumed so it goes no further.
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == LabelHelp || watched == LabelExit)) {
        openItem(watched);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lectora
