#pragma once

// The sequence test of the windows that post by a command: a table of windows, each given
// every sequence of up to two of its operator's events from each of its start states, and a
// seeded sample of longer ones (three or four events), on a fresh window over the library as
// stocked; after each event the window's invariant is checked (what it posts is what it
// showed; a key it does not take is heard).

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lectora::test {

// A state a window is brought to before a sequence: the steps (event numbers of its own,
// which may go past its operator's events) from the window just made.
struct SequenceState
{
    QString name;
    QList<int> steps;
};

// Plays sequences on one window of the table, each on the library as stocked.
class SequencePlayer
{
public:
    virtual ~SequencePlayer() = default;
    // Plays `steps` then `events` on a fresh window; the faults found, empty when none.
    virtual QStringList play(const QList<int> &steps, const QList<int> &events) = 0;
};

// A row of the table.
struct SequenceWindow
{
    QString name;
    int events = 0; // its operator's events are 0 .. events - 1
    QList<SequenceState> states;
    int randomPerState = 20; // longer sequences drawn from each state
    // Stocks a library and makes the player of the window over it.
    std::function<std::unique_ptr<SequencePlayer>()> player;
};

// Every sequence of up to two of `events` events (the empty one first), then `random` of
// three or four events drawn from `generator`'s seed.
QList<QList<int>> sequencesOf(int events, int random, quint32 seed);

struct SequenceWalk
{
    int played = 0; // sequences played
    QStringList failures; // each names its state and sequence
};

// Plays every sequence of `window` from each of its states, stopping after `enough`
// failures; the seed of its random sample is `seed` and the state's place.
SequenceWalk walkSequences(const SequenceWindow &window, quint32 seed, int enough = 20);

} // namespace lectora::test
