/*
 * Parses a limited part of YAML into a tree of nodes, and turns nodes and text into the flags, tag
 * lists and quoted strings that callers need. The parser first splits the text into lines, then
 * descends recursively through block collections while one shared cursor moves down the lines.
 * Values written on a single line are read by character index instead. Any error is thrown as a
 * Failure and ends the parse; the entry function catches it and returns it as a result with a line
 * number. The quoting function writes only escapes that the parser can read back.
 */
#include "store/formats/yamlsubset.h"

#include "model/tagtext.h"

namespace lumarquill::yaml
{
// The pointer leads into this node's own entries, so it is valid only while the node lives and its
// entries are unchanged. A node without entries gives nullptr for any key.
const Node *Node::value(QStringView key) const
{
    for (const auto &entry : entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

namespace
{
// Sequence parsing rewrites indent and text when a collection starts right after a dash, so these
// two may differ from what raw shows.
struct Line {
    int number = 0;
    // Counts spaces only. A tab stays at the front of text, where document and childOrNull look
    // for it and refuse it.
    int indent = 0;
    QString text; // without the indentation
    QString raw; // the whole line, for block scalars
    // Also true for a line holding only a comment. Block scalars must not use it, because "# x" is
    // ordinary text inside them.
    bool blank = false;
};

// Thrown by the parser and caught in parse, so it never reaches a caller of this namespace.
struct Failure {
    int line;
    LibraryFileProblem problem;
    QString detail;
};

bool isCommentOrBlank(const QString &text)
{
    return text.isEmpty() || text.startsWith(u'#');
}

// The reading methods share the cursor m_at. A collection method starts on its first line and
// leaves the cursor on the first line that is neither blank nor its own, where its caller goes on.
class Parser
{
public:
    Parser(const QString &text, int firstLine)
    {
        // "a\n" splits into "a" and an empty piece, which is dropped. An empty text keeps its
        // single empty line, which is then skipped as blank.
        QList<QStringView> raws = QStringView(text).split(u'\n');
        // The break that ends the last line starts no line of its own.
        if (raws.size() > 1 && raws.last().isEmpty())
            raws.removeLast();
        int number = firstLine;
        for (QStringView raw : raws) {
            if (raw.endsWith(u'\r'))
                raw.chop(1);
            Line line;
            line.number = number++;
            line.raw = raw.toString();
            int indent = 0;
            while (indent < raw.size() && raw[indent] == u' ')
                ++indent;
            line.indent = indent;
            line.text = raw.mid(indent).toString();
            // Trailing white space never matters outside block scalars, which use raw.
            while (!line.text.isEmpty() && (line.text.back() == u' ' || line.text.back() == u'\t'))
                line.text.chop(1);
            line.blank = isCommentOrBlank(line.text);
            m_lines.append(std::move(line));
        }
    }

    // The root must be a block collection, and it must use up the text. With "  a: 1" followed by
    // "b: 2" the root mapping has indentation 2 and stops at "b", and the leftover line is then an
    // error rather than silently ignored.
    Node document()
    {
        skipBlank();
        if (m_at < m_lines.size() && m_lines[m_at].indent == 0 && m_lines[m_at].text == u"---")
            ++m_at;
        skipBlank();
        Node root;
        if (m_at < m_lines.size() && m_lines[m_at].text != u"...") {
            if (m_lines[m_at].text.startsWith(u'\t'))
                throw Failure { m_lines[m_at].number, LibraryFileProblem::YamlSyntax, QStringLiteral("a tab indents the line") };
            root = block(m_lines[m_at].indent, 1);
        }
        skipBlank();
        if (m_at < m_lines.size() && m_lines[m_at].text == u"...")
            ++m_at;
        skipBlank();
        if (m_at < m_lines.size())
            throw Failure { m_lines[m_at].number, LibraryFileProblem::YamlSyntax,
                QStringLiteral("the line does not fit the indentation before it") };
        return root;
    }

private:
    void skipBlank()
    {
        while (m_at < m_lines.size() && m_lines[m_at].blank)
            ++m_at;
    }

    // Marked noreturn because callers rely on it to end their path: quotedScalar finishes with
    // this call and has no return after it.
    [[noreturn]] void fail(int line, const QString &detail, LibraryFileProblem problem = LibraryFileProblem::YamlSyntax)
    {
        throw Failure { line, problem, detail };
    }

    // The dash needs a space or the end of the line after it, so "-5" and "---" are not items.
    static bool isSequenceItem(const QString &text) { return text == u"-" || text.startsWith(u"- "); }

    // The node whose first line is the current one, indented by exactly indent.
    Node block(int indent, int depth)
    {
        // The root has depth 1 and each nested block adds one. The limit bounds the recursion, so
        // deeply nested input gives an error instead of exhausting the stack.
        if (depth > maxNesting)
            fail(m_lines[m_at].number, QStringLiteral("the collections nest too deeply"), LibraryFileProblem::YamlUnsupported);
        // Anything that is not an item is tried as a mapping, so a plain scalar on a line of its
        // own ends in the mapping's "key: value" error.
        if (isSequenceItem(m_lines[m_at].text))
            return sequence(indent, depth);
        return mapping(indent, depth);
    }

    Node sequence(int indent, int depth)
    {
        Node node;
        node.kind = Node::Kind::Sequence;
        node.line = m_lines[m_at].number;
        while (m_at < m_lines.size() && m_lines[m_at].indent == indent && isSequenceItem(m_lines[m_at].text)) {
            // m_lines keeps its size during parsing, so this reference still means the dash's line
            // after m_at moves on.
            Line &line = m_lines[m_at];
            QString rest = line.text.mid(1);
            // Counts the dash and the spaces after it, which is how far the item's text stands to
            // the right of the dash: 2 for "- a", 4 for "-   a".
            int offset = 1;
            while (rest.startsWith(u' ')) {
                rest.remove(0, 1);
                ++offset;
            }
            if (rest.isEmpty() || rest.startsWith(u'#')) {
                ++m_at;
                // The item's value must be indented deeper than the dash. A dash at the same
                // indentation is the next item, so "-" followed by "- b" gives Null and then "b".
                node.items.append(childOrNull(indent, depth, line.number, false));
            } else if (rest.startsWith(u'|') || rest.startsWith(u'>')) {
                const int number = line.number;
                ++m_at;
                node.items.append(blockScalar(rest, indent, number));
            } else if (keyEnd(rest) >= 0 || isSequenceItem(rest)) {
                // "- key: value" opens a mapping whose keys line up with this first key.
                line.indent = indent + offset;
                // The cursor stays here, so block reads this line again without its dash. For "  -
                // title: A" the line becomes "title: A" at indentation 4, and a following line "
                // tags: x" joins the same mapping. "- - a" nests a sequence in the same way.
                line.text = rest;
                node.items.append(block(line.indent, depth + 1));
            } else {
                node.items.append(scalarValue(rest, line, indent));
                ++m_at;
            }
            skipBlank();
        }
        return node;
    }

    // Where a mapping key ends (the colon), or -1 when the text is no "key: value".
    static qsizetype keyEnd(const QString &text)
    {
        if (text.isEmpty())
            return -1;
        // A colon inside the quotes is no key end: for "a: b": c, with the quotes around the first
        // part, the result is 6, the colon after the closing quote. An escaped or doubled quote
        // does not close the key, and a key left unclosed gives -1.
        if (text[0] == u'"' || text[0] == u'\'') {
            const QChar quote = text[0];
            qsizetype i = 1;
            while (i < text.size()) {
                if (quote == u'"' && text[i] == u'\\') {
                    i += 2;
                    continue;
                }
                if (text[i] == quote) {
                    if (quote == u'\'' && i + 1 < text.size() && text[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            if (i + 1 < text.size() && text[i + 1] == u':' && (i + 2 == text.size() || text[i + 2] == u' '))
                return i + 1;
            return -1;
        }
        // A flow collection or a comment can hold a colon too, but it does not start a key.
        if (text[0] == u'[' || text[0] == u'{' || text[0] == u'#')
            return -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The colon must be followed by a space or the end of the text. "12:30" is therefore a
            // plain value, and "a:b: c" has the key "a:b".
            if (text[i] == u':' && (i + 1 == text.size() || text[i + 1] == u' '))
                return i;
            // A "#" after a space starts a comment, so the colon in "word # a: b" is not looked
            // at.
            if (text[i] == u'#' && i > 0 && text[i - 1] == u' ')
                return -1;
        }
        return -1;
    }

    Node mapping(int indent, int depth)
    {
        Node node;
        node.kind = Node::Kind::Mapping;
        node.line = m_lines[m_at].number;
        while (m_at < m_lines.size() && m_lines[m_at].indent == indent) {
            const Line &line = m_lines[m_at];
            // An item at the mapping's own indentation cannot be one of its keys, so it is left to
            // the caller. At the top level, "a: 1" followed by "- b" then fails in document as a
            // leftover line.
            if (isSequenceItem(line.text))
                break;
            const qsizetype colon = keyEnd(line.text);
            if (colon < 0)
                fail(line.number, QStringLiteral("the line is not \"key: value\""));
            QString key = line.text.left(colon);
            if (key.startsWith(u'"') || key.startsWith(u'\'')) {
                // Quoted keys are decoded before the comparison below, so "a" with and without
                // quotes counts as the same key.
                Node keyNode = scalarValue(key, line, indent);
                key = keyNode.text;
            } else if (key.startsWith(u'&') || key.startsWith(u'*') || key.startsWith(u'!') || key.startsWith(u'?')) {
                fail(line.number, QStringLiteral("anchors, aliases, tags and complex keys are not read"),
                    LibraryFileProblem::YamlUnsupported);
            }
            // Duplicates are refused because Node::value returns the first match, and a second
            // value would be lost unnoticed.
            for (const auto &entry : std::as_const(node.entries)) {
                if (entry.first == key)
                    fail(line.number, QStringLiteral("the key \"%1\" is given twice").arg(key));
            }
            QString rest = line.text.mid(colon + 1).trimmed();
            const int number = line.number;
            Node value;
            if (rest.isEmpty() || rest.startsWith(u'#')) {
                ++m_at;
                // Passing true allows a list whose dashes line up with the key, as in "tags:"
                // followed by "- a" at the same indentation.
                value = childOrNull(indent, depth, number, true);
            } else if (rest.startsWith(u'|') || rest.startsWith(u'>')) {
                ++m_at;
                value = blockScalar(rest, indent, number);
            } else {
                value = scalarValue(rest, line, indent);
                ++m_at;
            }
            node.entries.append({ key, std::move(value) });
            skipBlank();
        }
        return node;
    }

    // The value on the lines after a key or "-" that had nothing after it.
    Node childOrNull(int indent, int depth, int number, bool sequenceMayAlign)
    {
        // Blank and comment lines may stand between the key and its value.
        skipBlank();
        if (m_at < m_lines.size()) {
            const Line &next = m_lines[m_at];
            if (next.text.startsWith(u'\t'))
                fail(next.number, QStringLiteral("a tab indents the line"));
            // A deeper line always belongs to this value. If the next line is not deeper, as in
            // "a:" followed by "b: 1", the value is Null and carries the line number of "a".
            if (next.indent > indent || (sequenceMayAlign && next.indent == indent && isSequenceItem(next.text)))
                return block(next.indent, depth + 1);
        }
        Node null;
        null.line = number;
        return null;
    }

    // The cursor must already be past the header's line; number is that line's, for errors and for
    // the node. The method first collects the lines without their common indentation, then joins
    // or folds them, then settles the line breaks at the end.
    Node blockScalar(const QString &header, int parentIndent, int number)
    {
        const bool folded = header.startsWith(u'>');
        enum { Clip, Strip, Keep } chomp = Clip;
        int explicitIndent = 0;
        for (qsizetype i = 1; i < header.size(); ++i) {
            const QChar c = header[i];
            if (c == u'-')
                chomp = Strip;
            else if (c == u'+')
                chomp = Keep;
            else if (c >= u'1' && c <= u'9')
                explicitIndent = c.unicode() - u'0';
            else if (c == u' ') {
                if (!header.mid(i).trimmed().startsWith(u'#') && !header.mid(i).trimmed().isEmpty())
                    fail(number, QStringLiteral("text follows a block scalar's indicator"));
                break;
            } else
                fail(number, QStringLiteral("a block scalar's indicator is not understood"));
        }
        // Zero means not known yet, and the first line with text then sets it. A digit in the
        // header counts from the parent: "|2" under a key at indentation 2 gives 4, and any spaces
        // beyond that belong to the text.
        int blockIndent = explicitIndent ? parentIndent + explicitIndent : 0;
        QStringList lines;
        while (m_at < m_lines.size()) {
            const Line &line = m_lines[m_at];
            // Tested on raw, so a line starting with "#" is kept as text here.
            const bool empty = line.raw.trimmed().isEmpty();
            if (!empty) {
                if (blockIndent == 0) {
                    // A first text line no deeper than the parent already belongs to what follows,
                    // so the scalar is empty.
                    if (line.indent <= parentIndent)
                        break;
                    blockIndent = line.indent;
                }
                if (line.indent < blockIndent)
                    break;
                lines.append(line.raw.mid(blockIndent));
            } else {
                lines.append(line.raw.size() > blockIndent ? line.raw.mid(blockIndent) : QString());
            }
            ++m_at;
        }
        // Trailing empty lines belong to the chomping, not to the text.
        int trailing = 0;
        // They are counted rather than just dropped, because "+" puts them back at the end.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
            lines.removeLast();
            ++trailing;
        }
        QString text;
        if (folded) {
            // Breaks between lines of text fold into spaces; each empty line stands for one break, and
            // more-indented lines keep theirs.
            bool first = true, previousMore = false;
            int emptyRun = 0;
            // The lines "a", "b", "" and "c" give "a b\nc": one space for the plain break, and one
            // line break for the empty line. A line that still starts with a space or tab keeps
            // the breaks on both sides, so "a", "  b" and "c" give "a\n  b\nc".
            for (const QString &l : std::as_const(lines)) {
                if (l.isEmpty()) {
                    ++emptyRun;
                    continue;
                }
                const bool more = l.startsWith(u' ') || l.startsWith(u'\t');
                if (first)
                    text += QString(emptyRun, u'\n');
                else if (emptyRun > 0)
                    text += QString(emptyRun, u'\n');
                else
                    text += (more || previousMore) ? u'\n' : u' ';
                text += l;
                first = false;
                emptyRun = 0;
                previousMore = more;
            }
        } else {
            text = lines.join(u'\n');
        }
        // For the line "a" followed by one empty line, the default gives "a\n", "-" gives "a" and
        // "+" gives "a\n\n".
        if (!lines.isEmpty() && chomp != Strip)
            text += u'\n';
        if (chomp == Keep)
            text += QString(trailing, u'\n');
        Node node;
        node.kind = Node::Kind::Scalar;
        node.text = text;
        node.quoted = true;
        node.line = number;
        return node;
    }

    // A value written on the line itself: a quoted or plain scalar or a flow sequence.
    Node scalarValue(const QString &text, const Line &line, int)
    {
        Node node;
        node.line = line.number;
        // Refused rather than taken as plain text, since the value would otherwise differ from
        // what YAML means by it.
        if (text.startsWith(u'&') || text.startsWith(u'*') || text.startsWith(u'!') || text.startsWith(u'{'))
            fail(line.number, QStringLiteral("anchors, aliases, tags and flow mappings are not read"), LibraryFileProblem::YamlUnsupported);
        if (text.startsWith(u'[')) {
            node.kind = Node::Kind::Sequence;
            qsizetype i = 1;
            while (true) {
                while (i < text.size() && text[i] == u' ')
                    ++i;
                if (i >= text.size())
                    fail(line.number, QStringLiteral("a \"[\" list is not closed on its line"));
                // Accepts "[]" as an empty list. Once there are items, the closing bracket is
                // handled after an item instead.
                if (text[i] == u']' && node.items.isEmpty()) {
                    ++i;
                    break;
                }
                Node item;
                item.kind = Node::Kind::Scalar;
                item.line = line.number;
                if (text[i] == u'"' || text[i] == u'\'') {
                    i = quotedScalar(text, i, item.text, line.number);
                    item.quoted = true;
                } else {
                    // A plain item runs up to the next comma or bracket and is always a scalar, so
                    // the word null in a list stays text. An item that needs a comma must be
                    // quoted.
                    const qsizetype start = i;
                    while (i < text.size() && text[i] != u',' && text[i] != u']')
                        ++i;
                    item.text = text.mid(start, i - start).trimmed();
                    if (item.text.startsWith(u'[') || item.text.startsWith(u'{'))
                        fail(line.number, QStringLiteral("nested flow collections are not read"), LibraryFileProblem::YamlUnsupported);
                }
                node.items.append(item);
                while (i < text.size() && text[i] == u' ')
                    ++i;
                if (i < text.size() && text[i] == u',') {
                    ++i;
                    continue;
                }
                if (i < text.size() && text[i] == u']') {
                    ++i;
                    break;
                }
                fail(line.number, QStringLiteral("a \"[\" list is not closed on its line"));
            }
            checkRest(text, i, line.number);
            return node;
        }
        node.kind = Node::Kind::Scalar;
        // Quoted text returns before the null check below, so a quoted "null" remains the word.
        if (text.startsWith(u'"') || text.startsWith(u'\'')) {
            const qsizetype end = quotedScalar(text, 0, node.text, line.number);
            node.quoted = true;
            checkRest(text, end, line.number);
            return node;
        }
        QString plain = text;
        // The space is required, so "C# notes" stays whole while "a #b" becomes "a".
        const qsizetype comment = plain.indexOf(QStringLiteral(" #"));
        if (comment >= 0)
            plain.truncate(comment);
        plain = plain.trimmed();
        // A Null is not a Scalar: "title: null" makes readMarkdown look for another title instead
        // of using the word.
        if (plain == u"~" || plain == u"null" || plain == u"Null" || plain == u"NULL") {
            node.kind = Node::Kind::Null;
            return node;
        }
        node.text = plain;
        return node;
    }

    // Only white space or a comment may follow a closed quote or list. Without this check, the "b"
    // in "[a] b" would vanish without an error.
    void checkRest(const QString &text, qsizetype at, int number)
    {
        const QString rest = text.mid(at).trimmed();
        if (!rest.isEmpty() && !rest.startsWith(u'#'))
            fail(number, QStringLiteral("text follows a quoted value or list"));
    }

    // Reads a quoted scalar starting at text[start]; gives the index after its closing quote.
    qsizetype quotedScalar(const QString &text, qsizetype start, QString &out, int number)
    {
        const QChar quote = text[start];
        qsizetype i = start + 1;
        out.clear();
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == quote) {
                // Inside single quotes a doubled quote stands for one, so 'it''s' gives it's. A
                // backslash has no special meaning there.
                if (quote == u'\'' && i + 1 < text.size() && text[i + 1] == u'\'') {
                    out += u'\'';
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            if (quote == u'"' && c == u'\\') {
                // A backslash at the very end has nothing to escape, so it falls through to the
                // error for an unclosed value.
                if (i + 1 >= text.size())
                    break;
                const QChar e = text[i + 1];
                i += 2;
                switch (e.unicode()) {
                case u'n':
                    out += u'\n';
                    break;
                case u't':
                    out += u'\t';
                    break;
                case u'r':
                    out += u'\r';
                    break;
                case u'0':
                    out += QChar(0);
                    break;
                case u'b':
                    out += u'\b';
                    break;
                case u'e':
                    out += QChar(0x1b);
                    break;
                case u' ':
                    out += u' ';
                    break;
                case u'"':
                    out += u'"';
                    break;
                case u'/':
                    out += u'/';
                    break;
                case u'\\':
                    out += u'\\';
                    break;
                case u'x':
                case u'u':
                case u'U': {
                    const int digits = e == u'x' ? 2 : e == u'u' ? 4 : 8;
                    bool ok = false;
                    const uint code = text.mid(i, digits).toUInt(&ok, 16);
                    if (!ok || text.mid(i, digits).size() != digits || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                        fail(number, QStringLiteral("an escape in a quoted value is not understood"));
                    const char32_t c32 = code;
                    // A code point above U+FFFF becomes two UTF-16 units here.
                    out += QString::fromUcs4(&c32, 1);
                    i += digits;
                    break;
                }
                default:
                    fail(number, QStringLiteral("an escape in a quoted value is not understood"));
                }
                continue;
            }
            out += c;
            ++i;
        }
        fail(number, QStringLiteral("a quoted value is not closed on its line"));
    }

    QList<Line> m_lines;
    // The index of the next line to read. Apart from m_lines itself it is the parser's only state.
    qsizetype m_at = 0;
};
}

// firstLine is the number errors give to the text's first line, so a caller that passes a piece of
// a file can have them count from the file's start. On failure root is not assigned, so ok must be
// checked before root is used.
Parsed parse(const QString &text, int firstLine)
{
    Parsed parsed;
    try {
        Parser parser(text, firstLine);
        parsed.root = parser.document();
        parsed.ok = true;
    } catch (const Failure &failure) {
        parsed.errorLine = failure.line;
        parsed.problem = failure.problem;
        parsed.detail = failure.detail;
    }
    return parsed;
}

// Gives no value for unknown words and for nodes that are not scalars, which leaves the default to
// the caller. Case and quotes do not matter, and an empty text counts as false.
std::optional<bool> flag(const Node &node)
{
    if (node.kind != Node::Kind::Scalar)
        return std::nullopt;
    const QString text = node.text.trimmed().toLower();
    if (text == u"true" || text == u"yes" || text == u"on")
        return true;
    if (text == u"false" || text == u"no" || text == u"off" || text.isEmpty())
        return false;
    return std::nullopt;
}

QStringList tagList(const Node &node)
{
    // A single text such as the one after "tags:" on the same line is split by the shared tag
    // rules.
    if (node.kind == Node::Kind::Scalar)
        return splitTagText(node.text);
    QStringList tags;
    if (node.kind == Node::Kind::Sequence) {
        for (const Node &item : node.items) {
            // Keeps the list's order and the first of equal tags; the comparison minds case, so
            // "Work" and "work" both stay. Nested collections, nulls and empty texts are left out.
            // A mapping or Null as the whole value gives an empty list.
            if (item.kind == Node::Kind::Scalar && !item.text.isEmpty() && !tags.contains(item.text))
                tags.append(item.text);
        }
    }
    return tags;
}

// The result always fits on one line, which quotedScalar needs because it does not read past the
// end of a line.
QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            // Padded to two digits because the reader takes exactly two after "\x": the character
            // 7 is written as "\x07".
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0');
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}
}
