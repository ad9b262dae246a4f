#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>
#include <vector>

namespace lumarquill::parallel
{
// Cuts the positions 0 .. count-1 into pieces scanned side by side on the global pool's threads and the caller's,
// a few pieces per thread so that a piece rich in results does not hold up the rest. scanPiece(begin, end, out)
// looks at the positions begin .. end-1 and appends what it finds to out. Gives each piece's findings, in the
// order of the positions. Fewer than `from` positions, or a pool of one thread, are scanned in one piece by the
// caller.
template <typename T, typename ScanPiece>
std::vector<std::vector<T>> scanInPieces(qsizetype count, qsizetype from, const ScanPiece &scanPiece)
{
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    const qsizetype pieceCount = count < from || threads < 2 ? 1 : qsizetype(threads) * 4;
    std::vector<std::vector<T>> found(static_cast<size_t>(pieceCount));
    if (pieceCount == 1) {
        found.front().reserve(static_cast<size_t>(count));
        scanPiece(qsizetype(0), count, found.front());
        return found;
    }
    std::vector<qsizetype> numbers(static_cast<size_t>(pieceCount));
    std::iota(numbers.begin(), numbers.end(), qsizetype(0));
    QtConcurrent::blockingMap(numbers, [&](qsizetype piece) {
        scanPiece(count * piece / pieceCount, count * (piece + 1) / pieceCount, found[static_cast<size_t>(piece)]);
    });
    return found;
}
}
