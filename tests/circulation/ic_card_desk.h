#pragma once

// The emulated IC card readers as a test works them: a card folder of its own (the
// readers' files, $LECTORA_IC_CARD_DIR), the reader's port and kind in the settings file,
// the library's card codes, the lectora-iccard tool that puts a card into a reader or
// shows it, and a card prepared as the card management window prepares one.

#include "circulation/ic_card.h"
#include "circulation/ic_card_codes.h"
#include "circulation/ic_card_management.h"
#include "platform/icreader/card_reader_calls.h"
#include "platform/ini_file.h"
#include "shell/app_state.h"
#include "test_paths.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace lectora::test {

inline const QString kFactory = QStringLiteral("A1B2C3");
inline const QString kIssue = QStringLiteral("12345678");
inline const QString kKey = QStringLiteral("41872913");
constexpr int kPort = 1; // COM2

struct IcCardDesk
{
    QTemporaryDir cards;

    IcCardDesk(const AppState &state, int readerType)
        : m_folderBefore(qgetenv("LECTORA_IC_CARD_DIR"))
        , m_hadFolder(qEnvironmentVariableIsSet("LECTORA_IC_CARD_DIR"))
    {
        qputenv("LECTORA_IC_CARD_DIR", cards.path().toLocal8Bit());
        setReaderType(state, readerType);
        writeIcCardCodes(state.PubDir, { kFactory, kIssue, kKey });
    }
    // The readers of the windows made after it read the folder they read before.
    ~IcCardDesk()
    {
        if (m_hadFolder)
            qputenv("LECTORA_IC_CARD_DIR", m_folderBefore);
        else
            qunsetenv("LECTORA_IC_CARD_DIR");
    }
    IcCardDesk(const IcCardDesk &) = delete;
    IcCardDesk &operator=(const IcCardDesk &) = delete;

    static void setReaderType(const AppState &state, int type)
    {
        IniFile settings(state.settingsFile());
        settings.writeInteger(QStringLiteral("tsgcs"), QStringLiteral("dkqcj"), type);
        settings.writeInteger(QStringLiteral("tsgcs"), QStringLiteral("dkqjk"), kPort);
    }

    static QString libraryFolder() { return buildDir() + QStringLiteral("/bin"); }

    static QString cardTool(const QStringList &arguments)
    {
        QProcess process;
        process.start(builtProgram(QStringLiteral("lectora-iccard")), arguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    static void insertBlankCard(const QString &code = kFactory)
    {
        cardTool({ QStringLiteral("remove"), QStringLiteral("COM2") });
        cardTool({ QStringLiteral("insert"), QStringLiteral("COM2"), code });
    }
    static QString inspect()
    {
        return cardTool({ QStringLiteral("inspect"), QStringLiteral("COM2") });
    }

    // Prepares the card in the reader as card `number`, with a reader of `type`; the texts
    // the operator was shown.
    static QStringList prepare(QSqlDatabase db, int type, int number,
        const IcCardCodes &codes = { kFactory, kIssue, kKey })
    {
        ScriptedInteraction ui;
        const int handle = OpenReader(kPort, kReaderBaud, type);
        IcCardPreparation preparation(db, handle, type, codes, [] { return CardWait::Cancelled; });
        preparation.run(number);
        CloseReader(kPort, handle, type);
        return ui.texts();
    }

private:
    QByteArray m_folderBefore;
    bool m_hadFolder;
};

} // namespace lectora::test
