/*
 * Carries out the library screen's actions by driving the prompt store, the dialogs, the notices
 * and the clipboard, and reports them as analytics events. Search, filter, paging and sort
 * handlers change the store at once. Card handlers first unpack the record from its QVariant, then
 * act directly or start a coroutine flow that waits for a dialog or the clipboard. Flows take the
 * record by value and hold QPointers to this object, and some also to the screen, because both may
 * be destroyed during a wait. After each wait a flow checks those pointers before it touches a
 * member again.
 */
#include "libraryactions.h"

#include "dialogs.h"
#include "l10n/texts.h"
#include "model/templatevariables.h"
#include "picker/templatevalues.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/settingsstore.h"
#include "services/analyticsservice.h"
#include "store/promptstore.h"

#include <QPointer>

namespace lumarquill
{
// Every awaited task is a named local: temporaries inside a co_await expression are not safe with GCC 12.
namespace
{
AnalyticsService &analytics()
{
    return AnalyticsService::instance();
}

AnalyticsProperties promptProperty(const QString &promptId)
{
    return {{QStringLiteral("prompt_id"), promptId}};
}

// The record a card handed over; anything else is not a prompt to act on.
std::optional<Prompt> cardPrompt(const QVariant &value)
{
    // The type must match exactly and nothing is converted, so a null or undefined value from QML
    // gives nullopt and the calling handler does nothing.
    if (value.metaType() != QMetaType::fromType<Prompt>())
        return std::nullopt;
    return value.value<Prompt>();
}
}

// The dependencies are moved in before the body runs, because sortSettings() reads them from the
// member. A null store only skips restoring the order here; the handlers below dereference it
// without a check.
LibraryActions::LibraryActions(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    // The order chosen last time; the list's own order when none was, or the saved name is not one we know.
    if (const std::optional<QString> saved = sortSettings().value(QString::fromLatin1(sortOrderKey)); saved && m_dependencies.store) {
        // The restored order goes to the store alone and is not written back to the settings.
        if (const std::optional<SortOrder> order = sortorder::fromName(*saved))
            m_dependencies.store->setSortOrder(*order);
    }
}

SettingsStore &LibraryActions::sortSettings() const
{
    // An injected store wins, so the platform's settings are not touched when the caller brings
    // its own.
    return m_dependencies.settings ? *m_dependencies.settings : Platform::instance().settings();
}

void LibraryActions::sortBy(const QString &name)
{
    const std::optional<SortOrder> order = sortorder::fromName(name);
    if (!order)
        return;
    // The name is saved only after fromName() accepted it, so an unknown name changes neither the
    // current order nor the saved one.
    m_dependencies.store->setSortOrder(*order);
    sortSettings().setValue(QString::fromLatin1(sortOrderKey), name);
}

bool LibraryActions::chinese() const
{
    // Calling an empty std::function would throw, so a missing callback is tested first and counts
    // as not Chinese. The callback runs on each call, which lets a language change show in the
    // next notice.
    return m_dependencies.isChinese && m_dependencies.isChinese();
}

void LibraryActions::search(const QString &text)
{
    PromptStore &store = *m_dependencies.store;
    store.setSearchText(text);
    store.setSearchQuery(text);
    // Emptying the box still updates the store but reports no search. The event carries the length
    // of the text, not the text itself: "mail" is reported as 4.
    if (!text.isEmpty())
        analytics().capture(QStringLiteral("search_performed"), {{QStringLiteral("query_length"), text.size()}});
}

void LibraryActions::clearSearch()
{
    m_dependencies.store->clearSearch();
    analytics().capture(QStringLiteral("search_cleared"));
}

void LibraryActions::selectAllTags()
{
    m_dependencies.store->clearTagFilter();
    analytics().capture(QStringLiteral("all_tags_filter_selected"));
}

void LibraryActions::toggleFavoriteChip()
{
    PromptStore &store = *m_dependencies.store;
    store.toggleShowOnlyFavorites();
    // Read after the toggle, so the event tells the state the filter is in now.
    analytics().capture(QStringLiteral("favorite_filter_toggled"), {{QStringLiteral("enabled"), store.showOnlyFavorites()}});
}

void LibraryActions::toggleTag(const QString &tag)
{
    PromptStore &store = *m_dependencies.store;
    store.toggleTag(tag);
    // The selection is looked up after the toggle: a tag that was just switched off is no longer
    // in the list and reports false.
    analytics().capture(QStringLiteral("tag_filter_toggled"),
                        {{QStringLiteral("tag"), tag}, {QStringLiteral("selected"), store.selectedTags().contains(tag)}});
}

void LibraryActions::toggleFavoritesFilter()
{
    PromptStore &store = *m_dependencies.store;
    store.toggleShowOnlyFavorites();
    analytics().capture(QStringLiteral("favorites_filter_toggled"),
                        {{QStringLiteral("show_only_favorites"), store.showOnlyFavorites()}});
}

void LibraryActions::nextPage()
{
    PromptStore &store = *m_dependencies.store;
    // On the last page nothing moves and no event is sent: with page 3 of 3, 3 >= 3 returns. An
    // empty library with zero pages stops here as well.
    if (store.currentPage() >= store.totalPages())
        return;
    store.nextPage();
    // Both numbers are read after the move, so the event names the page arrived at.
    analytics().capture(QStringLiteral("next_page_clicked"),
                        {{QStringLiteral("page"), store.currentPage()}, {QStringLiteral("total_pages"), store.totalPages()}});
}

void LibraryActions::previousPage()
{
    PromptStore &store = *m_dependencies.store;
    // Pages count from 1, so the first page has nothing before it and sends no event.
    if (store.currentPage() <= 1)
        return;
    store.previousPage();
    analytics().capture(QStringLiteral("previous_page_clicked"),
                        {{QStringLiteral("page"), store.currentPage()}, {QStringLiteral("total_pages"), store.totalPages()}});
}

void LibraryActions::toggleFavorite(const QVariant &prompt)
{
    if (const std::optional<Prompt> record = cardPrompt(prompt))
        toggleFavorite(*record);
}

void LibraryActions::duplicatePrompt(const QVariant &prompt)
{
    if (const std::optional<Prompt> record = cardPrompt(prompt))
        duplicatePrompt(*record);
}

void LibraryActions::copyPrompt(QObject *screen, const QVariant &prompt)
{
    // The task that the flow returns is dropped here. The coroutine goes on by itself, and callers
    // that need to know its end use the flow directly.
    if (const std::optional<Prompt> record = cardPrompt(prompt))
        copyPromptFlow(screen, *record);
}

void LibraryActions::copyWithVariables(QObject *screen, const QVariant &prompt)
{
    if (const std::optional<Prompt> record = cardPrompt(prompt))
        copyWithVariablesFlow(screen, *record);
}

void LibraryActions::copyFocused(QObject *screen, const QVariant &prompt)
{
    const std::optional<Prompt> record = cardPrompt(prompt);
    if (!record)
        return;
    // Decided from this record's own content, since another record with the same id may have
    // different variables.
    if (extractVariables(record->content()).isEmpty())
        copyPromptFlow(screen, *record);
    else
        copyWithVariablesFlow(screen, *record);
}

void LibraryActions::editPrompt(const QVariant &prompt)
{
    if (const std::optional<Prompt> record = cardPrompt(prompt))
        editPromptFlow(*record);
}

void LibraryActions::deletePrompt(const QVariant &prompt)
{
    if (const std::optional<Prompt> record = cardPrompt(prompt))
        deletePromptFlow(*record);
}

void LibraryActions::toggleFavorite(Prompt prompt)
{
    m_dependencies.store->toggleFavorite(prompt.id());
    AnalyticsProperties properties = promptProperty(prompt.id());
    // The record is a copy taken before the store changed, so its flag still holds the old state
    // and the new one is its opposite: a record with favorite false reports true.
    properties.set(QStringLiteral("favorited"), !prompt.favorite());
    analytics().capture(QStringLiteral("prompt_favorite_toggled"), properties);
}

void LibraryActions::duplicatePrompt(Prompt prompt)
{
    m_dependencies.store->duplicatePrompt(prompt);
    analytics().capture(QStringLiteral("prompt_duplicated"), promptProperty(prompt.id()));
}

// Copies the content unchanged. The clipboard answers with an optional text where a value means
// failure, and then neither the notice nor the event follows.
QCoro::Task<> LibraryActions::copyPromptFlow(QObject *screen, Prompt prompt)
{
    const QPointer<QObject> screenGuard(screen);
    const QPointer<LibraryActions> self(this);
    const QString content = prompt.content();
    QCoro::Task<std::optional<QString>> copying = m_dependencies.clipboard->setText(content);
    const std::optional<QString> failure = co_await copying;
    if (!self || failure)
        co_return;
    // Only the notice depends on the screen; a copy that succeeded is still reported below when
    // the card has gone.
    if (screenGuard)
        m_dependencies.notices->show(Texts::get(TextId::CopiedToClipboard, chinese()));
    AnalyticsProperties properties = promptProperty(prompt.id());
    properties.set(QStringLiteral("content_length"), content.size());
    analytics().capture(QStringLiteral("prompt_copied"), properties);
}

// Asks for the variables' values, copies the filled text and remembers the values, in that order.
// The start is reported before the dialog opens, so a cancelled fill leaves a started event
// without a copied one.
QCoro::Task<> LibraryActions::copyWithVariablesFlow(QObject *screen, Prompt prompt)
{
    const QPointer<QObject> screenGuard(screen);
    const QPointer<LibraryActions> self(this);
    analytics().capture(QStringLiteral("prompt_variable_copy_started"), promptProperty(prompt.id()));

    std::optional<QString> text = prompt.content();
    std::optional<FilledTemplate> filled;
    // A prompt without variables skips the dialog: its content is copied as it stands, and filled
    // stays empty, so nothing is remembered.
    if (!extractVariables(prompt.content()).isEmpty()) {
        QCoro::Task<std::optional<FilledTemplate>> filling = m_dependencies.dialogs->fillVariables(prompt.content());
        filled = co_await filling;
        // No result from the dialog ends the flow with the clipboard untouched.
        if (!self || !filled)
            co_return;
        text = filled->text;
    }
    QCoro::Task<std::optional<QString>> copying = m_dependencies.clipboard->setText(*text);
    const std::optional<QString> failure = co_await copying;
    if (!self || failure)
        co_return;
    // Only a fill that reached the clipboard is worth offering again.
    if (filled && m_dependencies.values)
        m_dependencies.values->remember(filled->names, filled->values);
    if (screenGuard)
        m_dependencies.notices->show(Texts::get(TextId::VariablesReplacedAndCopied, chinese()));
    AnalyticsProperties properties = promptProperty(prompt.id());
    // Measures what was copied, not the template: 20 characters of template filled out to 35
    // report 35.
    properties.set(QStringLiteral("content_length"), text->size());
    analytics().capture(QStringLiteral("prompt_variable_copied"), properties);
}

// Takes no screen, so an edit confirmed after its card has gone is still applied. The record as it
// was before the edit is kept through the wait, because the store needs it to find which one to
// replace.
QCoro::Task<> LibraryActions::editPromptFlow(Prompt prompt)
{
    const QPointer<LibraryActions> self(this);
    analytics().capture(QStringLiteral("prompt_edit_started"), promptProperty(prompt.id()));
    QCoro::Task<std::optional<Prompt>> editing = m_dependencies.dialogs->editPrompt(prompt);
    const std::optional<Prompt> edited = co_await editing;
    if (!self || !edited)
        co_return;
    // The edit goes in place of the record this card showed, whichever of several with its id that is. One that
    // another program removed meanwhile is added back, and the person is told.
    const PromptStore::EditOutcome outcome = m_dependencies.store->applyEdit(prompt, *edited);
    if (outcome == PromptStore::EditOutcome::AddedBack)
        m_dependencies.notices->show(Texts::get(TextId::EditedPromptAddedBack, chinese()));
    analytics().capture(QStringLiteral("prompt_edited"), promptProperty(prompt.id()));
}

QCoro::Task<> LibraryActions::deletePromptFlow(Prompt prompt)
{
    const QPointer<LibraryActions> self(this);
    // The question uses the language of this moment; the notice after the wait reads it again, as
    // it may have changed while the dialog was open.
    const bool chineseNow = chinese();
    const QString title = Texts::get(TextId::DeletePromptTitle, chineseNow);
    const QString message = Texts::deleteMessage(prompt.title(), chineseNow);
    QCoro::Task<bool> asking = m_dependencies.dialogs->confirm(title, message);
    const bool confirmed = co_await asking;
    if (!self || !confirmed)
        co_return;
    // The store removes every record with this id; the notice offers them back, each to its place.
    const QList<PromptStore::RemovedRecord> removed = m_dependencies.store->recordsWithId(prompt.id());
    // The records must be collected before this call, since afterwards the store no longer holds
    // them. If two share the id, both are in the list and both go.
    m_dependencies.store->removePrompt(prompt.id());
    analytics().capture(QStringLiteral("prompt_deleted"), promptProperty(prompt.id()));
    const bool chineseAfter = chinese();
    m_dependencies.notices->showWithAction(Texts::get(TextId::PromptDeleted, chineseAfter), Texts::get(TextId::Undo, chineseAfter),
                                           [self, removed, id = prompt.id()] {
                                               // The notice can outlive this object, so the action
                                               // checks the pointer first. The undo is reported
                                               // only when putBack() returns more than zero.
                                               if (self && self->m_dependencies.store->putBack(removed) > 0)
                                                   analytics().capture(QStringLiteral("prompt_delete_undone"), promptProperty(id));
                                           });
}

QCoro::Task<> LibraryActions::createPromptFlow(QObject *screen)
{
    const QPointer<QObject> screenGuard(screen);
    const QPointer<LibraryActions> self(this);
    analytics().capture(QStringLiteral("new_prompt_button_clicked"));
    // An empty optional asks the dialog for a new prompt instead of an edit.
    QCoro::Task<std::optional<Prompt>> editing = m_dependencies.dialogs->editPrompt(std::nullopt);
    const std::optional<Prompt> created = co_await editing;
    // A prompt whose editor closes after the page has gone is dropped.
    if (!self || !created || !screenGuard)
        co_return;
    m_dependencies.store->addPrompt(*created);
    analytics().capture(QStringLiteral("new_prompt_created"));
}

QCoro::Task<> LibraryActions::exportJsonFlow(QObject *screen)
{
    const QPointer<QObject> screenGuard(screen);
    const QPointer<LibraryActions> self(this);
    analytics().capture(QStringLiteral("export_json_clicked"));
    QCoro::Task<ExportResult> exporting = m_dependencies.store->exportJson();
    const ExportResult result = co_await exporting;
    if (!self)
        co_return;
    if (!result.ok()) {
        // A failed result must carry its error text, because it is dereferenced here and for the
        // notice. The failure is reported even when the screen has gone.
        analytics().capture(QStringLiteral("export_json_failed"), {{QStringLiteral("error"), *result.error}});
        if (screenGuard)
            m_dependencies.notices->show(Texts::exportFailed(*result.error, chinese()));
        co_return;
    }
    // Unlike a failure, a finished export whose screen has gone ends without event or notice.
    if (!screenGuard)
        co_return;
    analytics().capture(QStringLiteral("export_json_completed"), {{QStringLiteral("file_path"), result.filePath}});
    m_dependencies.notices->show(Texts::exportedNotice(result.filePath.value_or(QString()), chinese()));
}

QCoro::Task<> LibraryActions::importJsonFlow(QObject *screen)
{
    const QPointer<QObject> screenGuard(screen);
    const QPointer<LibraryActions> self(this);
    analytics().capture(QStringLiteral("import_json_clicked"));
    QCoro::Task<std::optional<QString>> asking = m_dependencies.dialogs->importText();
    const std::optional<QString> text = co_await asking;
    // Text of nothing but whitespace counts as no input and ends quietly, without a failure event.
    // Trimming serves this test only; the store receives the text as entered.
    if (!self || !text || text->trimmed().isEmpty())
        co_return;
    QCoro::Task<bool> importing = m_dependencies.store->importJson(*text);
    const bool imported = co_await importing;
    // The import itself has already run by now. A closed screen leaves out the event, the notice
    // and with it the offer to undo.
    if (!self || !screenGuard)
        co_return;
    if (imported) {
        analytics().capture(QStringLiteral("import_json_completed"));
        showImportedNotice();
    } else {
        analytics().capture(QStringLiteral("import_json_failed"));
        m_dependencies.notices->show(Texts::get(TextId::ImportFailed, chinese()));
    }
}

void LibraryActions::showImportedNotice()
{
    const QPointer<LibraryActions> self(this);
    const bool chineseNow = chinese();
    // The replaced prompts are copied now and travel with the Undo action, so it restores this
    // list whatever the store holds when it is pressed. An empty list means there is nothing to
    // bring back, and the notice then has no Undo.
    const QList<Prompt> replaced = m_dependencies.store->replacedByLastImport();
    if (replaced.isEmpty()) {
        m_dependencies.notices->show(Texts::get(TextId::ImportSuccess, chineseNow));
        return;
    }
    // The library the import replaced comes back; the imported one is kept as a copy before it goes.
    m_dependencies.notices->showWithAction(
        Texts::get(TextId::ImportSuccess, chineseNow), Texts::get(TextId::Undo, chineseNow), [self, replaced] {
            if (!self)
                return;
            self->m_dependencies.store->restoreLibrary(replaced);
            analytics().capture(QStringLiteral("import_undone"));
        });
}
}
