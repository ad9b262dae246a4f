#pragma once

#include "l10n/applocalizations.h"
#include "l10n/localecontroller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace lumarquill
{
// QML's Strings singleton: the texts of the current display language, from the one table in l10n/texts.h.
//
//   Strings.isChinese, Strings.language ("en" / "zh")        the current language; languageChanged on a switch
//   Strings.localeController                                 the user's choice (choice, setChoice("system"/"en"/"zh"))
//
// Fixed texts (English form shown; every one NOTIFY languageChanged):
//   appTitle                    "Lumarquill"
//   promptLibrary               "Prompt Library"
//   settings                    "Settings"
//   favorite                    "Favorite"
//   all                         "All"
//   exportTooltip               "Export JSON (copy to clipboard and write to file)"
//   importTooltip               "Import JSON (paste content)"
//   importDialogTitle           "Paste JSON to import"
//   importHint                  "Paste JSON exported by Lumarquill"
//   cancel                      "Cancel"
//   importAction                "Import"
//   importSuccess               "Import success"
//   importFailed                "Import failed: invalid JSON"
//   exportedToClipboard         "Exported to clipboard"
//   exportFailedPrefix          "Export failed: "
//   searchHint                  "Search titles, content, tags…"
//   newPrompt                   "New"
//   prev                        "Prev"
//   next                        "Next"
//   emptyLibrary                "No prompts yet. Click New to create one."
//   undoFavorite                "Undo favorite"
//   copy                        "Copy"
//   replaceVariablesAndCopy     "Replace variables & copy"
//   edit                        "Edit"
//   duplicateAsNew              "Duplicate as new"
//   deleteAction                "Delete"
//   copiedToClipboard           "Copied to clipboard"
//   deletePromptTitle           "Delete Prompt"
//   ok                          "OK"
//   editPromptTitle             "Edit Prompt"
//   newPromptTitle              "New Prompt"
//   titleLabel                  "Title"
//   contentLabel                "Content (supports variables like {name})"
//   tagsLabel                   "Tags (comma separated)"
//   save                        "Save"
//   create                      "Create"
//   fillVariables               "Fill variables"
//   generateAndCopy             "Generate & Copy"
//   variablesReplacedAndCopied  "Variables replaced and copied"
//   languageLabel               "Language"
//   followSystem                "Follow system"
//   english                     "English"
//   chinese                     "Chinese"
//   feedback                    "Feedback"
//   contactInfo                 "Contact Info"
//   version                     "Version"
//   update                      "Update"
//   newVersionTitle             "New Version Available"
//   upgradeLabel                "Upgrade"
//   laterLabel                  "Later"
//   openNavigationMenu          "Open navigation menu"   (icon-only controls: tooltip and accessible name)
//   navigation                  "Navigation"
//   clearSearch                 "Clear search"
//   showMenu                    "Show menu"
//   showFavoritesOnly           "Show favorites only"
//   favoriteThisPrompt          "Favorite this prompt"
//   pickerShortcutLabel         "Quick picker shortcut"
//   keepInTray                  "Keep running in the tray when the window is closed"
//   shortcutNone                "None"
//   addToGnomeShortcuts         "Add to GNOME keyboard shortcuts"
//   shortcutRecording           "Press a key combination…"
//   shortcutFieldHelp           "Click it or press Enter, then press the new key combination; Esc cancels, Backspace clears"
//   quickPicker                 "Quick picker"             (also the tray menu's entry)
//   openApp                     "Open Lumarquill"
//   quit                        "Quit"
//   pickerSearchHint            "Search prompts…"
//   pickerResults               "Results"
//   pickerFillHint              "Tab moves between fields, Enter copies, Esc goes back"
//   pasteIntoPreviousWindow     "Paste into the previous window after choosing"
//   libraryHistory              "Library history"          (the settings row and the page's title)
//   openLibraryHistory          "Open"
//   restore, mergeIntoLibrary, showInFolder, close   "Restore", "Merge into library", "Show in folder", "Close"
//   noKeptCopies                "No copies are kept yet. …"
//   clearPasted                 "Clear"
//   lookInside, copyContents, searchTitles   "Look inside", "Prompts in the copy", "Search titles"
//   copyReading                 "Reading…"
//   themeLabel, themeLight, themeDark  "Theme", "Light", "Dark" (the settings page's theme row)
//   rememberValues, rememberValuesHelp, forgetValues   remembered values of template variables
//   libraryGroup, importFromFile, exportToFile   "Library", "Import from file…", "Export to file…"
//   fileImportTitle, addToLibrary, replaceLibrary "Import from file", "Add to library", "Replace library"
//   readingFile, dropToImport, firstTitles, libraryFiles  "Reading the file…", "Drop to import this file",
//                               "First titles:", "Library files" (the chooser's filter)
//   sortLabel, sortAsAdded …    "Sort", "As added", "Newest first", "Recently edited", "Title A–Z", "Most used"
//   shortcutsTitle, key…        "Keyboard shortcuts" and what each key does on the shortcuts sheet
//   pickerFooter                "↑↓ select · Enter copy · Ctrl+Enter copy as is · Esc close"
//   pasteHelp                   "The chosen prompt is pasted into the window you were in …. What the clipboard held
//                               before comes back once Lumarquill has seen that window take the prompt. …"
//
// Composed texts (call from a binding that also reads Strings.language, so it re-evaluates on a switch):
//   pager(count, page, totalPages)      "12 items, page 1/2"
//   firstRunHint(pickerShortcut)        "Click New to write your first prompt, … Press Ctrl+Alt+Space …"
//   deleteMessage(title)                "Delete \"title\"?"
//   newVersionMessage(version)          "Version 1.2.0 is available. Would you like to upgrade now?"
//   exportedNotice(filePathOrEmpty)     "Exported to clipboard" (+ ", file: " + path when a file was written)
//   exportFailed(error)                 "Export failed: " + error
//   fillVariablesMessage(name)          "Fill variables" + name, no separator
//   pickerCount(count)                  "12 matches", "1 match", "No matches"
//   pastedSummary(characters)           "22345678 characters pasted, too long to show here."
//   placeholderHint(content)            "{城市} is not a variable: …" for the first brace text that looks like a
//                                       placeholder but is not one; empty when there is none
//
// Qt's own standard texts, in Chinese from Qt's packaged translations while Chinese shows:
//   standardUndo, standardRedo, standardCut, standardCopy, standardPaste, standardDelete, standardSelectAll
//     (QLineEdit's "&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"; "&" marks the mnemonic)
//   standardText(context, source)       any other text of Qt's catalogs, e.g. ("QWidgetTextControl", "Copy &Link Location")
//
// The root provides the instance for its engine with provide() before loading QML; an engine without one
// (a view test) gets an English instance of its own.
class UiStrings : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON

    Q_PROPERTY(bool isChinese READ isChinese NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(lumarquill::LocaleController *localeController READ localeController CONSTANT)

    Q_PROPERTY(QString appTitle READ appTitle NOTIFY languageChanged)
    Q_PROPERTY(QString promptLibrary READ promptLibrary NOTIFY languageChanged)
    Q_PROPERTY(QString settings READ settings NOTIFY languageChanged)
    Q_PROPERTY(QString favorite READ favorite NOTIFY languageChanged)
    Q_PROPERTY(QString all READ all NOTIFY languageChanged)
    Q_PROPERTY(QString exportTooltip READ exportTooltip NOTIFY languageChanged)
    Q_PROPERTY(QString importTooltip READ importTooltip NOTIFY languageChanged)
    Q_PROPERTY(QString importDialogTitle READ importDialogTitle NOTIFY languageChanged)
    Q_PROPERTY(QString importHint READ importHint NOTIFY languageChanged)
    Q_PROPERTY(QString cancel READ cancel NOTIFY languageChanged)
    Q_PROPERTY(QString importAction READ importAction NOTIFY languageChanged)
    Q_PROPERTY(QString importSuccess READ importSuccess NOTIFY languageChanged)
    Q_PROPERTY(QString importFailed READ importFailed NOTIFY languageChanged)
    Q_PROPERTY(QString exportedToClipboard READ exportedToClipboard NOTIFY languageChanged)
    Q_PROPERTY(QString exportFailedPrefix READ exportFailedPrefix NOTIFY languageChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY languageChanged)
    Q_PROPERTY(QString newPrompt READ newPrompt NOTIFY languageChanged)
    Q_PROPERTY(QString prev READ prev NOTIFY languageChanged)
    Q_PROPERTY(QString next READ next NOTIFY languageChanged)
    Q_PROPERTY(QString emptyLibrary READ emptyLibrary NOTIFY languageChanged)
    Q_PROPERTY(QString undoFavorite READ undoFavorite NOTIFY languageChanged)
    Q_PROPERTY(QString copy READ copy NOTIFY languageChanged)
    Q_PROPERTY(QString replaceVariablesAndCopy READ replaceVariablesAndCopy NOTIFY languageChanged)
    Q_PROPERTY(QString edit READ edit NOTIFY languageChanged)
    Q_PROPERTY(QString duplicateAsNew READ duplicateAsNew NOTIFY languageChanged)
    Q_PROPERTY(QString deleteAction READ deleteAction NOTIFY languageChanged)
    Q_PROPERTY(QString copiedToClipboard READ copiedToClipboard NOTIFY languageChanged)
    Q_PROPERTY(QString deletePromptTitle READ deletePromptTitle NOTIFY languageChanged)
    Q_PROPERTY(QString ok READ ok NOTIFY languageChanged)
    Q_PROPERTY(QString editPromptTitle READ editPromptTitle NOTIFY languageChanged)
    Q_PROPERTY(QString newPromptTitle READ newPromptTitle NOTIFY languageChanged)
    Q_PROPERTY(QString titleLabel READ titleLabel NOTIFY languageChanged)
    Q_PROPERTY(QString contentLabel READ contentLabel NOTIFY languageChanged)
    Q_PROPERTY(QString tagsLabel READ tagsLabel NOTIFY languageChanged)
    Q_PROPERTY(QString save READ save NOTIFY languageChanged)
    Q_PROPERTY(QString create READ createText NOTIFY languageChanged)
    Q_PROPERTY(QString fillVariables READ fillVariables NOTIFY languageChanged)
    Q_PROPERTY(QString generateAndCopy READ generateAndCopy NOTIFY languageChanged)
    Q_PROPERTY(QString variablesReplacedAndCopied READ variablesReplacedAndCopied NOTIFY languageChanged)
    Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY languageChanged)
    Q_PROPERTY(QString followSystem READ followSystem NOTIFY languageChanged)
    Q_PROPERTY(QString english READ english NOTIFY languageChanged)
    Q_PROPERTY(QString chinese READ chinese NOTIFY languageChanged)
    Q_PROPERTY(QString feedback READ feedback NOTIFY languageChanged)
    Q_PROPERTY(QString contactInfo READ contactInfo NOTIFY languageChanged)
    Q_PROPERTY(QString version READ version NOTIFY languageChanged)
    Q_PROPERTY(QString update READ update NOTIFY languageChanged)
    Q_PROPERTY(QString newVersionTitle READ newVersionTitle NOTIFY languageChanged)
    Q_PROPERTY(QString upgradeLabel READ upgradeLabel NOTIFY languageChanged)
    Q_PROPERTY(QString laterLabel READ laterLabel NOTIFY languageChanged)
    Q_PROPERTY(QString openNavigationMenu READ openNavigationMenu NOTIFY languageChanged)
    Q_PROPERTY(QString navigation READ navigation NOTIFY languageChanged)
    Q_PROPERTY(QString clearSearch READ clearSearch NOTIFY languageChanged)
    Q_PROPERTY(QString showMenu READ showMenu NOTIFY languageChanged)
    Q_PROPERTY(QString showFavoritesOnly READ showFavoritesOnly NOTIFY languageChanged)
    Q_PROPERTY(QString favoriteThisPrompt READ favoriteThisPrompt NOTIFY languageChanged)
    Q_PROPERTY(QString pickerShortcutLabel READ pickerShortcutLabel NOTIFY languageChanged)
    Q_PROPERTY(QString keepInTray READ keepInTray NOTIFY languageChanged)
    Q_PROPERTY(QString shortcutNone READ shortcutNone NOTIFY languageChanged)
    Q_PROPERTY(QString addToGnomeShortcuts READ addToGnomeShortcuts NOTIFY languageChanged)
    Q_PROPERTY(QString shortcutRecording READ shortcutRecording NOTIFY languageChanged)
    Q_PROPERTY(QString shortcutFieldHelp READ shortcutFieldHelp NOTIFY languageChanged)
    Q_PROPERTY(QString quickPicker READ quickPicker NOTIFY languageChanged)
    Q_PROPERTY(QString openApp READ openApp NOTIFY languageChanged)
    Q_PROPERTY(QString quit READ quit NOTIFY languageChanged)
    Q_PROPERTY(QString pickerSearchHint READ pickerSearchHint NOTIFY languageChanged)
    Q_PROPERTY(QString pickerResults READ pickerResults NOTIFY languageChanged)
    Q_PROPERTY(QString pickerFillHint READ pickerFillHint NOTIFY languageChanged)
    Q_PROPERTY(QString pasteIntoPreviousWindow READ pasteIntoPreviousWindow NOTIFY languageChanged)
    Q_PROPERTY(QString pasteHelp READ pasteHelp NOTIFY languageChanged)
    Q_PROPERTY(QString libraryHistory READ libraryHistory NOTIFY languageChanged)
    Q_PROPERTY(QString openLibraryHistory READ openLibraryHistory NOTIFY languageChanged)
    Q_PROPERTY(QString restore READ restore NOTIFY languageChanged)
    // Library files: the settings group, the import preview, the drop hint.
    Q_PROPERTY(QString libraryGroup READ libraryGroup NOTIFY languageChanged)
    Q_PROPERTY(QString importFromFile READ importFromFile NOTIFY languageChanged)
    Q_PROPERTY(QString exportToFile READ exportToFile NOTIFY languageChanged)
    Q_PROPERTY(QString fileImportTitle READ fileImportTitle NOTIFY languageChanged)
    Q_PROPERTY(QString addToLibrary READ addToLibrary NOTIFY languageChanged)
    Q_PROPERTY(QString replaceLibrary READ replaceLibrary NOTIFY languageChanged)
    Q_PROPERTY(QString readingFile READ readingFile NOTIFY languageChanged)
    Q_PROPERTY(QString dropToImport READ dropToImport NOTIFY languageChanged)
    Q_PROPERTY(QString firstTitles READ firstTitles NOTIFY languageChanged)
    Q_PROPERTY(QString libraryFiles READ libraryFiles NOTIFY languageChanged)
    Q_PROPERTY(QString mergeIntoLibrary READ mergeIntoLibrary NOTIFY languageChanged)
    Q_PROPERTY(QString showInFolder READ showInFolder NOTIFY languageChanged)
    Q_PROPERTY(QString close READ close NOTIFY languageChanged)
    Q_PROPERTY(QString noKeptCopies READ noKeptCopies NOTIFY languageChanged)
    Q_PROPERTY(QString clearPasted READ clearPasted NOTIFY languageChanged)
    // Looking into a kept copy on the library history page.
    Q_PROPERTY(QString lookInside READ lookInside NOTIFY languageChanged)
    Q_PROPERTY(QString copyContents READ copyContents NOTIFY languageChanged)
    Q_PROPERTY(QString searchTitles READ searchTitles NOTIFY languageChanged)
    Q_PROPERTY(QString copyReading READ copyReading NOTIFY languageChanged)
    // Remembered values of template variables.
    Q_PROPERTY(QString rememberValues READ rememberValues NOTIFY languageChanged)
    Q_PROPERTY(QString rememberValuesHelp READ rememberValuesHelp NOTIFY languageChanged)
    Q_PROPERTY(QString forgetValues READ forgetValues NOTIFY languageChanged)
    // The library's sort order, its keyboard shortcuts and the first-run hint.
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY languageChanged)
    Q_PROPERTY(QString sortAsAdded READ sortAsAdded NOTIFY languageChanged)
    Q_PROPERTY(QString sortNewest READ sortNewest NOTIFY languageChanged)
    Q_PROPERTY(QString sortRecentlyEdited READ sortRecentlyEdited NOTIFY languageChanged)
    Q_PROPERTY(QString sortTitle READ sortTitle NOTIFY languageChanged)
    Q_PROPERTY(QString sortMostUsed READ sortMostUsed NOTIFY languageChanged)
    Q_PROPERTY(QString shortcutsTitle READ shortcutsTitle NOTIFY languageChanged)
    Q_PROPERTY(QString keyGoToSearch READ keyGoToSearch NOTIFY languageChanged)
    Q_PROPERTY(QString keyClearSearch READ keyClearSearch NOTIFY languageChanged)
    Q_PROPERTY(QString keyMoveCards READ keyMoveCards NOTIFY languageChanged)
    Q_PROPERTY(QString keyCopyCard READ keyCopyCard NOTIFY languageChanged)
    Q_PROPERTY(QString keyEditCard READ keyEditCard NOTIFY languageChanged)
    Q_PROPERTY(QString keyDeleteCard READ keyDeleteCard NOTIFY languageChanged)
    Q_PROPERTY(QString keyNewPrompt READ keyNewPrompt NOTIFY languageChanged)
    Q_PROPERTY(QString keyQuit READ keyQuit NOTIFY languageChanged)
    Q_PROPERTY(QString keyShowShortcuts READ keyShowShortcuts NOTIFY languageChanged)
    Q_PROPERTY(QString keyOpenPicker READ keyOpenPicker NOTIFY languageChanged)
    Q_PROPERTY(QString keyOpenPickerHere READ keyOpenPickerHere NOTIFY languageChanged)
    Q_PROPERTY(QString keyPickerMove READ keyPickerMove NOTIFY languageChanged)
    Q_PROPERTY(QString keyPickerCopy READ keyPickerCopy NOTIFY languageChanged)
    Q_PROPERTY(QString keyPickerCopyRaw READ keyPickerCopyRaw NOTIFY languageChanged)
    Q_PROPERTY(QString keyPickerBack READ keyPickerBack NOTIFY languageChanged)
    Q_PROPERTY(QString pickerFooter READ pickerFooter NOTIFY languageChanged)
    // The shortcut sheet's keys of dialogs, fields and notices.
    Q_PROPERTY(QString keyUndo READ keyUndo NOTIFY languageChanged)
    Q_PROPERTY(QString keyTabWalk READ keyTabWalk NOTIFY languageChanged)
    Q_PROPERTY(QString keyConfirmDialog READ keyConfirmDialog NOTIFY languageChanged)
    Q_PROPERTY(QString keyCloseDialog READ keyCloseDialog NOTIFY languageChanged)
    Q_PROPERTY(QString keyFieldMenu READ keyFieldMenu NOTIFY languageChanged)
    Q_PROPERTY(QString keyTakeRemembered READ keyTakeRemembered NOTIFY languageChanged)
    Q_PROPERTY(QString standardUndo READ standardUndo NOTIFY languageChanged)
    Q_PROPERTY(QString standardRedo READ standardRedo NOTIFY languageChanged)
    Q_PROPERTY(QString standardCut READ standardCut NOTIFY languageChanged)
    Q_PROPERTY(QString standardCopy READ standardCopy NOTIFY languageChanged)
    Q_PROPERTY(QString standardPaste READ standardPaste NOTIFY languageChanged)
    Q_PROPERTY(QString standardDelete READ standardDelete NOTIFY languageChanged)
    Q_PROPERTY(QString standardSelectAll READ standardSelectAll NOTIFY languageChanged)
    // The settings page's theme row.
    Q_PROPERTY(QString themeLabel READ themeLabel NOTIFY languageChanged)
    Q_PROPERTY(QString themeLight READ themeLight NOTIFY languageChanged)
    Q_PROPERTY(QString themeDark READ themeDark NOTIFY languageChanged)
    // The tray switch without a tray, and a folder no file manager opened.
    Q_PROPERTY(QString trayUnavailable READ trayUnavailable NOTIFY languageChanged)
    Q_PROPERTY(QString folderNotOpenedTitle READ folderNotOpenedTitle NOTIFY languageChanged)
    Q_PROPERTY(QString folderNotOpenedMessage READ folderNotOpenedMessage NOTIFY languageChanged)

public:
    // Not default-constructible on purpose: QML would otherwise construct its own instance instead of asking create().
    explicit UiStrings(LocaleController *localeController, QObject *parent = nullptr);

    // Makes the instance that QML's Strings resolves to in this engine (owned by the engine, English at first).
    static UiStrings *provide(QQmlEngine *engine, LocaleController *localeController);
    // QML's factory: the provided instance, or a fresh English one.
    static UiStrings *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // "zh" switches to Chinese, anything else to English; notifies only on a real change.
    void setLanguage(const QString &language);

    [[nodiscard]] bool isChinese() const { return m_localizations.isChinese(); }
    [[nodiscard]] QString language() const { return m_localizations.language(); }
    [[nodiscard]] AppLocalizations localizations() const { return m_localizations; }
    [[nodiscard]] LocaleController *localeController() const { return m_localeController; }
    [[nodiscard]] QString text(TextId id) const { return m_localizations.text(id); }

    [[nodiscard]] QString appTitle() const { return text(TextId::AppTitle); }
    [[nodiscard]] QString promptLibrary() const { return text(TextId::PromptLibrary); }
    [[nodiscard]] QString settings() const { return text(TextId::Settings); }
    [[nodiscard]] QString favorite() const { return text(TextId::Favorite); }
    [[nodiscard]] QString all() const { return text(TextId::All); }
    [[nodiscard]] QString exportTooltip() const { return text(TextId::ExportTooltip); }
    [[nodiscard]] QString importTooltip() const { return text(TextId::ImportTooltip); }
    [[nodiscard]] QString importDialogTitle() const { return text(TextId::ImportDialogTitle); }
    [[nodiscard]] QString importHint() const { return text(TextId::ImportHint); }
    [[nodiscard]] QString cancel() const { return text(TextId::Cancel); }
    [[nodiscard]] QString importAction() const { return text(TextId::ImportAction); }
    [[nodiscard]] QString importSuccess() const { return text(TextId::ImportSuccess); }
    [[nodiscard]] QString importFailed() const { return text(TextId::ImportFailed); }
    [[nodiscard]] QString exportedToClipboard() const { return text(TextId::ExportedToClipboard); }
    [[nodiscard]] QString exportFailedPrefix() const { return text(TextId::ExportFailedPrefix); }
    [[nodiscard]] QString searchHint() const { return text(TextId::SearchHint); }
    [[nodiscard]] QString newPrompt() const { return text(TextId::NewPrompt); }
    [[nodiscard]] QString prev() const { return text(TextId::Prev); }
    [[nodiscard]] QString next() const { return text(TextId::Next); }
    [[nodiscard]] QString emptyLibrary() const { return text(TextId::EmptyLibrary); }
    [[nodiscard]] QString undoFavorite() const { return text(TextId::UndoFavorite); }
    [[nodiscard]] QString copy() const { return text(TextId::Copy); }
    [[nodiscard]] QString replaceVariablesAndCopy() const { return text(TextId::ReplaceVariablesAndCopy); }
    [[nodiscard]] QString edit() const { return text(TextId::Edit); }
    [[nodiscard]] QString duplicateAsNew() const { return text(TextId::DuplicateAsNew); }
    [[nodiscard]] QString deleteAction() const { return text(TextId::Delete); }
    [[nodiscard]] QString copiedToClipboard() const { return text(TextId::CopiedToClipboard); }
    [[nodiscard]] QString deletePromptTitle() const { return text(TextId::DeletePromptTitle); }
    [[nodiscard]] QString ok() const { return text(TextId::Ok); }
    [[nodiscard]] QString editPromptTitle() const { return text(TextId::EditPromptTitle); }
    [[nodiscard]] QString newPromptTitle() const { return text(TextId::NewPromptTitle); }
    [[nodiscard]] QString titleLabel() const { return text(TextId::TitleLabel); }
    [[nodiscard]] QString contentLabel() const { return text(TextId::ContentLabel); }
    [[nodiscard]] QString tagsLabel() const { return text(TextId::TagsLabel); }
    [[nodiscard]] QString save() const { return text(TextId::Save); }
    [[nodiscard]] QString createText() const { return text(TextId::Create); }
    [[nodiscard]] QString fillVariables() const { return text(TextId::FillVariables); }
    [[nodiscard]] QString generateAndCopy() const { return text(TextId::GenerateAndCopy); }
    [[nodiscard]] QString variablesReplacedAndCopied() const { return text(TextId::VariablesReplacedAndCopied); }
    [[nodiscard]] QString languageLabel() const { return text(TextId::Language); }
    [[nodiscard]] QString followSystem() const { return text(TextId::FollowSystem); }
    [[nodiscard]] QString english() const { return text(TextId::English); }
    [[nodiscard]] QString chinese() const { return text(TextId::Chinese); }
    [[nodiscard]] QString feedback() const { return text(TextId::Feedback); }
    [[nodiscard]] QString contactInfo() const { return text(TextId::ContactInfo); }
    [[nodiscard]] QString version() const { return text(TextId::Version); }
    [[nodiscard]] QString update() const { return text(TextId::Update); }
    [[nodiscard]] QString newVersionTitle() const { return text(TextId::NewVersionTitle); }
    [[nodiscard]] QString upgradeLabel() const { return text(TextId::UpgradeLabel); }
    [[nodiscard]] QString laterLabel() const { return text(TextId::LaterLabel); }
    [[nodiscard]] QString openNavigationMenu() const { return text(TextId::OpenNavigationMenu); }
    [[nodiscard]] QString navigation() const { return text(TextId::Navigation); }
    [[nodiscard]] QString clearSearch() const { return text(TextId::ClearSearch); }
    [[nodiscard]] QString showMenu() const { return text(TextId::ShowMenu); }
    [[nodiscard]] QString showFavoritesOnly() const { return text(TextId::ShowFavoritesOnly); }
    [[nodiscard]] QString favoriteThisPrompt() const { return text(TextId::FavoriteThisPrompt); }

    [[nodiscard]] QString pickerShortcutLabel() const { return text(TextId::PickerShortcutLabel); }
    [[nodiscard]] QString keepInTray() const { return text(TextId::KeepInTray); }
    [[nodiscard]] QString shortcutNone() const { return text(TextId::ShortcutNone); }
    [[nodiscard]] QString addToGnomeShortcuts() const { return text(TextId::AddToGnomeShortcuts); }
    [[nodiscard]] QString shortcutRecording() const { return text(TextId::ShortcutRecording); }
    [[nodiscard]] QString shortcutFieldHelp() const { return text(TextId::ShortcutFieldHelp); }
    [[nodiscard]] QString quickPicker() const { return text(TextId::QuickPicker); }
    [[nodiscard]] QString openApp() const { return text(TextId::OpenApp); }
    [[nodiscard]] QString quit() const { return text(TextId::Quit); }
    [[nodiscard]] QString pickerSearchHint() const { return text(TextId::PickerSearchHint); }
    [[nodiscard]] QString pickerResults() const { return text(TextId::PickerResults); }
    [[nodiscard]] QString pickerFillHint() const { return text(TextId::PickerFillHint); }
    [[nodiscard]] QString pasteIntoPreviousWindow() const { return text(TextId::PasteIntoPreviousWindow); }
    [[nodiscard]] QString pasteHelp() const { return text(TextId::PasteHelp); }

    [[nodiscard]] QString libraryHistory() const { return text(TextId::LibraryHistory); }
    [[nodiscard]] QString openLibraryHistory() const { return text(TextId::OpenLibraryHistory); }
    [[nodiscard]] QString restore() const { return text(TextId::Restore); }
    [[nodiscard]] QString mergeIntoLibrary() const { return text(TextId::MergeIntoLibrary); }
    [[nodiscard]] QString showInFolder() const { return text(TextId::ShowInFolder); }
    [[nodiscard]] QString close() const { return text(TextId::Close); }
    [[nodiscard]] QString noKeptCopies() const { return text(TextId::NoKeptCopies); }
    [[nodiscard]] QString clearPasted() const { return text(TextId::ClearPasted); }
    // Looking into a kept copy on the library history page.
    [[nodiscard]] QString lookInside() const { return text(TextId::LookInside); }
    [[nodiscard]] QString copyContents() const { return text(TextId::CopyContents); }
    [[nodiscard]] QString searchTitles() const { return text(TextId::SearchTitles); }
    [[nodiscard]] QString copyReading() const { return text(TextId::CopyCounting); }
    [[nodiscard]] QString rememberValues() const { return text(TextId::RememberValues); }
    [[nodiscard]] QString rememberValuesHelp() const { return text(TextId::RememberValuesHelp); }
    [[nodiscard]] QString forgetValues() const { return text(TextId::ForgetValues); }

    [[nodiscard]] QString libraryGroup() const { return text(TextId::LibraryGroup); }
    [[nodiscard]] QString importFromFile() const { return text(TextId::ImportFromFile); }
    [[nodiscard]] QString exportToFile() const { return text(TextId::ExportToFile); }
    [[nodiscard]] QString fileImportTitle() const { return text(TextId::FileImportTitle); }
    [[nodiscard]] QString addToLibrary() const { return text(TextId::AddToLibrary); }
    [[nodiscard]] QString replaceLibrary() const { return text(TextId::ReplaceLibrary); }
    [[nodiscard]] QString readingFile() const { return text(TextId::ReadingFile); }
    [[nodiscard]] QString dropToImport() const { return text(TextId::DropToImport); }
    [[nodiscard]] QString firstTitles() const { return text(TextId::FirstTitles); }
    [[nodiscard]] QString libraryFiles() const { return text(TextId::LibraryFiles); }
    [[nodiscard]] QString sortLabel() const { return text(TextId::SortLabel); }
    [[nodiscard]] QString sortAsAdded() const { return text(TextId::SortAsAdded); }
    [[nodiscard]] QString sortNewest() const { return text(TextId::SortNewest); }
    [[nodiscard]] QString sortRecentlyEdited() const { return text(TextId::SortRecentlyEdited); }
    [[nodiscard]] QString sortTitle() const { return text(TextId::SortTitle); }
    [[nodiscard]] QString sortMostUsed() const { return text(TextId::SortMostUsed); }
    [[nodiscard]] QString shortcutsTitle() const { return text(TextId::ShortcutsTitle); }
    [[nodiscard]] QString keyGoToSearch() const { return text(TextId::KeyGoToSearch); }
    [[nodiscard]] QString keyClearSearch() const { return text(TextId::KeyClearSearch); }
    [[nodiscard]] QString keyMoveCards() const { return text(TextId::KeyMoveCards); }
    [[nodiscard]] QString keyCopyCard() const { return text(TextId::KeyCopyCard); }
    [[nodiscard]] QString keyEditCard() const { return text(TextId::KeyEditCard); }
    [[nodiscard]] QString keyDeleteCard() const { return text(TextId::KeyDeleteCard); }
    [[nodiscard]] QString keyNewPrompt() const { return text(TextId::KeyNewPrompt); }
    [[nodiscard]] QString keyQuit() const { return text(TextId::KeyQuit); }
    [[nodiscard]] QString keyShowShortcuts() const { return text(TextId::KeyShowShortcuts); }
    [[nodiscard]] QString keyOpenPicker() const { return text(TextId::KeyOpenPicker); }
    [[nodiscard]] QString keyOpenPickerHere() const { return text(TextId::KeyOpenPickerHere); }
    [[nodiscard]] QString keyPickerMove() const { return text(TextId::KeyPickerMove); }
    [[nodiscard]] QString keyPickerCopy() const { return text(TextId::KeyPickerCopy); }
    [[nodiscard]] QString keyPickerCopyRaw() const { return text(TextId::KeyPickerCopyRaw); }
    [[nodiscard]] QString keyPickerBack() const { return text(TextId::KeyPickerBack); }
    [[nodiscard]] QString pickerFooter() const { return text(TextId::PickerFooter); }
    [[nodiscard]] QString trayUnavailable() const { return text(TextId::TrayUnavailable); }
    [[nodiscard]] QString folderNotOpenedTitle() const { return text(TextId::FolderNotOpenedTitle); }
    [[nodiscard]] QString folderNotOpenedMessage() const { return text(TextId::FolderNotOpenedMessage); }
    [[nodiscard]] QString keyUndo() const { return text(TextId::KeyUndo); }
    [[nodiscard]] QString keyTabWalk() const { return text(TextId::KeyTabWalk); }
    [[nodiscard]] QString keyConfirmDialog() const { return text(TextId::KeyConfirmDialog); }
    [[nodiscard]] QString keyCloseDialog() const { return text(TextId::KeyCloseDialog); }
    [[nodiscard]] QString keyFieldMenu() const { return text(TextId::KeyFieldMenu); }
    [[nodiscard]] QString keyTakeRemembered() const { return text(TextId::KeyTakeRemembered); }

    [[nodiscard]] QString standardUndo() const { return standardText(QStringLiteral("QLineEdit"), QStringLiteral("&Undo")); }
    [[nodiscard]] QString standardRedo() const { return standardText(QStringLiteral("QLineEdit"), QStringLiteral("&Redo")); }
    [[nodiscard]] QString standardCut() const { return standardText(QStringLiteral("QLineEdit"), QStringLiteral("Cu&t")); }
    [[nodiscard]] QString standardCopy() const { return standardText(QStringLiteral("QLineEdit"), QStringLiteral("&Copy")); }
    [[nodiscard]] QString standardPaste() const { return standardText(QStringLiteral("QLineEdit"), QStringLiteral("&Paste")); }
    [[nodiscard]] QString standardDelete() const { return standardText(QStringLiteral("QLineEdit"), QStringLiteral("Delete")); }
    [[nodiscard]] QString standardSelectAll() const { return standardText(QStringLiteral("QLineEdit"), QStringLiteral("Select All")); }
    // The settings page's theme row.
    [[nodiscard]] QString themeLabel() const { return text(TextId::ThemeLabel); }
    [[nodiscard]] QString themeLight() const { return text(TextId::ThemeLight); }
    [[nodiscard]] QString themeDark() const { return text(TextId::ThemeDark); }

    Q_INVOKABLE QString pager(int count, int page, int totalPages) const;
    Q_INVOKABLE QString deleteMessage(const QString &title) const;
    Q_INVOKABLE QString newVersionMessage(const QString &version) const;
    Q_INVOKABLE QString exportedNotice(const QString &filePath) const;
    Q_INVOKABLE QString exportFailed(const QString &error) const;
    Q_INVOKABLE QString fillVariablesMessage(const QString &name) const;
    Q_INVOKABLE QString pickerCount(int count) const;
    Q_INVOKABLE QString pastedSummary(int characters) const;
    Q_INVOKABLE QString placeholderHint(const QString &content) const;
    // "Recent values for topic": the list of remembered values under a field.
    Q_INVOKABLE QString recentValuesFor(const QString &name) const;
    Q_INVOKABLE QString firstRunHint(const QString &pickerShortcut) const;
    // Qt's translation of one of its own texts; the source itself while English shows.
    Q_INVOKABLE QString standardText(const QString &context, const QString &source) const;

Q_SIGNALS:
    void languageChanged();

private:
    QPointer<LocaleController> m_localeController;
    AppLocalizations m_localizations = AppLocalizations::english();
};
}
