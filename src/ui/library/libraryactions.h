#pragma once

#include "model/prompt.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace lumarquill
{
class Clipboard;
class Dialogs;
class Notices;
class PromptStore;
class SettingsStore;

namespace picker
{
class TemplateValues;
}

// What the library screen's controls do: each handler changes the store or the clipboard, waits for the
// dialogs it needs, shows its notice and reports its analytics events in the product's order. QML calls these;
// tests call them directly with their own dialogs, notices and clipboard.
//
// Handlers that show a notice take the screen they were started from (a card, the page or the shell): when it
// is gone by the time the action resumes, no notice is shown.
class LibraryActions : public QObject
{
    Q_OBJECT

public:
    struct Dependencies {
        PromptStore *store = nullptr;
        Dialogs *dialogs = nullptr;
        Notices *notices = nullptr;
        Clipboard *clipboard = nullptr;
        std::function<bool()> isChinese; // the language notices are shown in, read when shown
        picker::TemplateValues *values = nullptr; // keeps the values of a completed fill; may be null
        SettingsStore *settings = nullptr; // where the sort order is kept; the platform's store when null
    };

    explicit LibraryActions(Dependencies dependencies, QObject *parent = nullptr);

    // Search box, tag bar, title-bar favourites switch and pager.
    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void selectAllTags();
    Q_INVOKABLE void toggleFavoriteChip();
    Q_INVOKABLE void toggleTag(const QString &tag);
    Q_INVOKABLE void toggleFavoritesFilter();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();
    // The page's sort control: the order by its saved name, kept for the next start (an unknown name is ignored).
    Q_INVOKABLE void sortBy(const QString &name);

    // One prompt's card. Each action works on the record its card shows (the model's "prompt" role): a library
    // may hold two records with one id, and the second card must copy, edit, name and duplicate its own. An
    // edit changes that record and no other; delete and favourite still pick their records by id.
    Q_INVOKABLE void toggleFavorite(const QVariant &prompt);
    Q_INVOKABLE void duplicatePrompt(const QVariant &prompt);
    Q_INVOKABLE void copyPrompt(QObject *screen, const QVariant &prompt);
    Q_INVOKABLE void copyWithVariables(QObject *screen, const QVariant &prompt);
    Q_INVOKABLE void editPrompt(const QVariant &prompt);
    Q_INVOKABLE void deletePrompt(const QVariant &prompt);
    // Enter on a card: its variables are filled in first (as "Replace variables and copy"), a prompt without any
    // is copied as it is (as "Copy").
    Q_INVOKABLE void copyFocused(QObject *screen, const QVariant &prompt);

    // The page's New button, and the title bar's export and import.
    Q_INVOKABLE void createPrompt(QObject *screen) { createPromptFlow(screen); }
    Q_INVOKABLE void exportJson(QObject *screen) { exportJsonFlow(screen); }
    Q_INVOKABLE void importJson(QObject *screen) { importJsonFlow(screen); }

    // The card's actions on a record at hand, and the flows themselves for callers that wait for their end.
    void toggleFavorite(Prompt prompt);
    void duplicatePrompt(Prompt prompt);
    QCoro::Task<> copyPromptFlow(QObject *screen, Prompt prompt);
    QCoro::Task<> copyWithVariablesFlow(QObject *screen, Prompt prompt);
    QCoro::Task<> editPromptFlow(Prompt prompt);
    QCoro::Task<> deletePromptFlow(Prompt prompt);
    QCoro::Task<> createPromptFlow(QObject *screen);
    QCoro::Task<> exportJsonFlow(QObject *screen);
    QCoro::Task<> importJsonFlow(QObject *screen);
    // The notice after an import replaced the library, with the Undo that brings the replaced library back.
    void showImportedNotice();

private:
    static constexpr const char *sortOrderKey = "library/sortOrder";
    [[nodiscard]] bool chinese() const;
    [[nodiscard]] SettingsStore &sortSettings() const;

    Dependencies m_dependencies;
};
}
