#include "store/promptdocument.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>
#include <vector>

// A large document is cut into pieces read side by side. A cut goes at a comma between two elements of the outer
// array: the comma becomes "]" for the piece before it and, one element later, the next comma becomes "[" for the
// piece after; the element between the two is read from a copy of its own. Where such a comma lies is only guessed
// from the bytes around it, without reading the document from its start, so the guess may also fall between the
// objects of an array deeper inside. The guess is proved by reading: the piece before a cut is a whole array
// ending at the first comma only when that comma lies between elements of the outer array, and the copied elements
// then end right before the second comma. Every piece read whole, with every element a prompt, gives exactly what
// one reading of the document gives; anything else (a wrong guess, a fault in the document) must be read again in
// one piece, as decode() does, so every error is told as it always was. As the pieces are read, the memory of the
// bytes behind them is given back, so by then the text is used up and must be made afresh.
namespace lumarquill::promptdocument
{
namespace
{
// Below this size one reading is quick enough, and the pieces' setup would outweigh the gain.
constexpr qsizetype piecesFrom = qsizetype(8) * 1024 * 1024;
// At most this many pieces are read at once, however many processors there are: every reader fills heaps of its
// own in huge pages, and the last, partly used huge page of each stays with the library, so more readers would
// make the same library take more memory on a larger machine. Six readers already read a large library several
// times as fast as the disk's cache gives it.
constexpr qsizetype mostPieces = 6;
// How far past its ideal place a cut is looked for.
constexpr qsizetype cutSearchSpan = qsizetype(4) * 1024 * 1024;

struct Cut {
    qsizetype before; // the comma that ends the piece before (becomes "]")
    qsizetype after;  // the comma that starts the piece after (becomes "[")
};

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Whether a member name starts at `at`: a quote, then a character that can only be part of a name. Had the
// quote ended a string instead, JSON would allow only white space or one of , } ] : after it.
bool nameStartsAt(const char *data, qsizetype size, qsizetype at)
{
    if (at + 1 >= size || data[at] != '"')
        return false;
    const char next = data[at + 1];
    return !isJsonSpace(next) && next != '"' && next != '\\' && next != ',' && next != '}' && next != ']' && next != ':';
}

// The next comma at or after from, before to, that is likely to lie between two objects: "}" before it and
// "{" and the start of a member name after it, white space aside; -1 when there is none. Inside a string "}"
// "," "{" may stand, but not followed by a name, since a quote there ends the string.
qsizetype likelySeparator(const char *data, qsizetype size, qsizetype from, qsizetype to)
{
    for (qsizetype at = from; at < to; ++at) {
        const void *comma = std::memchr(data + at, ',', size_t(to - at));
        if (!comma)
            return -1;
        at = static_cast<const char *>(comma) - data;
        qsizetype back = at - 1;
        while (back > 0 && isJsonSpace(data[back]))
            --back;
        qsizetype ahead = at + 1;
        while (ahead < size && isJsonSpace(data[ahead]))
            ++ahead;
        if (back <= 0 || data[back] != '}' || ahead >= size || data[ahead] != '{')
            continue;
        ++ahead;
        while (ahead < size && isJsonSpace(data[ahead]))
            ++ahead;
        if (nameStartsAt(data, size, ahead))
            return at;
    }
    return -1;
}

// Up to pieceCount - 1 cuts, in order; none when the guesses do not line up.
std::vector<Cut> findCuts(const char *data, qsizetype size, qsizetype pieceCount)
{
    std::vector<Cut> cuts;
    qsizetype previousEnd = 0;
    for (qsizetype piece = 1; piece < pieceCount; ++piece) {
        const qsizetype ideal = std::max(size * piece / pieceCount, previousEnd + 1);
        const qsizetype limit = std::min(size, ideal + cutSearchSpan);
        const qsizetype before = likelySeparator(data, size, ideal, limit);
        if (before < 0)
            return {};
        const qsizetype after = likelySeparator(data, size, before + 1, std::min(size, before + 1 + cutSearchSpan));
        if (after < 0)
            return {};
        cuts.push_back({before, after});
        previousEnd = after;
    }
    return cuts;
}

struct Piece {
    qsizetype begin = 0; // in the document
    qsizetype end = 0;
    JsonText copy;       // the elements between the two commas of a cut, as an array of their own
    bool copied = false;
    Decoded decoded;
};
}

std::optional<Decoded> decodeInPieces(JsonText json, const Timestamp &readingTime, Mode mode)
{
    const qsizetype size = json.size();
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (size < piecesFrom || threads < 2)
        return decode(json, readingTime, mode);
    const qsizetype pieceCount = std::min({qsizetype(threads), size / piecesFrom, mostPieces});
    char *bytes = json.bytes();
    const std::vector<Cut> cuts = findCuts(bytes, size, pieceCount);
    if (cuts.empty())
        return decode(json, readingTime, mode);

    std::vector<Piece> pieces;
    qsizetype begin = 0;
    for (const Cut &cut : cuts) {
        pieces.push_back({begin, cut.before + 1, {}, false, {}});
        QByteArray between = QByteArrayView(bytes + cut.before, cut.after - cut.before + 1).toByteArray();
        between.front() = '[';
        between.back() = ']';
        pieces.push_back({0, 0, JsonText(QByteArrayView(between)), true, {}});
        begin = cut.after;
    }
    pieces.push_back({begin, size, {}, false, {}});
    for (const Cut &cut : cuts) {
        bytes[cut.before] = ']';
        bytes[cut.after] = '[';
    }
    QtConcurrent::blockingMap(pieces, [&](Piece &piece) {
        if (piece.copied) {
            piece.decoded = decode(piece.copy, readingTime, mode);
            return;
        }
        // The first bytes stay: the piece before may look at them past its end.
        const char *start = bytes + piece.begin;
        piece.decoded
            = decode(start, piece.end - piece.begin, json.capacity() - piece.begin, readingTime, mode, start + JsonText::padding, size);
    });

    Decoded whole;
    qsizetype total = 0;
    for (const Piece &piece : pieces)
        total += piece.decoded.prompts.size();
    whole.prompts.reserve(total);
    for (Piece &piece : pieces) {
        if (piece.decoded.error)
            return std::nullopt;
        whole.prompts.append(std::move(piece.decoded.prompts));
    }
    return whole;
}
}
