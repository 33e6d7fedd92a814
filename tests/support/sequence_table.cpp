/*
 * Builds the event sequences a window is tested with and plays them: walkSequences makes one
 * player from the row, then gives it each state's steps with every sequence from sequencesOf,
 * prefixing each fault with the state's name.
 */
#include "sequence_table.h"

#include <QRandomGenerator>

namespace lectora::test {

QList<QList<int>> sequencesOf(int events, int random, quint32 seed)
{
    // The empty sequence comes first; with events = 2 the exhaustive part is {}, {0}, {0,0},
    // {0,1}, {1}, {1,0}, {1,1}, that is 1 + n + n² lists.
    QList<QList<int>> sequences { {} };
    for (int a = 0; a < events; ++a) {
        sequences << QList<int> { a };
        for (int b = 0; b < events; ++b)
            sequences << QList<int> { a, b };
    }
    QRandomGenerator generator(seed);
    for (int n = 0; n < random; ++n) {
        QList<int> sequence;
        // bounded(2) yields 0 or 1, so each drawn sequence has 3 or 4 events.
        const int length = 3 + int(generator.bounded(2));
        for (int i = 0; i < length; ++i)
            sequence << int(generator.bounded(events));
        sequences << sequence;
    }
    return sequences;
}

SequenceWalk walkSequences(const SequenceWindow &window, quint32 seed, int enough)
{
    SequenceWalk walk;
    const std::unique_ptr<SequencePlayer> player = window.player();
    for (qsizetype s = 0; s < window.states.size() && walk.failures.size() < enough; ++s) {
        const SequenceState &state = window.states.at(s);
        const QList<QList<int>> sequences
            = sequencesOf(window.events, window.randomPerState, seed + quint32(s));
        for (const QList<int> &events : sequences) {
            for (const QString &failure : player->play(state.steps, events))
                walk.failures << QStringLiteral("%1: %2").arg(state.name, failure);
            ++walk.played;
            if (walk.failures.size() >= enough)
                break;
        }
    }
    return walk;
}

} // namespace lectora::test
