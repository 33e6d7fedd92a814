/*
 * Lets the operator pick a year and month, shows that month's open-day cells in a six-by-seven
 * grid, and toggles the selected days. showMonth is the one path that changes the shown month. It
 * sets m_year and m_month, syncs the year box and the month combo while m_updating is set, and
 * refills the grid from calendarMonthCells. Each grid item carries its day number in Qt::UserRole
 * + 1 and a today flag in kTodayRole, which the delegate reads when painting. confirm() sends the
 * selected days to toggleOpenDays, redraws the month and restores the selection.
 */
#include "open_day_calendar_window.h"

#include "open_day_calendar.h"
#include "shell/guarded_action.h"
#include "shell/tool_panel.h"
#include "shell/typed_values.h"

#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/enter_moves_focus.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {
// Only the arrow buttons keep to these bounds; a typed year needs just four characters and a value
// of at least 1.
constexpr int kMinYear = 1840;
constexpr int kMaxYear = 3999;
constexpr int kTodayRole = Qt::UserRole;

// Draws a day: weekends in green, today in red, and an open day with a small tick at the
// cell's right edge.
class DayCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is removed before the style draws the cell, so the background and selection
        // come from the style and the text is drawn afterwards in its own colour.
        opt.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);
        if (text.isEmpty())
            return;
        const bool selected = opt.state & QStyle::State_Selected;
        // Columns 0 and 6 are Sunday and Saturday, because the grid starts on Sunday.
        QColor colour
            = (index.column() == 0 || index.column() == 6) ? QColor(0, 128, 0) : QColor(Qt::black);
        if (index.data(kTodayRole).toBool())
            colour = Qt::red;
        // Each override replaces the one before: weekend, then today, then selection.
        if (selected)
            colour = opt.palette.color(QPalette::HighlightedText);
        painter->save();
        painter->setPen(colour);
        const QRect r = opt.rect.adjusted(3, 0, -3, 0);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
        if (isOpenDayCell(text)) {
            // With 20-pixel rows the text rectangle is 20 high, so the tick box is 12 pixels; a
            // shorter row shrinks it.
            const int size = qMin(12, r.height() - 4);
            const QRect flag(r.right() - size, r.center().y() - size / 2, size, size);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0x2e, 0x9d, 0x3a));
            painter->drawRoundedRect(flag, 2, 2);
            painter->setPen(QPen(Qt::white, 1.6));
            const QPointF o = flag.topLeft();
            // The tick's points are laid out on a 12-unit box and scaled by u, so they keep their
            // shape at any box size.
            const qreal u = size / 12.0;
            painter->drawPolyline(QPolygonF({ o + QPointF(2.5 * u, 6 * u),
                o + QPointF(5 * u, 8.5 * u), o + QPointF(9.5 * u, 3.5 * u) }));
        }
        painter->restore();
    }
};
} // namespace

OpenDayCalendarWindow::OpenDayCalendarWindow(QSqlDatabase db, const QDate &today, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgkgrl"), QStringLiteral("图书馆开放日志"), parent)
    , m_db(db)
    , m_today(today)
{
    setLogsActivity(false);
    toolPanel()->hide();

    buildYearMonthBar();
    buildCalendarGrid();
    buildButtons();
    wireCommands();

    // Runs after every widget and connection exists. Its combo change happens under m_updating, so
    // the combo's handler does not show the month a second time.
    showMonth(today.year(), today.month());
    adjustSize();
}

// The system date, the year with its up and down arrows, and the month.
void OpenDayCalendarWindow::buildYearMonthBar()
{
    Panelsysdate = new QLabel(dateText(m_today), this);
    Panelsysdate->setObjectName(QStringLiteral("Panelsysdate"));
    Panelsysdate->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panelsysdate->setStyleSheet(QStringLiteral("color: red; padding: 1px 6px;"));
    EditYear = new QLineEdit(this);
    EditYear->setObjectName(QStringLiteral("EditYear"));
    EditYear->setMaxLength(4);
    EditYear->setFixedWidth(56);
    UpDownYearUp = new QToolButton(this);
    UpDownYearUp->setArrowType(Qt::UpArrow);
    UpDownYearUp->setObjectName(QStringLiteral("UpDownYearUp"));
    UpDownYearDown = new QToolButton(this);
    UpDownYearDown->setArrowType(Qt::DownArrow);
    UpDownYearDown->setObjectName(QStringLiteral("UpDownYearDown"));
    for (QToolButton *b : { UpDownYearUp, UpDownYearDown }) {
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
    }
    auto *upDown = new QVBoxLayout;
    upDown->setSpacing(0);
    upDown->addWidget(UpDownYearUp);
    upDown->addWidget(UpDownYearDown);
    ComboBoxMonth = new QComboBox(this);
    ComboBoxMonth->setObjectName(QStringLiteral("ComboBoxMonth"));
    ComboBoxMonth->addItems(
        { QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
            QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
            QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
            QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月") });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("系统日期:"), this));
    top->addWidget(Panelsysdate);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("年度"), this));
    top->addWidget(EditYear);
    top->addLayout(upDown);
    top->addSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("月份"), this));
    top->addWidget(ComboBoxMonth);
    top->addStretch();
    body()->addLayout(top);
}

// A fixed seven-by-six grid of days, Sunday first, sized to fit without scroll bars.
void OpenDayCalendarWindow::buildCalendarGrid()
{
    StringGridCalendar = new QTableWidget(6, 7, this);
    tabLeavesGrid(StringGridCalendar);
    StringGridCalendar->setObjectName(QStringLiteral("StringGridCalendar"));
    StringGridCalendar->setHorizontalHeaderLabels({ QStringLiteral("  日"), QStringLiteral("  一"),
        QStringLiteral("  二"), QStringLiteral("  三"), QStringLiteral("  四"),
        QStringLiteral("  五"), QStringLiteral("  六") });
    StringGridCalendar->verticalHeader()->hide();
    StringGridCalendar->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridCalendar->horizontalHeader()->setDefaultSectionSize(45);
    StringGridCalendar->horizontalHeader()->setFixedHeight(20);
    StringGridCalendar->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StringGridCalendar->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridCalendar->verticalHeader()->setDefaultSectionSize(20);
    StringGridCalendar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridCalendar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A contiguous selection lets a run of days be toggled in one confirm.
    StringGridCalendar->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGridCalendar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridCalendar->setItemDelegate(new DayCellDelegate(StringGridCalendar));
    // Seven 45-pixel columns wide, and a 20-pixel header plus six 20-pixel rows high: 315 by 140
    // before the frame on each side.
    StringGridCalendar->setFixedSize(7 * 45 + 2 * StringGridCalendar->frameWidth(),
        20 + 6 * 20 + 2 * StringGridCalendar->frameWidth());
    body()->addWidget(StringGridCalendar, 0, Qt::AlignHCenter);
}

void OpenDayCalendarWindow::buildButtons()
{
    BitBtnOk = new QPushButton(QStringLiteral("确认"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnClose = new QPushButton(QStringLiteral("关闭"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnClose);
    body()->addLayout(buttons);
}

void OpenDayCalendarWindow::wireCommands()
{
    // Ignored while showMonth moves the combo itself, and for index -1, which a cleared combo
    // reports.
    onAction(ComboBoxMonth, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating && index >= 0)
            showMonth(m_year, index + 1);
    });
    onAction(EditYear, &QLineEdit::textEdited, this, &OpenDayCalendarWindow::yearEdited);
    onAction(UpDownYearUp, &QToolButton::clicked, this, [this] { stepYear(1); });
    onAction(UpDownYearDown, &QToolButton::clicked, this, [this] { stepYear(-1); });
    onAction(BitBtnOk, &QPushButton::clicked, this, &OpenDayCalendarWindow::confirm);
    onAction(BitBtnClose, &QPushButton::clicked, this, &FeatureWindow::closeWindow);
}

void OpenDayCalendarWindow::showMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    m_updating = true;
    // Only a differing text is replaced, so a year being typed keeps its cursor in the box.
    if (EditYear->text() != calendarYearKey(year))
        EditYear->setText(calendarYearKey(year));
    ComboBoxMonth->setCurrentIndex(month - 1);
    m_updating = false;
    fillGrid(calendarMonthCells(m_db, year, month));
}

QPair<int, int> OpenDayCalendarWindow::cellOfDay(int day) const
{
    const QDate first(m_year, m_month, 1);
    // dayOfWeek gives 1 for Monday through 7 for Sunday, so taking it modulo 7 puts Sunday at 0.
    // The row is 1-based and the column 0-based. If the 1st is a Wednesday (3), day 10 has index
    // 12, which is row 2, column 5. The largest index is 36, still in row 6.
    const int offset = first.dayOfWeek() % 7; // Sunday first
    const int index = offset + day - 1;
    return { 1 + index / 7, index % 7 };
}

void OpenDayCalendarWindow::fillGrid(const QStringList &cells)
{
    StringGridCalendar->clearContents();
    const bool currentMonth = m_year == m_today.year() && m_month == m_today.month();
    Panelsysdate->setStyleSheet(currentMonth ? QStringLiteral("color: red; padding: 1px 6px;")
                                             : QStringLiteral("padding: 1px 6px;"));
    const int days = QDate(m_year, m_month, 1).daysInMonth();
    for (int day = 1; day <= days; ++day) {
        const QString text = cells.value(day - 1).trimmed();
        if (text.isEmpty())
            continue;
        const auto [row, column] = cellOfDay(day);
        // Days below 10 get a leading space so that one-digit and two-digit days line up.
        auto *item = new QTableWidgetItem(day < 10 ? QLatin1Char(' ') + text : text);
        // confirm() reads this day number back. Empty grid cells have no item, so only days of the
        // month can be selected for toggling.
        item->setData(Qt::UserRole + 1, day);
        item->setData(kTodayRole, currentMonth && day == m_today.day());
        StringGridCalendar->setItem(row - 1, column, item);
    }
}

void OpenDayCalendarWindow::yearEdited(const QString &text)
{
    // Waits for four characters, so a partly typed year such as "20" leaves the shown month in
    // place.
    if (text.size() != 4)
        return;
    bool ok = false;
    const int year = text.toInt(&ok);
    // A text that is no number is ignored here; confirm() then refuses it because the box no
    // longer matches the shown year.
    if (!ok || year < 1)
        return;
    showMonth(year, m_month);
}

void OpenDayCalendarWindow::stepYear(int delta)
{
    // Clamped at the bounds: stepping up from 3999 stays at 3999.
    showMonth(qBound(kMinYear, m_year + delta, kMaxYear), m_month);
}

void OpenDayCalendarWindow::confirm()
{
    // The marks go under the year shown in the grid; a year box that says otherwise
    // ("a2b", "1e3", two digits of a year) would have them stored where the operator did
    // not look.
    if (EditYear->text() != calendarYearKey(m_year)) {
        refuseTyped(EditYear, invalidNumberMessage(QStringLiteral("年度"), EditYear->text()));
        return;
    }
    QList<int> days;
    for (const QTableWidgetItem *item : StringGridCalendar->selectedItems())
        if (const int day = item->data(Qt::UserRole + 1).toInt(); day > 0)
            days << day;
    toggleOpenDays(m_db, m_year, m_month, days);
    // showMonth rebuilds every item, so the selected ranges are kept first and selected again
    // after the redraw. Confirming a second time toggles the same days back.
    const QList<QTableWidgetSelectionRange> ranges = StringGridCalendar->selectedRanges();
    showMonth(m_year, m_month);
    for (const QTableWidgetSelectionRange &range : ranges)
        StringGridCalendar->setRangeSelected(range, true);
}

} // namespace lectora
