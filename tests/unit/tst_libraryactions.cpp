/*
 * Runs the library page's actions against a real PromptStore in a temporary folder, with scripted
 * dialogs, recorded notices and a test clipboard around it. A test prepares the library, sets the
 * answers the dialogs will give, runs an action and then compares the store, the clipboard, the
 * notices and the analytics events. The longer actions are coroutines, and QCoro::waitFor keeps
 * the checks behind their end. Event lists are mostly compared whole and in order, so events
 * caused by the preparation have to be cleared first. The fakes and the store are set up anew
 * before each test row, and the actions hold plain pointers to them.
 */
#include "dialogs.h"
#include "libraryactions.h"
#include "memorysettingsstore.h"
#include "prompteditorform.h"

#include "model/templatevariables.h"
#include "picker/templatevalues.h"
#include "services/analyticsservice.h"
#include "services/recordinganalyticsclient.h"
#include "store/promptfile.h"
#include "store/promptlistmodel.h"
#include "store/promptstore.h"
#include "storetesthelpers.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace lumarquill;
using namespace Qt::StringLiterals;
using Event = RecordedAnalyticsEvent;
using storetest::TestClipboard;
using storetest::TestFolders;

namespace
{
// Answers each dialog as the test scripted it. The editor runs the real form rules on the scripted texts.
class ScriptedDialogs : public Dialogs
{
public:
    // The texts as a person would type them, untrimmed and with the tags in one string, so that
    // trimming and splitting are left to the form.
    struct EditorInput {
        QString title, content, tags;
    };

    // The body never suspends, so the answer is ready as soon as the flow asks for it. The order
    // inside matters: the opening is noted, then the library may change, and only then is the form
    // filled. The prompt is a parameter by value, so that change cannot alter what the form
    // receives.
    QCoro::Task<std::optional<Prompt>> editPrompt(std::optional<Prompt> prompt) override
    {
        ++editorOpenings;
        openedWith.append(prompt);
        if (whileEditing)
            whileEditing();
        PromptEditorForm form;
        form.setPrompt(prompt);
        if (!editorInput) {
            // Without scripted input the editor ends with no prompt. The flag decides whether the
            // form's own cancel() runs first or the empty answer comes alone.
            if (cancelEditorWithButton)
                form.cancel();
            co_return std::nullopt;
        }
        // The form may refuse the texts, for example a title of three spaces. The flow then
        // receives an empty optional, just as it does after a cancel.
        co_return form.submitPrompt(editorInput->title, editorInput->content, editorInput->tags);
    }
    // The title and message are kept as one pair per call, so a test can compare the exact wording
    // and also see that the question was asked once.
    QCoro::Task<bool> confirm(QString title, QString message) override
    {
        confirmations.append({title, message});
        co_return confirmAnswer;
    }
    // The names come from the real extractVariables(), but the filled text is scripted and not
    // worked out from the values. A test that sets both must keep them in step, as "Hi Ada" with
    // the value "Ada" for "Hi {name}".
    QCoro::Task<std::optional<FilledTemplate>> fillVariables(QString content) override
    {
        filledContents.append(content);
        if (!fillAnswer)
            co_return std::nullopt;
        co_return FilledTemplate{*fillAnswer, extractVariables(content), fillValues};
    }
    QCoro::Task<std::optional<QString>> importText() override { co_return importAnswer; }

    // Unset means that the editor is closed without saving.
    std::optional<EditorInput> editorInput;
    std::function<void()> whileEditing; // what happens to the library while the editor is open
    bool cancelEditorWithButton = true;
    int editorOpenings = 0;
    // Holds the record handed to the editor at each opening, which is how a test tells two records
    // with the same id apart.
    QList<std::optional<Prompt>> openedWith;
    // False by default, so a test that expects a deletion has to agree to it explicitly.
    bool confirmAnswer = false;
    QList<QStringList> confirmations;
    // Unset means that the fill dialog was cancelled, whatever fillValues holds.
    std::optional<QString> fillAnswer;
    QStringList fillValues; // what was typed, one per name
    QStringList filledContents;
    // Unset means that the import dialog was dismissed; a blank string is text that was handed
    // over with nothing in it.
    std::optional<QString> importAnswer;
};

// Both kinds of notice add their text to one list, but only a notice with a button adds a label.
// An empty actionLabels beside a text therefore shows that the notice was a plain one.
class RecordingNotices : public Notices
{
public:
    void show(const QString &text) override { shown.append(text); }
    void showWithAction(const QString &text, const QString &actionLabel, std::function<void()> action) override
    {
        shown.append(text);
        actionLabels.append(actionLabel);
        // The action is stored and not run, so a test can first look at the state before the
        // button is pressed and can then press it more than once.
        lastAction = std::move(action);
    }
    QStringList shown;
    QStringList actionLabels;
    std::function<void()> lastAction;
};

// The creation time is fixed and there is no update time, so two records made with the same
// arguments compare equal whenever the test runs. The optional from fromFields() is read
// unchecked, which holds because the date is a valid constant.
Prompt makePrompt(const QString &id, const QString &title, const QString &content, const QStringList &tags = {}, bool favorite = false)
{
    return Prompt(id, title, content, tags, *Timestamp::fromFields(2024, 3, 5, 9, 7, 0, 0), std::nullopt, favorite);
}
}

class TestLibraryActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filterAndPagerEvents();
    void pagerDoesNothingAtTheEnds();
    void newPromptSendsCreatedTwice();
    void newPromptCancelledOrPageGone();
    void editSendsEditedTwice();
    void editSplitsOnlyTheTagsTyped_data();
    void editSplitsOnlyTheTagsTyped();
    void deleteOnlyAfterConfirming_data();
    void deleteOnlyAfterConfirming();
    void deleteIsUndone_data();
    void deleteIsUndone();
    void duplicateReportsTheOriginal();
    void favoriteReportsTheNewMark();
    void copyPutsContentOnClipboard();
    void copyFailureSendsNothing();
    void copyWithVariables_data();
    void copyWithVariables();
    void valuesAreKeptOnlyOnceTheFillIsCopied_data();
    void valuesAreKeptOnlyOnceTheFillIsCopied();
    void cardActsOnItsOwnRecord_data();
    void cardActsOnItsOwnRecord();
    void editOfARecordChangedMeanwhile_data();
    void editOfARecordChangedMeanwhile();
    void exportReportsFileOrFailure();
    void importOutcomes_data();
    void importOutcomes();
    void importIsUndone_data();
    void importIsUndone();

private:
    void addLibrary(int count);

    // Members are destroyed in reverse order of declaration. The actions and the store therefore
    // have to stay below the folder, the fakes and the dialogs they point to.
    std::unique_ptr<QTemporaryDir> m_dir;
    TestFolders m_folders;
    TestClipboard m_clipboard;
    ScriptedDialogs m_dialogs;
    RecordingNotices m_notices;
    std::unique_ptr<PromptStore> m_store;
    std::unique_ptr<LibraryActions> m_actions;
    std::shared_ptr<RecordingAnalyticsClient> m_analytics;
    // The actions ask for the language through a lambda that reads this field, so a test can
    // change it after init() and the next text follows.
    bool m_chinese = false;
};

// The store comes before the actions because they take its address. Everything they point to must
// be in its starting state by then.
void TestLibraryActions::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.applicationSupportFolder = m_dir->path() + QStringLiteral("/data");
    m_folders.documentsFolder = m_dir->path() + QStringLiteral("/Documents");
    m_folders.downloadsFolder = m_dir->path() + QStringLiteral("/Downloads");
    // The fakes are emptied by assignment and stay at the same address. This also drops answers
    // and callbacks left by the row before, including lambdas that refer to locals of a finished
    // test.
    m_clipboard = {};
    m_dialogs = {};
    m_notices = {};
    m_chinese = false;
    m_store = std::make_unique<PromptStore>(PromptStore::Dependencies{.folders = &m_folders, .clipboard = &m_clipboard});
    m_actions = std::make_unique<LibraryActions>(LibraryActions::Dependencies{
        .store = m_store.get(), .dialogs = &m_dialogs, .notices = &m_notices, .clipboard = &m_clipboard,
        .isChinese = [this] { return m_chinese; }});
    // The dependencies above name no analytics client. The recorder is put in place by this static
    // call, and the returned pointer is how the tests read it.
    m_analytics = RecordingAnalyticsClient::install();
}

void TestLibraryActions::cleanup()
{
    // The actions hold a raw pointer to the store, so they go first. The temporary folder outlives
    // both and is replaced only by the next init().
    m_actions.reset();
    m_store.reset();
}

// Fills the store with records whose contents follow from their number: id-0, id-1 and id-2 are
// favourites, even numbers carry the tag "even" and odd ones "odd". With a count of 0 it only
// clears the events.
void TestLibraryActions::addLibrary(int count)
{
    for (int i = 0; i < count; ++i)
        m_store->addPrompt(makePrompt(QStringLiteral("id-%1").arg(i), QStringLiteral("Prompt %1").arg(i),
                                      QStringLiteral("Body %1").arg(i), {i % 2 ? QStringLiteral("odd") : QStringLiteral("even")}, i < 3));
    // Adding is preparation. Clearing here lets a test list just the events of the action it is
    // about.
    m_analytics->clear();
}

void TestLibraryActions::filterAndPagerEvents()
{
    // Twelve records make two pages, which the pager calls at the end need in order to move at
    // all.
    addLibrary(12);
    m_actions->search(QStringLiteral("b"));
    m_actions->search(QStringLiteral("bo"));
    m_actions->search(QString()); // emptied from the keyboard: no event
    // Spaces count as typed text: the event gives the raw length 2, not a trimmed 0.
    m_actions->search(QStringLiteral("  "));
    m_actions->clearSearch();
    // The tag goes on and then off again. Left on, it would keep only the six odd records of the
    // twelve, and the page totals expected below would no longer hold.
    m_actions->toggleTag(QStringLiteral("odd"));
    m_actions->toggleTag(QStringLiteral("odd"));
    // The chip and the filter switch send events with different names and property keys but turn
    // the same setting. The chip turns it on (enabled true) and the switch turns it off again
    // (show_only_favorites false), so the pager works on the whole library.
    m_actions->toggleFavoriteChip();
    m_actions->toggleFavoritesFilter();
    // No tag is selected at this point, and the event is still expected.
    m_actions->selectAllTags();
    // The page in a pager event is the one arrived at: 2 after going forward from 1, then 1 after
    // going back.
    m_actions->nextPage();
    m_actions->previousPage();

    const QList<Event> expected{
        Event::event(QStringLiteral("search_performed"), {{QStringLiteral("query_length"), 1}}),
        Event::event(QStringLiteral("search_performed"), {{QStringLiteral("query_length"), 2}}),
        Event::event(QStringLiteral("search_performed"), {{QStringLiteral("query_length"), 2}}),
        Event::event(QStringLiteral("search_cleared")),
        Event::event(QStringLiteral("tag_filter_toggled"), {{QStringLiteral("tag"), QStringLiteral("odd")}, {QStringLiteral("selected"), true}}),
        Event::event(QStringLiteral("tag_filter_toggled"), {{QStringLiteral("tag"), QStringLiteral("odd")}, {QStringLiteral("selected"), false}}),
        Event::event(QStringLiteral("favorite_filter_toggled"), {{QStringLiteral("enabled"), true}}),
        Event::event(QStringLiteral("favorites_filter_toggled"), {{QStringLiteral("show_only_favorites"), false}}),
        Event::event(QStringLiteral("all_tags_filter_selected")),
        Event::event(QStringLiteral("next_page_clicked"), {{QStringLiteral("page"), 2}, {QStringLiteral("total_pages"), 2}}),
        Event::event(QStringLiteral("previous_page_clicked"), {{QStringLiteral("page"), 1}, {QStringLiteral("total_pages"), 2}}),
    };
    QCOMPARE(m_analytics->events(), expected);
    QCOMPARE(m_store->searchText(), QString());
    QCOMPARE(m_store->searchQuery(), QString());
}

void TestLibraryActions::pagerDoesNothingAtTheEnds()
{
    m_actions->nextPage();
    m_actions->previousPage();
    // Eleven records give two pages. The first call below moves from 1 to 2, and the second has
    // nowhere to go, so a single event is expected.
    addLibrary(11);
    m_actions->nextPage();
    m_actions->nextPage(); // already on the last page
    QCOMPARE(m_store->currentPage(), 2);
    QCOMPARE(m_analytics->eventNames(), QStringList{QStringLiteral("next_page_clicked")});
}

void TestLibraryActions::newPromptSendsCreatedTwice()
{
    addLibrary(11);
    // The test leaves the first page so that the return to it after creating a prompt can be seen.
    m_store->nextPage();
    QObject page;
    // The tags field is cut at the ASCII comma and at the full-width one. The blank piece is
    // dropped, "ai " is trimmed and falls away as a repeat of "ai", and "AI" stays because case
    // counts. Four tags remain.
    m_dialogs.editorInput = ScriptedDialogs::EditorInput{QStringLiteral("  Summary  "), QStringLiteral("\n\nSay {it}  "),
                                                         QStringLiteral("ai, , AI,ai ,写作，翻译")};
    QCoro::waitFor(m_actions->createPromptFlow(&page));

    // A new prompt goes to the end of the list, after the eleven already there.
    const Prompt created = m_store->prompts().last();
    QCOMPARE(created.title(), QStringLiteral("Summary"));
    QCOMPARE(created.content(), QStringLiteral("Say {it}"));
    QCOMPARE(created.tags(), (QStringList{QStringLiteral("ai"), QStringLiteral("AI"), QStringLiteral("写作"), QStringLiteral("翻译")}));
    QVERIFY(created.updatedAt().has_value());
    QVERIFY(!created.favorite());
    QCOMPARE(m_store->currentPage(), 1);
    // The lengths are those of the typed texts before trimming: two spaces on each side of
    // "Summary" make 11, and two line breaks, eight characters and two spaces make 12. The tags
    // are counted after splitting, which gives 4. The bare event that follows is the page's own.
    const QList<Event> expected{
        Event::event(QStringLiteral("new_prompt_button_clicked")),
        Event::event(QStringLiteral("new_prompt_created"),
                     {{QStringLiteral("title_length"), 11}, {QStringLiteral("content_length"), 12}, {QStringLiteral("tags_count"), 4}}),
        Event::event(QStringLiteral("new_prompt_created")),
    };
    QCOMPARE(m_analytics->events(), expected);
}

void TestLibraryActions::newPromptCancelledOrPageGone()
{
    {
        QObject page;
        // No editor input is set after init(), so the dialog is cancelled and the flow ends
        // without a prompt.
        QCoro::waitFor(m_actions->createPromptFlow(&page));
        QCOMPARE(m_analytics->eventNames(), (QStringList{QStringLiteral("new_prompt_button_clicked"), QStringLiteral("new_prompt_cancelled")}));
    }
    {
        // Validation keeps the editor open; a title of spaces is not a title.
        PromptEditorForm form;
        // The form is used directly here, so an event from it would be the only one in the list. A
        // refused submit must leave the list empty.
        m_analytics->clear();
        QVERIFY(!form.submitPrompt(QStringLiteral("   "), QStringLiteral("x"), QString()));
        QVERIFY(form.titleInvalid());
        QVERIFY(!form.contentInvalid());
        QVERIFY(m_analytics->events().isEmpty());
    }
    // The page is gone by the time the editor yields: the prompt is dropped and the page's own event is not sent.
    m_dialogs.editorInput = ScriptedDialogs::EditorInput{QStringLiteral("T"), QStringLiteral("C"), QString()};
    m_analytics->clear();
    const int before = int(m_store->prompts().size());
    // QPointer turns null when its object is destroyed.
    QPointer<QObject> gone;
    {
        // The page lives only inside this block, so the flow below is given a null context. That
        // stands in for a page closed while the editor was open.
        QObject page;
        gone = &page;
    }
    QCoro::waitFor(m_actions->createPromptFlow(gone.data()));
    QCOMPARE(int(m_store->prompts().size()), before);
    // The created event that is left belongs to the form, which had accepted the texts; compare
    // the two in newPromptSendsCreatedTwice().
    QCOMPARE(m_analytics->eventNames(), (QStringList{QStringLiteral("new_prompt_button_clicked"), QStringLiteral("new_prompt_created")}));
}

void TestLibraryActions::editSendsEditedTwice()
{
    addLibrary(3);
    // A copy taken before the edit, needed later to check which fields were carried over.
    const Prompt original = m_store->prompts().at(1);
    m_dialogs.editorInput = ScriptedDialogs::EditorInput{original.title(), QStringLiteral("New body"), QStringLiteral("a, b")};
    QCoro::waitFor(m_actions->editPromptFlow(original));

    // Reading the same index again also checks that an edit leaves the record in its place. The
    // id, the creation time and the mark come from the original, as the form has no input for
    // them.
    const Prompt edited = m_store->prompts().at(1);
    QCOMPARE(edited.id(), original.id());
    QCOMPARE(edited.createdAt(), original.createdAt());
    QCOMPARE(edited.favorite(), original.favorite());
    QCOMPARE(edited.content(), QStringLiteral("New body"));
    // The detailed event carries the sizes of the typed texts, 8 for "New body", and two tags. The
    // second event carries the id alone.
    const QList<Event> expected{
        Event::event(QStringLiteral("prompt_edit_started"), {{QStringLiteral("prompt_id"), original.id()}}),
        Event::event(QStringLiteral("prompt_edited"), {{QStringLiteral("prompt_id"), original.id()},
                                                       {QStringLiteral("title_length"), original.title().size()},
                                                       {QStringLiteral("content_length"), 8},
                                                       {QStringLiteral("tags_count"), 2}}),
        Event::event(QStringLiteral("prompt_edited"), {{QStringLiteral("prompt_id"), original.id()}}),
    };
    QCOMPARE(m_analytics->events(), expected);

    m_analytics->clear();
    // Without input the next opening is cancelled, so the now outdated original is never written
    // back to the store.
    m_dialogs.editorInput.reset();
    QCoro::waitFor(m_actions->editPromptFlow(original));
    QCOMPARE(m_analytics->eventNames(), (QStringList{QStringLiteral("prompt_edit_started"), QStringLiteral("prompt_edit_cancelled")}));
}

void TestLibraryActions::editSplitsOnlyTheTagsTyped_data()
{
    QTest::addColumn<QStringList>("saved"); // the prompt's tags when the editor opens
    QTest::addColumn<QString>("added"); // typed after the field's own text; empty: the field left as it was
    QTest::addColumn<QStringList>("tags");

    // These saved tags hold wide separators inside them. Split plainly, the first would become two
    // tags and the second three.
    const QStringList saved { QStringLiteral("写作，翻译"), QStringLiteral("a、b；c"), QStringLiteral("code") };
    QTest::newRow("left as it was") << saved << QString() << saved;
    // The untouched part keeps its three tags whole, while the typed part is cut at the wide
    // comma, giving five in all.
    QTest::newRow("a tag typed after them") << saved << QStringLiteral(", 新，旧")
                                            << (saved + QStringList { QStringLiteral("新"), QStringLiteral("旧") });
    // The typed piece is first compared with the saved tags as a whole. It matches one, so it is
    // neither split nor added a second time.
    QTest::newRow("a saved tag typed again is the same tag") << saved << QStringLiteral(", 写作，翻译") << saved;
    // The addition starts with a wide comma and not an ASCII one, so it runs on from the saved
    // tag. The joined piece matches no saved tag and is cut into three.
    QTest::newRow("a saved tag edited is split") << QStringList { QStringLiteral("写作，翻译") } << QStringLiteral("，润色")
                                                 << QStringList { QStringLiteral("写作"), QStringLiteral("翻译"), QStringLiteral("润色") };
    // A tag with an ASCII comma cannot be told from two tags in the field's text, so it is split
    // even when nothing was typed.
    QTest::newRow("a saved tag holding an ASCII comma splits, as before")
        << QStringList { QStringLiteral("x,y") } << QString() << QStringList { QStringLiteral("x"), QStringLiteral("y") };
    QTest::newRow("no saved tags") << QStringList {} << QStringLiteral("写作、翻译")
                                   << QStringList { QStringLiteral("写作"), QStringLiteral("翻译") };
}

void TestLibraryActions::editSplitsOnlyTheTagsTyped()
{
    QFETCH(QStringList, saved);
    QFETCH(QString, added);
    QFETCH(QStringList, tags);
    const Prompt prompt = Prompt::createNew().copyWith({ .title = QStringLiteral("T"), .content = QStringLiteral("C"), .tags = saved });
    PromptEditorForm form;
    form.setPrompt(prompt);
    // Appending to the form's own initial text imitates typing at the end of the field. Title and
    // content go back unchanged, so the tags alone decide the outcome.
    const std::optional<Prompt> result = form.submitPrompt(form.initialTitle(), form.initialContent(), form.initialTags() + added);
    QVERIFY(result);
    QCOMPARE(result->tags(), tags);
}

void TestLibraryActions::deleteOnlyAfterConfirming_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("dialog");
    // The pair is the dialog's title and its message, in the order in which confirm() records
    // them.
    QTest::newRow("English, cancelled") << false << false << QStringList{QStringLiteral("Delete Prompt"), QStringLiteral("Delete \"Prompt 1\"?")};
    QTest::newRow("Chinese, confirmed") << true << true << QStringList{QStringLiteral("删除提示词"), QStringLiteral("确定删除“Prompt 1”吗？")};
}

void TestLibraryActions::deleteOnlyAfterConfirming()
{
    QFETCH(bool, chinese);
    QFETCH(bool, confirm);
    QFETCH(QStringList, dialog);
    addLibrary(12);
    // The test starts from page 2 to show whether the action moves the pager.
    m_store->nextPage();
    m_chinese = chinese;
    m_dialogs.confirmAnswer = confirm;
    QCoro::waitFor(m_actions->deletePromptFlow(*m_store->promptById(QStringLiteral("id-1"))));

    QCOMPARE(m_dialogs.confirmations, QList<QStringList>{dialog});
    QCOMPARE(m_store->promptById(QStringLiteral("id-1")).has_value(), !confirm);
    // The eleven records left after a deletion still fill two pages, so page 1 comes from a
    // deliberate return to the start and not from page 2 having vanished. A cancelled deletion
    // leaves the person where they were.
    QCOMPARE(m_store->currentPage(), confirm ? 1 : 2);
    // A cancelled deletion sends no event, not even one for the question.
    const QList<Event> expected = confirm ? QList<Event>{Event::event(QStringLiteral("prompt_deleted"), {{QStringLiteral("prompt_id"), QStringLiteral("id-1")}})}
                                          : QList<Event>{};
    QCOMPARE(m_analytics->events(), expected);
}

void TestLibraryActions::deleteIsUndone_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("notice");
    QTest::newRow("English, a record in the middle") << false << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << u"b"_s
                                                     << QStringList{u"Prompt deleted"_s, u"Undo"_s};
    // The record's old place is the end of the list here, so putting it back means appending it.
    QTest::newRow("Chinese, the last record") << true << QStringList{u"a"_s, u"b"_s, u"c"_s} << u"c"_s
                                              << QStringList{u"已删除提示词"_s, u"撤销"_s};
    // A delete takes every record of its id; each goes back to its own place.
    QTest::newRow("two records of one id") << false << QStringList{u"a"_s, u"x"_s, u"b"_s, u"c"_s, u"x"_s, u"d"_s} << u"x"_s
                                           << QStringList{u"Prompt deleted"_s, u"Undo"_s};
}

void TestLibraryActions::deleteIsUndone()
{
    QFETCH(bool, chinese);
    QFETCH(QStringList, ids);
    QFETCH(QString, deleted);
    QFETCH(QStringList, notice);
    for (int i = 0; i < ids.size(); ++i) {
        // Each record with times of its own and a mark, so that a record put back anew would show.
        const Prompt prompt(ids[i], u"Prompt %1"_s.arg(i), u"Body %1"_s.arg(i), {u"t%1"_s.arg(i)},
                            *Timestamp::fromFields(2024, 3, 5, 9, 7, i, 0), *Timestamp::fromFields(2024, 4, 1, 10, 0, i, 123), i % 2 == 1);
        m_store->addPrompt(prompt);
    }
    // The file has to match the library before its bytes are read; otherwise there would be
    // nothing firm to compare the undone state with.
    QCoro::waitFor(m_store->save());
    const QList<Prompt> before = m_store->prompts();
    const QString file = *m_store->promptFilePath();
    const QByteArray bytesBefore = storetest::readBytes(file);
    m_analytics->clear();
    m_chinese = chinese;
    m_dialogs.confirmAnswer = true;

    // The lookup returns one record, but the deletion goes by its id, so the check below covers a
    // possible second record as well.
    QCoro::waitFor(m_actions->deletePromptFlow(*m_store->promptById(deleted)));
    QVERIFY(!m_store->promptById(deleted));
    QCOMPARE(m_notices.shown, QStringList{notice[0]});
    QCOMPARE(m_notices.actionLabels, QStringList{notice[1]});
    QVERIFY(m_notices.lastAction);

    m_notices.lastAction();
    // Comparing whole lists covers contents and order. In the row a, x, b, c, x, d the deletion
    // leaves four records, and both x must return to indexes 1 and 4.
    QCOMPARE(m_store->prompts(), before);
    // Undo returns before its save has finished. The macro runs the event loop until the store has
    // nothing left to write, and only then can the file be compared.
    QTRY_VERIFY(!m_store->hasUnsavedChanges());
    // Equal bytes mean that the times and marks came back exactly, with no new update time given
    // to the restored record.
    QCOMPARE(storetest::readBytes(file), bytesBefore);
    const AnalyticsProperties id{{u"prompt_id"_s, deleted}};
    QCOMPARE(m_analytics->events(), (QList<Event>{Event::event(u"prompt_deleted"_s, id), Event::event(u"prompt_delete_undone"_s, id)}));

    // Chosen again (the bar is gone by then, but a late press must not double the record).
    m_notices.lastAction();
    QCOMPARE(m_store->prompts(), before);
    // The second press adds no event either, so the count stays at the deletion and its one undo.
    QCOMPARE(m_analytics->events().size(), 2);
}

void TestLibraryActions::duplicateReportsTheOriginal()
{
    addLibrary(2);
    m_actions->duplicatePrompt(m_store->prompts().first());
    // The copy is appended and has an id of its own, while the event below names the record it was
    // made from.
    const Prompt copy = m_store->prompts().last();
    QVERIFY(copy.id() != QStringLiteral("id-0"));
    QCOMPARE(copy.title(), QStringLiteral("Prompt 0"));
    QCOMPARE(m_analytics->events(),
             QList<Event>{Event::event(QStringLiteral("prompt_duplicated"), {{QStringLiteral("prompt_id"), QStringLiteral("id-0")}})});
}

void TestLibraryActions::favoriteReportsTheNewMark()
{
    addLibrary(3); // id-0 is a favourite
    // The card passes the record as it was before the change. The event carries the opposite of
    // its mark, here false for a record that was a favourite.
    m_actions->toggleFavorite(m_store->prompts().first());
    QVERIFY(!m_store->promptById(QStringLiteral("id-0"))->favorite());
    // Losing the mark does not move the record in the list.
    QCOMPARE(m_store->prompts().first().id(), QStringLiteral("id-0"));
    QCOMPARE(m_analytics->events(),
             QList<Event>{Event::event(QStringLiteral("prompt_favorite_toggled"),
                                       {{QStringLiteral("prompt_id"), QStringLiteral("id-0")}, {QStringLiteral("favorited"), false}})});
}

void TestLibraryActions::copyPutsContentOnClipboard()
{
    const QString content = QStringLiteral("翻译 {text} please");
    m_store->addPrompt(makePrompt(QStringLiteral("p"), QStringLiteral("T"), content));
    m_analytics->clear();
    // The language is switched after the actions were built, so this also shows that they ask for
    // it at the time of the notice.
    m_chinese = true;
    QObject card;
    QCoro::waitFor(m_actions->copyPromptFlow(&card, m_store->prompts().first()));
    // The plain copy leaves the placeholder in braces as it is and opens no fill dialog. The
    // expected content_length is that of this same text, 16.
    QCOMPARE(m_clipboard.texts, QStringList{content});
    QCOMPARE(m_notices.shown, QStringList{QStringLiteral("已复制到剪贴板")});
    QCOMPARE(m_analytics->events(), QList<Event>{Event::event(QStringLiteral("prompt_copied"),
                                                              {{QStringLiteral("prompt_id"), QStringLiteral("p")},
                                                               {QStringLiteral("content_length"), content.size()}})});
}

void TestLibraryActions::copyFailureSendsNothing()
{
    m_store->addPrompt(makePrompt(QStringLiteral("p"), QStringLiteral("T"), QStringLiteral("C")));
    m_analytics->clear();
    m_clipboard.failure = QStringLiteral("clipboard busy");
    QObject card;
    // The failure ends the flow without a notice, an event or an exception reaching the test.
    QCoro::waitFor(m_actions->copyPromptFlow(&card, m_store->prompts().first()));
    // The content has no placeholder, so this flow goes straight to the clipboard. Its start event
    // is sent before the copy is tried and is therefore the one event left.
    QCoro::waitFor(m_actions->copyWithVariablesFlow(&card, m_store->prompts().first()));
    QVERIFY(m_notices.shown.isEmpty());
    QCOMPARE(m_analytics->eventNames(), QStringList{QStringLiteral("prompt_variable_copy_started")});
}

void TestLibraryActions::copyWithVariables_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<std::optional<QString>>("fillAnswer");
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<std::optional<QString>>("copied");

    // The unset fill answer would cancel the copy if the dialog were asked. The copied text thus
    // shows that it was passed over.
    QTest::newRow("no placeholders: copied at once") << QStringLiteral("Plain text") << std::optional<QString>() << false
                                                     << std::optional(QStringLiteral("Plain text"));
    QTest::newRow("filled") << QStringLiteral("Hi {name}") << std::optional(QStringLiteral("Hi Ada")) << true
                            << std::optional(QStringLiteral("Hi Ada"));
    QTest::newRow("cancelled") << QStringLiteral("Hi {name}") << std::optional<QString>() << true << std::optional<QString>();
}

void TestLibraryActions::copyWithVariables()
{
    QFETCH(QString, content);
    QFETCH(std::optional<QString>, fillAnswer);
    QFETCH(bool, dialogShown);
    QFETCH(std::optional<QString>, copied);

    m_store->addPrompt(makePrompt(QStringLiteral("p"), QStringLiteral("T"), content));
    m_analytics->clear();
    m_dialogs.fillAnswer = fillAnswer;
    QObject card;
    QCoro::waitFor(m_actions->copyWithVariablesFlow(&card, m_store->prompts().first()));

    // An empty list shows that the dialog was not opened at all, which the copied text alone would
    // not prove.
    QCOMPARE(m_dialogs.filledContents, dialogShown ? QStringList{content} : QStringList{});
    // The start event is expected in all rows, a cancelled one included. Only a completed copy
    // adds the second event and a notice.
    QList<Event> expected{Event::event(QStringLiteral("prompt_variable_copy_started"), {{QStringLiteral("prompt_id"), QStringLiteral("p")}})};
    if (copied) {
        QCOMPARE(m_clipboard.texts, QStringList{*copied});
        QCOMPARE(m_notices.shown, QStringList{QStringLiteral("Variables replaced and copied")});
        expected.append(Event::event(QStringLiteral("prompt_variable_copied"),
                                     {{QStringLiteral("prompt_id"), QStringLiteral("p")}, {QStringLiteral("content_length"), copied->size()}}));
    } else {
        QVERIFY(m_clipboard.texts.isEmpty());
        QVERIFY(m_notices.shown.isEmpty());
    }
    QCOMPARE(m_analytics->events(), expected);
}

void TestLibraryActions::valuesAreKeptOnlyOnceTheFillIsCopied_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("clipboardFails");
    QTest::addColumn<bool>("keeping");
    QTest::addColumn<QStringList>("kept");

    // All three conditions have to hold for a value to be kept; each row below breaks exactly one
    // of them.
    QTest::newRow("copied") << false << false << true << QStringList{u"Ada"_s};
    QTest::newRow("cancelled") << true << false << true << QStringList{};
    QTest::newRow("clipboard failed") << false << true << true << QStringList{};
    QTest::newRow("turned off") << false << false << false << QStringList{};
}

void TestLibraryActions::valuesAreKeptOnlyOnceTheFillIsCopied()
{
    QFETCH(bool, cancelled);
    QFETCH(bool, clipboardFails);
    QFETCH(bool, keeping);
    QFETCH(QStringList, kept);

    MemorySettingsStore settings;
    picker::TemplateValues values(std::nullopt, {.settings = &settings});
    values.setEnabled(keeping);
    // This replaces the actions from init(), which were built without a place to keep values. The
    // rest of the dependencies are the same.
    m_actions = std::make_unique<LibraryActions>(LibraryActions::Dependencies{
        .store = m_store.get(), .dialogs = &m_dialogs, .notices = &m_notices, .clipboard = &m_clipboard,
        .isChinese = [this] { return m_chinese; }, .values = &values});
    m_store->addPrompt(makePrompt(u"p"_s, u"T"_s, u"Hi {name}"_s));
    m_analytics->clear();
    if (!cancelled)
        m_dialogs.fillAnswer = u"Hi Ada"_s;
    // The typed value is set even in the cancelled row, where the unset answer keeps it from being
    // used.
    m_dialogs.fillValues = {u"Ada"_s};
    if (clipboardFails)
        m_clipboard.failure = u"no clipboard"_s;
    QObject card;
    QCoro::waitFor(m_actions->copyWithVariablesFlow(&card, m_store->prompts().first()));

    // Keeping is turned on again before reading. In the "turned off" row an empty list then means
    // that nothing was stored, not that a switched-off object held it back.
    values.setEnabled(true);
    QCOMPARE(values.valuesFor(u"name"_s), kept);
    // The value itself is never part of an event.
    for (const Event &event : m_analytics->events())
        QVERIFY2(!event.properties || !event.properties->toDebugString().contains(u"Ada"_s), qPrintable(event.name));
    // The actions point to values, a local that ends with this method. They must go now, as
    // cleanup() would come too late.
    m_actions.reset();
}

void TestLibraryActions::cardActsOnItsOwnRecord_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("copy") << QStringLiteral("copy");
    QTest::newRow("copy with variables") << QStringLiteral("variables");
    QTest::newRow("edit") << QStringLiteral("edit");
    QTest::newRow("delete") << QStringLiteral("delete");
    QTest::newRow("duplicate") << QStringLiteral("duplicate");
    QTest::newRow("favourite") << QStringLiteral("favourite");
}

void TestLibraryActions::cardActsOnItsOwnRecord()
{
    // An import may bring two records with one id. The second card's actions work on the second record; an edit
    // changes that record alone, while the store's rules pick the others' records (the first for a favourite,
    // all for a delete).
    QFETCH(QString, action);
    const QString id = QStringLiteral("same");
    // The two records share only the id. Titles, contents, tags, marks and times all differ, so
    // acting on the wrong one shows in the checks.
    const Prompt first = makePrompt(id, QStringLiteral("First"), QStringLiteral("Hello {name}"), {QStringLiteral("a")}, true);
    const Prompt second = Prompt(id, QStringLiteral("Second"), QStringLiteral("No placeholders here"), {QStringLiteral("b")},
                                 *Timestamp::fromFields(2023, 1, 2, 3, 4, 5, 0), std::nullopt, false);
    m_store->addPrompt(first);
    m_store->addPrompt(second);
    m_analytics->clear();
    // What the second card holds: its row of the page model.
    const QAbstractItemModel *page = m_store->pageModel();
    // Row 1 of the page is the second record. The value comes out of the model itself, because a
    // lookup by id could not say which of the two was meant.
    const Prompt card = page->data(page->index(1, 0), PromptListModel::PromptRole).value<Prompt>();
    QCOMPARE(card, second);
    const AnalyticsProperties promptId{{QStringLiteral("prompt_id"), id}};
    QObject cardItem;

    if (action == QStringLiteral("copy")) {
        QCoro::waitFor(m_actions->copyPromptFlow(&cardItem, card));
        QCOMPARE(m_clipboard.texts, QStringList{second.content()});
        QCOMPARE(m_analytics->events(), QList<Event>{Event::event(QStringLiteral("prompt_copied"),
                                                                  {{QStringLiteral("prompt_id"), id},
                                                                   {QStringLiteral("content_length"), second.content().size()}})});
    } else if (action == QStringLiteral("variables")) {
        // The first record's placeholder would open the fill dialog; the second's content is copied as it is.
        QCoro::waitFor(m_actions->copyWithVariablesFlow(&cardItem, card));
        QVERIFY(m_dialogs.filledContents.isEmpty());
        QCOMPARE(m_clipboard.texts, QStringList{second.content()});
        QCOMPARE(m_analytics->events().last(), Event::event(QStringLiteral("prompt_variable_copied"),
                                                            {{QStringLiteral("prompt_id"), id},
                                                             {QStringLiteral("content_length"), second.content().size()}}));
    } else if (action == QStringLiteral("edit")) {
        m_dialogs.editorInput = ScriptedDialogs::EditorInput{QStringLiteral("Second, edited"), second.content(), QStringLiteral("b")};
        QCoro::waitFor(m_actions->editPromptFlow(card));
        // The editor must receive the card's record; a lookup by id could have opened the first.
        QCOMPARE(m_dialogs.openedWith, QList<std::optional<Prompt>>{second});
        // The second record holds the edit, with its own creation time and mark; the first is untouched.
        QCOMPARE(m_store->prompts().size(), 2);
        QCOMPARE(m_store->prompts().at(0), first);
        const Prompt stored = m_store->prompts().at(1);
        QCOMPARE(stored.title(), QStringLiteral("Second, edited"));
        QCOMPARE(stored.createdAt(), second.createdAt());
        QCOMPARE(stored.favorite(), false);
        // A notice would mean that the record was not found and the edit was added back as a
        // further one.
        QVERIFY(m_notices.shown.isEmpty());
    } else if (action == QStringLiteral("delete")) {
        m_dialogs.confirmAnswer = true;
        QCoro::waitFor(m_actions->deletePromptFlow(card));
        // The question names the title on the card, "Second", although agreeing to it removes both
        // records. One event is sent, not one per record.
        QCOMPARE(m_dialogs.confirmations, (QList<QStringList>{{QStringLiteral("Delete Prompt"), QStringLiteral("Delete \"Second\"?")}}));
        QVERIFY(m_store->prompts().isEmpty());
        QCOMPARE(m_analytics->events(), QList<Event>{Event::event(QStringLiteral("prompt_deleted"), promptId)});
    } else if (action == QStringLiteral("duplicate")) {
        m_actions->duplicatePrompt(card);
        QCOMPARE(m_store->prompts().size(), 3);
        // The copy takes its mark from the second record, which is false, where the first record's
        // is true.
        const Prompt copy = m_store->prompts().last();
        QCOMPARE(copy.title(), second.title());
        QCOMPARE(copy.content(), second.content());
        QCOMPARE(copy.tags(), second.tags());
        QCOMPARE(copy.favorite(), second.favorite());
        QCOMPARE(m_analytics->events(), QList<Event>{Event::event(QStringLiteral("prompt_duplicated"), promptId)});
    } else if (action == QStringLiteral("favourite")) {
        // The event tells the mark the second card turns to; the store flips the first record.
        m_actions->toggleFavorite(card);
        // The first record's mark goes from true to false, while the event says true, the opposite
        // of the false on the card.
        QCOMPARE(m_store->prompts().at(0).favorite(), false);
        QCOMPARE(m_store->prompts().at(1), second);
        QCOMPARE(m_analytics->events(), QList<Event>{Event::event(QStringLiteral("prompt_favorite_toggled"),
                                                                  {{QStringLiteral("prompt_id"), id}, {QStringLiteral("favorited"), true}})});
    }
}

void TestLibraryActions::editOfARecordChangedMeanwhile_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("notices");

    const QString addedBack = QStringLiteral("The prompt you edited was removed by another program meanwhile; your edit is added back to the library.");
    // The expected titles are in store order, so a row tells an edit made in place from one added
    // at the end.
    QTest::newRow("nothing") << QString() << false << QStringList{u"A"_s, u"B, edited"_s, u"C"_s} << QStringList{};
    // The record another program's version replaced is still the one edited: the edit goes in its place (the
    // store keeps that version in a copy of the file and says so itself).
    QTest::newRow("changed") << u"changed"_s << false << QStringList{u"A"_s, u"B, edited"_s, u"C"_s} << QStringList{};
    // The edited prompt has no place to return to, so it comes last, after C.
    QTest::newRow("removed") << u"removed"_s << false << QStringList{u"A"_s, u"C"_s, u"B, edited"_s} << QStringList{addedBack};
    QTest::newRow("removed, in Chinese") << u"removed"_s << true << QStringList{u"A"_s, u"C"_s, u"B, edited"_s}
                                         << QStringList{u"您编辑的提示词已被其他程序删除，您的编辑已重新加入提示词库。"_s};
    // Of two records with the id, neither is the one shown: neither is overwritten.
    QTest::newRow("one id twice, both changed") << u"doubled"_s << false << QStringList{u"A"_s, u"B there"_s, u"C"_s, u"B there too"_s, u"B, edited"_s}
                                                << QStringList{addedBack};
}

void TestLibraryActions::editOfARecordChangedMeanwhile()
{
    // While the editor is open, the library may change under it (another program rewrote the prompt file and
    // the store took it in). Saving never drops the edit and never reports an edit that went nowhere.
    QFETCH(QString, meanwhile);
    QFETCH(bool, chinese);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, notices);
    m_chinese = chinese;
    // This is the record as the editor opened it. The changes made during editing do not touch
    // this copy, which is what the flow has to compare against.
    const Prompt shown = makePrompt(u"b"_s, u"B"_s, u"b body"_s);
    m_store->addPrompt(makePrompt(u"a"_s, u"A"_s, u"a body"_s));
    m_store->addPrompt(shown);
    m_store->addPrompt(makePrompt(u"c"_s, u"C"_s, u"c body"_s));
    // The lambda refers to locals of this test and runs inside waitFor() below, while they still
    // exist. The next init() drops it with the other answers.
    m_dialogs.whileEditing = [&] {
        if (meanwhile == u"changed"_s) {
            m_store->updatePrompt(shown.copyWith({.title = u"B there"_s}));
        } else if (meanwhile == u"removed"_s) {
            m_store->removePrompt(shown.id());
        } else if (meanwhile == u"doubled"_s) {
            // The first step alters the record in its place, and the second appends another with
            // the same id. Now two records carry the id and neither equals the one shown, so the
            // edit is appended as a third.
            m_store->updatePrompt(shown.copyWith({.title = u"B there"_s}));
            m_store->addPrompt(shown.copyWith({.title = u"B there too"_s}));
        }
    };
    m_dialogs.editorInput = ScriptedDialogs::EditorInput{u"B, edited"_s, shown.content(), QString()};
    m_analytics->clear();

    QCoro::waitFor(m_actions->editPromptFlow(shown));
    QStringList stored;
    for (const Prompt &prompt : m_store->prompts())
        stored.append(prompt.title());
    // The whole list is compared, so a lost edit, an overwritten neighbour and a doubled record
    // would each show.
    QCOMPARE(stored, titles);
    QCOMPARE(m_notices.shown, notices);
    // The last event is the same in all rows: an edit that had to be added back is still reported
    // as an edit, under the id of the record shown.
    QCOMPARE(m_analytics->events().last(), Event::event(u"prompt_edited"_s, {{u"prompt_id"_s, shown.id()}}));
}

void TestLibraryActions::exportReportsFileOrFailure()
{
    addLibrary(2);
    QObject shell;
    QCoro::waitFor(m_actions->exportJsonFlow(&shell));
    QCOMPARE(m_notices.shown.size(), 1);
    // The file name is checked only up to "prompts-"; what follows differs from run to run. The
    // folder must lie under the test's own downloads folder.
    const QString prefix = QStringLiteral("Exported to clipboard, file: ") + m_dir->path() + QStringLiteral("/Downloads/Lumarquill/exports/prompts-");
    QVERIFY2(m_notices.shown.first().startsWith(prefix), qPrintable(m_notices.shown.first()));
    // The notice is where the test learns the full path, so it is cut out after the fixed text and
    // then used to open the file.
    const QString filePath = m_notices.shown.first().mid(QStringLiteral("Exported to clipboard, file: ").size());
    QVERIFY(QFile::exists(filePath));
    QCOMPARE(m_clipboard.texts.size(), 1);
    // The clipboard and the file must hold the same JSON, character for character.
    QCOMPARE(m_clipboard.texts.first(), QString::fromUtf8(storetest::readBytes(filePath)));
    QCOMPARE(m_analytics->events(), (QList<Event>{Event::event(QStringLiteral("export_json_clicked")),
                                                  Event::event(QStringLiteral("export_json_completed"), {{QStringLiteral("file_path"), filePath}})}));

    m_analytics->clear();
    m_notices.shown.clear();
    m_chinese = true;
    // The failure is set only now, so the first export has run with a working clipboard. The same
    // error text must turn up in the notice and in the event.
    m_clipboard.failure = QStringLiteral("no clipboard");
    QCoro::waitFor(m_actions->exportJsonFlow(&shell));
    QCOMPARE(m_notices.shown, QStringList{QStringLiteral("导出失败: no clipboard")});
    QCOMPARE(m_analytics->events(), (QList<Event>{Event::event(QStringLiteral("export_json_clicked")),
                                                  Event::event(QStringLiteral("export_json_failed"), {{QStringLiteral("error"), QStringLiteral("no clipboard")}})}));
}

void TestLibraryActions::importOutcomes_data()
{
    QTest::addColumn<std::optional<QString>>("pasted");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<int>("promptsAfter");

    // A dismissed dialog and blank text end alike: the click is reported, nothing is said and the
    // two records stay.
    QTest::newRow("dismissed") << std::optional<QString>() << QStringList{QStringLiteral("import_json_clicked")} << QStringList{} << 2;
    QTest::newRow("blank") << std::optional(QStringLiteral(" \n\t ")) << QStringList{QStringLiteral("import_json_clicked")} << QStringList{} << 2;
    // This is valid JSON of the wrong shape. It must be refused before the library is touched, so
    // the count stays at 2.
    QTest::newRow("an object, not an array") << std::optional(QStringLiteral("{\"id\":\"x\"}"))
                                             << QStringList{QStringLiteral("import_json_clicked"), QStringLiteral("import_json_failed")}
                                             << QStringList{QStringLiteral("Import failed: invalid JSON")} << 2;
    // The three imported records replace the two present, as joining them would give five. The
    // repeated id "a" is kept twice.
    QTest::newRow("valid, with whitespace around") << std::optional(QStringLiteral("\n  [{\"id\":\"a\"},{\"id\":\"a\"},{\"id\":\"b\"}]  \n"))
                                                   << QStringList{QStringLiteral("import_json_clicked"), QStringLiteral("import_json_completed")}
                                                   << QStringList{QStringLiteral("Import success")} << 3;
}

void TestLibraryActions::importOutcomes()
{
    QFETCH(std::optional<QString>, pasted);
    QFETCH(QStringList, events);
    QFETCH(QStringList, notices);
    QFETCH(int, promptsAfter);
    addLibrary(2);
    m_dialogs.importAnswer = pasted;
    QObject shell;
    QCoro::waitFor(m_actions->importJsonFlow(&shell));
    QCOMPARE(m_analytics->eventNames(), events);
    QCOMPARE(m_notices.shown, notices);
    QCOMPARE(int(m_store->prompts().size()), promptsAfter);
    // The import events carry no properties, so nothing of the pasted text can go out with them.
    for (const Event &event : m_analytics->events())
        QVERIFY(!event.hasPropertyMap());
}

// The macro needs only the declaration of the class. The methods defined below it belong to the
// same test and run with the others.
QTEST_GUILESS_MAIN(TestLibraryActions)
void TestLibraryActions::importIsUndone_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<int>("libraryBefore");
    QTest::newRow("English") << false << 3;
    QTest::newRow("Chinese") << true << 2;
    // Nothing was replaced: the notice is the plain one.
    QTest::newRow("into an empty library") << false << 0;
}

void TestLibraryActions::importIsUndone()
{
    QFETCH(bool, chinese);
    QFETCH(int, libraryBefore);
    addLibrary(libraryBefore);
    // The save runs for the empty library too, so there is a file to read in all rows before the
    // import.
    QCoro::waitFor(m_store->save());
    const QList<Prompt> before = m_store->prompts();
    const QString file = *m_store->promptFilePath();
    const QByteArray bytesBefore = storetest::readBytes(file);
    // The id n1 is not among those that addLibrary() makes, so the imported record cannot be taken
    // for one of the old ones.
    const QString imported = uR"([{"id":"n1","title":"New","content":"c","tags":[],"createdAt":"2024-03-05T09:07:00.000","updatedAt":null}])"_s;
    m_chinese = chinese;
    m_dialogs.importAnswer = imported;
    QCoro::waitFor(m_actions->importJsonFlow(this));
    QCOMPARE(m_notices.shown, QStringList{chinese ? u"导入成功"_s : u"Import success"_s});
    // With nothing to bring back there is no button and no stored action, and calling lastAction
    // below would fail.
    if (libraryBefore == 0) {
        QVERIFY(m_notices.actionLabels.isEmpty());
        return;
    }
    QCOMPARE(m_notices.actionLabels, QStringList{chinese ? u"撤销"_s : u"Undo"_s});
    m_analytics->clear();

    // The undo has to bring back the whole former list, not just take the imported record out,
    // since the import had replaced it all.
    m_notices.lastAction();
    QCOMPARE(m_store->prompts(), before);
    QCOMPARE(m_store->currentPage(), 1);
    // The restored library is saved after the action returns, so the file and its history folder
    // are read only once the store reports nothing unsaved.
    QTRY_VERIFY(!m_store->hasUnsavedChanges());
    QCOMPARE(storetest::readBytes(file), bytesBefore);
    QCOMPARE(m_analytics->events(), QList<Event>{Event::event(u"import_undone"_s)});
    // The imported library is not lost: it is kept as the copy before the restore, beside the one before the import.
    const QString folder = QFileInfo(file).path() + u"/history"_s;
    const QStringList restoreCopies = QDir(folder).entryList({u"prompts.before-restore-*.json"_s}, QDir::Files);
    QCOMPARE(restoreCopies.size(), 1);
    // The copy made before the restore holds one prompt, the imported one; the old library would
    // give two or three.
    QCOMPARE(promptfile::read(folder + u'/' + restoreCopies[0], Timestamp::now()).prompts.size(), 1);
    const QStringList importCopies = QDir(folder).entryList({u"prompts.before-import-*.json"_s}, QDir::Files);
    QCOMPARE(importCopies.size(), 1);
    // The copy made before the import equals the original file byte for byte, and the undo has
    // left it in place.
    QCOMPARE(storetest::readBytes(folder + u'/' + importCopies[0]), bytesBefore);
}

#include "tst_libraryactions.moc"
