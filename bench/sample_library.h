#pragma once

#include <QSqlDatabase>

namespace lectora {

struct SampleLibrarySize
{
    int titles = 200;
    quint32 seed = 20261214;
    // Records of a retrospective conversion under way, a third of them already moved into
    // the catalogue (their titles come on top of `titles`); 0 for none.
    int stagedRecords = 0;
};

// Fills a library database made from the start data with a plausible library: each
// subsystem's tables get rows in proportion to the number of titles. Runs in one
// transaction; throws DbError.
void generateSampleLibrary(QSqlDatabase db, const SampleLibrarySize &size);

} // namespace lectora
