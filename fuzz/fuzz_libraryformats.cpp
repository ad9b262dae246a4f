// Arbitrary bytes as a CSV file, an espanso match file, a Markdown file with front matter and a .zip of Markdown
// files. Checks: no reader crashes or hangs; what the CSV and Markdown readers accept writes back (as CSV, as a
// Markdown file, and as a .zip of them) to files that read back to the same titles, contents, tags, marks and
// times; a refusal always says why.
#include "fuzzcheck.h"
#include "store/formats/formatreaders.h"

using namespace lumarquill;
using fuzzcheck::check;

namespace
{
const Timestamp now = *Timestamp::fromFields(2024, 3, 9, 14, 5, 31, 0);
const QString file = QStringLiteral("fuzz");

bool same(const QList<Prompt> &a, const QList<Prompt> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].title() != b[i].title() || a[i].content() != b[i].content() || a[i].tags() != b[i].tags()
            || a[i].favorite() != b[i].favorite() || a[i].createdAt() != b[i].createdAt() || a[i].updatedAt() != b[i].updatedAt())
            return false;
    }
    return true;
}

void checkRefusal(const LibraryFileRead &read)
{
    check(read.ok || read.error.problem != LibraryFileProblem::None, "a refusal without a reason");
    check(read.ok || read.prompts.isEmpty(), "a refused file still gave prompts");
    check(read.error.line >= 0 && read.error.record >= 0, "a negative line or entry");
}

// Written as a .zip of Markdown files, the prompts read back the same.
void checkArchive(const QList<Prompt> &prompts)
{
    QByteArray archive;
    check(formats::writeMarkdownArchive(prompts,
              [&archive](QByteArrayView part) {
                  archive.append(part);
                  return true;
              }),
        "the archive could not be written");
    const LibraryFileRead again = formats::readMarkdownArchive(archive, file, now);
    check(prompts.isEmpty() ? !again.ok : (again.ok && same(again.prompts, prompts)), "a written archive does not read back the same");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const LibraryFileRead csv = formats::readCsv(bytes, file, now);
    checkRefusal(csv);
    if (csv.ok) {
        const LibraryFileRead again = formats::readCsv(formats::writeCsv(csv.prompts), file, now);
        check(again.ok && same(again.prompts, csv.prompts), "written CSV does not read back the same");
        if (csv.prompts.size() <= 20)
            checkArchive(csv.prompts);
    }

    const LibraryFileRead markdown = formats::readMarkdown(bytes, file, QStringLiteral("name.md"), now);
    checkRefusal(markdown);
    if (markdown.ok) {
        check(markdown.prompts.size() == 1, "a Markdown file gave more or less than one prompt");
        const LibraryFileRead again
            = formats::readMarkdown(formats::writeMarkdown(markdown.prompts.first()), file, QStringLiteral("other.md"), now);
        check(again.ok && same(again.prompts, markdown.prompts), "a written Markdown file does not read back the same");
        checkArchive(markdown.prompts);
    }

    const LibraryFileRead espanso = formats::readEspanso(bytes, file, now);
    checkRefusal(espanso);
    check(!espanso.ok || !espanso.prompts.isEmpty(), "an espanso file accepted without a match");

    checkRefusal(formats::readMarkdownArchive(bytes, file, now));
    return 0;
}
