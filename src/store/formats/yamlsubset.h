#pragma once

#include "store/formats/libraryformats.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace lumarquill::yaml
{
// The part of YAML that espanso's match files and Markdown front matter use: block mappings and sequences,
// flow sequences of scalars, plain, single- and double-quoted scalars, literal and folded block scalars, and
// comments. Anchors, aliases, tags and flow mappings are refused rather than guessed at.
struct Node {
    enum class Kind { Null, Scalar, Sequence, Mapping };
    Kind kind = Kind::Null;
    QString text; // Scalar
    bool quoted = false;
    QList<Node> items; // Sequence
    QList<QPair<QString, Node>> entries; // Mapping, in order
    int line = 0; // 1-based, of the node's first line

    [[nodiscard]] const Node *value(QStringView key) const;
};

// The deepest nesting of block collections followed.
inline constexpr int maxNesting = 64;

struct Parsed {
    bool ok = false;
    Node root;
    int errorLine = 0;
    LibraryFileProblem problem = LibraryFileProblem::None;
    QString detail;
};

// Parses one document; firstLine is the number of the text's first line in its file.
[[nodiscard]] Parsed parse(const QString &text, int firstLine = 1);

// A scalar's text as a flag: true/yes/on and false/no/off, any case; nothing for anything else.
[[nodiscard]] std::optional<bool> flag(const Node &node);
// A sequence of scalars, or a scalar of comma-separated words, as tags.
[[nodiscard]] QStringList tagList(const Node &node);
// A double-quoted scalar that reads back as the text itself.
[[nodiscard]] QString quoted(const QString &text);
}
