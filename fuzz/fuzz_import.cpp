// Arbitrary bytes through the import path. Checks, for every input:
// - reading never crashes, and a document that is not JSON is never accepted (nor JSON refused as "not JSON"),
//   compared with simdjson's own full parser;
// - what is accepted writes back to a document that reads back to the same prompts;
// - loading keeps only records that the import would also read, in order;
// - the store's importJson either replaces the library by exactly the records read, or leaves it untouched.
#include "model/jsonreading.h"
#include "platform/knownfolders.h"
#include "services/logservice.h"
#include "store/promptdocument.h"
#include "store/promptstore.h"

#include <QCoreApplication>

#include <simdjson.h>

#include <cstdlib>
#include <memory>

using namespace lumarquill;

namespace
{
// No folders at all: the store's saves fail at once instead of writing files.
class NoFolders : public KnownFolders
{
public:
    std::optional<QString> applicationSupport() const override { return std::nullopt; }
    std::optional<QString> documents() const override { return std::nullopt; }
    std::optional<QString> downloads() const override { return std::nullopt; }
    std::optional<QString> temp() const override { return std::nullopt; }
};

const Timestamp readingTime = *Timestamp::fromFields(2024, 3, 9, 14, 5, 31, 0);

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

bool same(const QList<Prompt> &a, const QList<Prompt> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

struct World {
    NoFolders folders;
    LogService log{{[] { return QDateTime::currentDateTime(); }, [] { return std::optional<QString>(); }}};
    std::unique_ptr<PromptStore> store;
    QList<Prompt> before;
};

World *world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    world = new World;
    PromptStore::Dependencies dependencies;
    dependencies.log = &world->log;
    dependencies.folders = &world->folders;
    dependencies.clock = [] { return readingTime; }; // missing creation times read as this, in both paths
    world->store = std::make_unique<PromptStore>(dependencies);
    world->before = {Prompt(QStringLiteral("seed"), QStringLiteral("Seed"), QStringLiteral("kept unless replaced"), {QStringLiteral("t")},
                            readingTime, std::nullopt, true)};
    QCoro::waitFor(world->store->importJson(QString::fromUtf8(promptdocument::encode(world->before))));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // 1. The reader against simdjson's full parser.
    const JsonText json(bytes);
    const promptdocument::Decoded imported = promptdocument::decode(json, readingTime, promptdocument::Mode::AllOrNothing);
    simdjson::dom::parser parser;
    const simdjson::error_code domError = parser.parse(reinterpret_cast<const char *>(data), size).error();
    const bool notJson = imported.error && imported.error->startsWith(QStringLiteral("the text is not JSON"));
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

    // 3. Loading keeps the records read before the first refused element, and nothing if the text is not JSON
    //    (unless nesting too deep to follow ended the load: then the records before it stay).
    const promptdocument::Decoded loaded = promptdocument::decode(json, readingTime, promptdocument::Mode::KeepReadPrompts);
    if (!imported.error)
        check(!loaded.error && same(loaded.prompts, imported.prompts), "load and import disagree on a good document");
    const bool tooDeep = notJson && imported.error->endsWith(json::errorText(simdjson::DEPTH_ERROR));
    if (notJson)
        check(loaded.error && (tooDeep || loaded.prompts.isEmpty()), "load kept prompts of a text that is not JSON");

    // 4. The store: replaced by exactly the records read, or untouched. (The pasted text is Unicode: bytes that
    //    are not UTF-8 arrive as replacement characters.)
    const QString text = QString::fromUtf8(bytes);
    const promptdocument::Decoded expected = promptdocument::decode(JsonText(text), readingTime, promptdocument::Mode::AllOrNothing);
    const QList<Prompt> previous = world->store->prompts();
    const bool accepted = QCoro::waitFor(world->store->importJson(text));
    check(accepted == !expected.error, "importJson and the reader disagree");
    check(same(world->store->prompts(), accepted ? expected.prompts : previous), "the store was neither replaced nor untouched");
    if (accepted && world->store->prompts().size() > 1000) {
        // Keep the store small so every run stays quick.
        check(QCoro::waitFor(world->store->importJson(QString::fromUtf8(promptdocument::encode(world->before)))), "reset failed");
    }
    return 0;
}
