#pragma once

#include <QSet>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace lectora {

struct AppState;
class MainWindow;

// A picture of the navigation map: a drawn tile with a symbol and a caption. Tag 0 marks
// a key picture (its name "Image" + X sends the key "FORM" + X), tag 1 the group,
// sub-group and back pictures that turn pages.
class DeskPicture : public QWidget
{
    Q_OBJECT
public:
    enum Symbol {
        Gear,
        Cart,
        Book,
        Search,
        Chart,
        Exchange,
        People,
        Journal,
        Printer,
        Calendar,
        Barcode,
        Money,
        Back,
        Dictionary
    };

    DeskPicture(const QString &name, const QString &caption, Symbol symbol, int tag,
        QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    int tag() const { return m_tag; }
    // The key a key picture sends.
    QString key() const { return QStringLiteral("FORM") + objectName().mid(5).toUpper(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_caption;
    Symbol m_symbol;
    int m_tag;
};

// The navigation map: the program's functions as pictures on pages, one page per area of
// work. Only the pictures of keys the operator holds are enabled.
class NavigationMap : public QWidget
{
    Q_OBJECT
public:
    NavigationMap(MainWindow *mainWindow, AppState &state, const QSet<QString> &grantedKeys,
        QWidget *parent = nullptr);

    DeskPicture *picture(const QString &name) const;
    QWidget *page(const QString &name) const;
    // The page in front.
    QWidget *currentPage() const;
    void showPage(const QString &name);

    static void SetJPEGOptions(DeskPicture *image, bool enabled);
    void openItem(QObject *sender);

    QWidget *Panelbg = nullptr;
    QLabel *LabelHelp = nullptr;
    QLabel *LabelExit = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addPages();
    void addGroupPage();
    void addFeaturePages();
    void addHelpAndExit();
    QWidget *addPage(
        const QString &name, const QString &title, const QString &backName, const QString &backTo);
    DeskPicture *addPicture(QWidget *page, const QString &name, const QString &caption,
        DeskPicture::Symbol symbol, int tag = 0);
    void layoutPage(QWidget *page);
    void applyRights(const QSet<QString> &grantedKeys);

    MainWindow *m_main;
    AppState &m_state;
    QStackedWidget *m_pages = nullptr;
};

} // namespace lectora
