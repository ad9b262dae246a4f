// Arbitrary bytes as the prompt file (load) and as a pasted import. Checks, for every input:
// - reading never crashes, and a document that is not JSON is never accepted (nor JSON refused as "not JSON"),
//   compared with simdjson's own full parser, whose depth limit is the reader's;
// - what is accepted writes back to a document that reads back to the same prompts, and writing is stable;
// - the load keeps what the import accepts; of a text that is not JSON it keeps nothing, unless nesting too
//   deep to follow ended it, and then only records read before that point;
// - the bytes and the same text pasted as Unicode read alike.
#include "fuzzcheck.h"
#include "model/jsonreading.h"
#include "store/promptdocument.h"

#include <simdjson.h>

using namespace lumarquill;
using fuzzcheck::check;

namespace
{
const Timestamp readingTime = *Timestamp::fromFields(2024, 3, 9, 14, 5, 31, 0);

bool same(const QList<Prompt> &a, const QList<Prompt> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // 1. The import against simdjson's full parser.
    const JsonText json(bytes);
    const promptdocument::Decoded imported = promptdocument::decode(json, readingTime, promptdocument::Mode::AllOrNothing);
    simdjson::dom::parser parser;
    const simdjson::error_code domError = parser.parse(reinterpret_cast<const char *>(data), size).error();
    const bool notJson = imported.error && imported.error->startsWith(QStringLiteral("the text is not JSON"));
    const bool tooDeep = notJson && imported.error->endsWith(json::errorText(simdjson::DEPTH_ERROR));
    // simdjson's full parser refuses integers beyond 64 bits (as a number error), which are JSON all the same;
    // other number errors are the same number parser's in both.
    if (domError != simdjson::NUMBER_ERROR)
        check(notJson == (domError != simdjson::SUCCESS), "the reader and simdjson disagree whether the text is JSON");
    check(!imported.error || imported.prompts.isEmpty(), "a refused import still gave prompts");

    // 2. What is read writes back to a document that reads back the same.
    if (!imported.error) {
        const QByteArray written = promptdocument::encode(imported.prompts);
        const promptdocument::Decoded again = promptdocument::decode(JsonText(QByteArrayView(written)), readingTime,
                                                                     promptdocument::Mode::AllOrNothing);
        check(!again.error && same(again.prompts, imported.prompts), "written prompts do not read back the same");
        check(promptdocument::encode(again.prompts) == written, "writing is not stable");
    }

    // 3. The load of the same bytes.
    const promptdocument::Decoded loaded = promptdocument::decode(json, readingTime, promptdocument::Mode::KeepReadPrompts);
    if (!imported.error)
        check(!loaded.error && same(loaded.prompts, imported.prompts), "load and import disagree on a good document");
    else
        check(loaded.error.has_value(), "the load took a document the import refused");
    if (notJson && !tooDeep)
        check(loaded.prompts.isEmpty(), "load kept prompts of a text that is not JSON");
    if (tooDeep && !loaded.prompts.isEmpty()) {
        // Every record kept was read by the element-by-element rules: a document of just them reads the same.
        const promptdocument::Decoded kept = promptdocument::decode(JsonText(QByteArrayView(promptdocument::encode(loaded.prompts))),
                                                                    readingTime, promptdocument::Mode::AllOrNothing);
        check(!kept.error && same(kept.prompts, loaded.prompts), "the load kept records that do not read back");
    }

    // 4. The same text pasted: bytes that are not UTF-8 arrive as replacement characters, the rest reads alike.
    const QString text = QString::fromUtf8(bytes);
    const promptdocument::Decoded pasted = promptdocument::decode(JsonText(text), readingTime, promptdocument::Mode::AllOrNothing);
    if (!imported.error)
        check(!pasted.error && same(pasted.prompts, imported.prompts), "the pasted text reads differently from its bytes");
    return 0;
}
