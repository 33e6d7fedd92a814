#pragma once

#include "circulation/circulation_records.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QWidget;

namespace lectora {

struct AppState;

// The card-reader types, by the setting [tsgcs] "dkqcj".
namespace ReaderTypes {
constexpr int Mwic = 0; // "深圳明华"
constexpr int Icbala = 1; // "北京迪科"
constexpr int Syic = 2; // "生远读写器"
constexpr int Hnic = 3; // "华南金卡"
} // namespace ReaderTypes

// Port 4 stands for the parallel port; 0 to 3 are COM1 to COM4.
constexpr int kParallelReaderPort = 4;
constexpr int kReaderBaud = 9600;

// Why the library of a reader type cannot be used (the loader's message naming the
// library), or empty.
QString ReaderLibraryError(int ReaderType);

// The card operations over the four reader libraries, each loaded the first time a
// reader of its type is opened; a library that cannot be loaded is a reader that cannot
// be opened, and its operations fail. Those that test or write return "0" for success
// and "x" for failure (also for an unknown reader type).
int OpenReader(int Port, int Baud, int ReaderType); // the handle, or -1
int CloseReader(int Port, int Handle, int ReaderType); // always 0
QString CheckCardPresent(int Handle, int ReaderType);
QString VerifyCardPassword(int Handle, const QString &Code, int ReaderType);
QString WriteIssueData(int Handle, const QString &Record, int ReaderType);
QString ChangeCardPassword(int Handle, const QString &Key, int ReaderType);
// The issue code and the card number as read (empty when the read failed; "x" for an
// unknown reader type).
QString ReadAreaCode(int Handle, int ReaderType);
QString ReadCardNumber(int Handle, int ReaderType);

// The accepted issue codes of a "*"-separated list.
QStringList SplitAreaCodes(const QString &AreaCodes);
// The counter's card read: the card number, or "0" when no usable card was read (the
// operator has then been told why).
QString ReadCardChecked(
    int Handle, int ReaderType, const QString &AreaCodes, QWidget *parent = nullptr);

// A counter's reader looked up by his IC card.
struct IcCardLookup
{
    bool cardRead = false; // false: no usable card (the operator has been told why)
    QString cardNumber;
    ReaderRecord reader; // found false when no reader holds the card
};

// The reader a window opens when it is created and closes when it closes: port and type
// from the settings file. The accepted issue codes are read from the card codes at each
// reading, so codes changed in another window hold at once.
class CardReader
{
public:
    explicit CardReader(const AppState &state);
    ~CardReader();
    CardReader(const CardReader &) = delete;
    CardReader &operator=(const CardReader &) = delete;

    bool isOpen() const { return m_handle != -1; }
    int handle() const { return m_handle; }
    int type() const { return m_type; }
    QString areaCodes() const;
    // ReadCardChecked with this reader.
    QString readCard(QWidget *parent) const;
    // Reads the card and finds the reader who holds it.
    IcCardLookup lookUpReader(QSqlDatabase db, QWidget *parent) const;
    // Enables `window`'s IC-card commands while the reader is open and disables them
    // otherwise; when the reader's library could not be loaded, tells the operator so over
    // the window as soon as it is shown.
    void offerCommands(std::initializer_list<QWidget *> commands, QWidget *window) const;

private:
    int m_port = 0;
    int m_type = ReaderTypes::Icbala;
    int m_handle = -1;
    QString m_pubDir;
    QString m_libraryError;
};

// The reader whose IC card number (ICPASS) is `cardNumber`, compared case-blind.
ReaderRecord findReaderByIcCard(QSqlDatabase db, const QString &cardNumber);

} // namespace lectora
