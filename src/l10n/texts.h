#pragma once

#include <QString>

namespace lumarquill
{
// Every fixed text of the interface that has a Chinese and an English form.
enum class TextId {
    AppTitle, // the product name, the same in both languages
    PromptLibrary,
    Settings,
    Favorite,
    All,
    ExportTooltip,
    ImportTooltip,
    ImportDialogTitle,
    ImportHint,
    Cancel,
    ImportAction,
    ImportSuccess,
    ImportFailed,
    ExportedToClipboard,
    ExportFailedPrefix,
    SearchHint,
    NewPrompt, // the "New" button of the library page
    Prev,
    Next,
    EmptyLibrary,
    UndoFavorite,
    Copy,
    ReplaceVariablesAndCopy,
    Edit,
    DuplicateAsNew,
    Delete,
    CopiedToClipboard,
    DeletePromptTitle,
    Ok,
    EditPromptTitle,
    NewPromptTitle,
    TitleLabel,
    ContentLabel,
    TagsLabel,
    Save,
    Create,
    FillVariables,
    GenerateAndCopy,
    VariablesReplacedAndCopied,
    Language,
    FollowSystem,
    English,
    Chinese,
    Feedback,
    ContactInfo,
    Version,
    Update,
    NewVersionTitle,
    UpgradeLabel,
    LaterLabel,
    // Accessible names and tooltips of controls that show only an icon.
    OpenNavigationMenu,
    Navigation,
    ClearSearch,
    ShowMenu,
    ShowFavoritesOnly,
    FavoriteThisPrompt,
    // Notices about the prompt file.
    LibrarySavedAgain,
    ReloadedFromFile,
    RemovedFileRewritten,
    EditedPromptAddedBack,
    // The quick picker, its settings rows and the tray icon.
    PickerShortcutLabel,
    KeepInTray,
    ShortcutNone,
    ShortcutRecording,
    ShortcutFieldHelp,
    ShortcutsNeedDesktop,
    ShortcutsNeedPortal,
    AddToGnomeShortcuts,
    GnomeShortcutOffered,
    GnomeShortcutAdded,
    QuickPicker,
    OpenApp,
    Quit,
    PickerSearchHint,
    PickerResults,
    PickerFillHint,
    CopyFailed,
    PasteIntoPreviousWindow,
    PasteHelp,
    PasteNotOnWayland,
    PasteNotOnThisDisplay,
    // The library's history: undoing a delete or an import, kept copies.
    PromptDeleted,
    Undo,
    LibraryHistory,
    OpenLibraryHistory,
    Restore,
    MergeIntoLibrary,
    ShowInFolder,
    Close,
    NoKeptCopies,
    KeptBeforeImport,
    KeptBeforeMerge,
    KeptUnreadable,
    KeptConflict,
    KeptBeforeRestore,
    CopyUnreadable,
    CopyCounting,
    RestoreLibraryTitle,
    LibraryRestored,
    CopyCannotBeRead,
    CopyTooLarge,
    CopyTooLargeToRead,
    // A paste into the import dialog too long to show.
    ClearPasted,
    // Looking into a kept copy on the library history page.
    LookInside,
    CopyContents,
    SearchTitles,
    // Library files: why one cannot be read or written.
    LibraryFileCannotRead,
    LibraryFileCannotWrite,
    LibraryFileLine,
    LibraryFileRecord,
    LibraryFileCannotOpen,
    LibraryFileTooLarge,
    LibraryFileNotUtf8,
    LibraryFileUnknownFormat,
    LibraryFileNotJson,
    LibraryFileTooDeep,
    LibraryFileNotAList,
    LibraryFileRecordNotObject,
    LibraryFileRecordRefused,
    LibraryFileRecordEmpty,
    LibraryFileCsvUnclosedQuote,
    LibraryFileCsvStrayQuote,
    LibraryFileCsvNoColumns,
    LibraryFileCsvTooManyFields,
    LibraryFileFrontMatterUnclosed,
    LibraryFileYamlSyntax,
    LibraryFileYamlUnsupported,
    LibraryFileNoMatches,
    LibraryFileArchiveDamaged,
    LibraryFileArchiveUnsupported,
    LibraryFileArchiveTooLarge,
    LibraryFileNoMarkdownFiles,
    LibraryFileWriteUnsupported,
    LibraryFileWriteFailed,
    // The settings page's theme row.
    ThemeLabel,
    ThemeLight,
    ThemeDark,
    // Remembered values of template variables: the settings row and the list under a field.
    RememberValues,
    RememberValuesHelp,
    ForgetValues,
    // Library files: the settings group, the import preview, the drop hint.
    LibraryGroup,
    ImportFromFile,
    ExportToFile,
    FileImportTitle,
    AddToLibrary,
    ReplaceLibrary,
    ReadingFile,
    DropToImport,
    FirstTitles,
    LibraryFiles,
    // The library's sort order, its keyboard shortcuts and the first-run hint.
    SortLabel,
    SortAsAdded,
    SortNewest,
    SortRecentlyEdited,
    SortTitle,
    SortMostUsed,
    ShortcutsTitle,
    KeyGoToSearch,
    KeyClearSearch,
    KeyMoveCards,
    KeyCopyCard,
    KeyEditCard,
    KeyDeleteCard,
    KeyNewPrompt,
    KeyQuit,
    KeyShowShortcuts,
    KeyOpenPicker,
    KeyOpenPickerHere,
    KeyPickerMove,
    KeyPickerCopy,
    KeyPickerCopyRaw,
    KeyPickerBack,
    PickerFooter,
    // Library file formats: limits of the readers
    LibraryFileCsvTooManyColumns,
    // The tray switch without a tray, and a folder no file manager opened.
    TrayUnavailable,
    FolderNotOpenedTitle,
    FolderNotOpenedMessage,
    // The shortcut sheet's keys of dialogs, fields and notices
    KeyUndo,
    KeyTabWalk,
    KeyConfirmDialog,
    KeyCloseDialog,
    KeyFieldMenu,
    KeyTakeRemembered,
    Count // not a text; the number of entries
};

// The one table of the interface's text pairs, shared by the QML screens (through Strings) and C++ code.
// Composed texts keep their fixed parts in the chosen language and insert values unchanged (numbers in plain
// decimal digits); values are appended, never substituted, so a "%1" or "$" inside a value stays as typed.
class Texts
{
public:
    [[nodiscard]] static QString get(TextId id, bool chinese);

    // "共 12 条，页码 1/2" / "12 items, page 1/2"
    [[nodiscard]] static QString pager(int count, int page, int totalPages, bool chinese);
    // "确定删除“T”吗？" / "Delete "T"?"
    [[nodiscard]] static QString deleteMessage(const QString &title, bool chinese);
    // "版本 V 已发布，是否立即升级？" / "Version V is available. Would you like to upgrade now?"
    [[nodiscard]] static QString newVersionMessage(const QString &version, bool chinese);
    // "Lumarquill V 已安装，下次启动时生效。" / "Lumarquill V is installed and starts the next time you open Lumarquill."
    [[nodiscard]] static QString updateInstalledNotice(const QString &version, bool chinese);
    // "已导出到剪贴板" / "Exported to clipboard", then ", file: " + path (English in both) when a file was written.
    [[nodiscard]] static QString exportedNotice(const QString &filePath, bool chinese);
    // "导出失败: E" / "Export failed: E"
    [[nodiscard]] static QString exportFailed(const QString &error, bool chinese);
    // "无法保存提示词库：R（文件：P）。更改仍在程序中，会自动重试保存。" /
    // "The prompt library could not be saved: R (file: P). Your changes are kept and saving is retried."
    [[nodiscard]] static QString saveFailedNotice(const QString &reason, const QString &filePath, bool chinese);
    // "提示词文件已被其他程序修改，已与您未保存的更改合并。合并前的文件保存为：P" /
    // "The prompt file was changed by another program and has been merged with your unsaved changes. The file as
    // it was before is kept as P"
    [[nodiscard]] static QString mergedNotice(const QString &keptAs, bool chinese);
    // "提示词文件已被其他程序修改，但无法读取，已重新写入您的提示词库。无法读取的文件保存为：P" /
    // "The prompt file was changed by another program but could not be read, so your library was written to it
    // again. The unreadable file is kept as P"
    [[nodiscard]] static QString unreadableReplacedNotice(const QString &keptAs, bool chinese);
    // "您编辑的提示词同时被其他程序修改，已保存您的编辑。其他程序的版本保存在：P" /
    // "The prompt you edited was also changed by another program; your edit is saved. The other program's version is
    // kept in P"
    [[nodiscard]] static QString editReplacedChangeNotice(const QString &keptAs, bool chinese);
    // "填写变量name" / "Fill variablesname": the variable's name follows without any separator.
    [[nodiscard]] static QString fillVariablesMessage(const QString &name, bool chinese);
    // "Ctrl+Alt+X 已被其他程序占用，仍使用 Ctrl+Alt+P。" / "Ctrl+Alt+X is already used by another program; Ctrl+Alt+P
    // is kept." An empty kept shortcut reads "no shortcut is set" / "未设置快捷键".
    [[nodiscard]] static QString shortcutHeldElsewhere(const QString &refused, const QString &kept, bool chinese);
    // "Ctrl+Ä 不能用作全局快捷键，仍使用 Ctrl+Alt+P。" / "Ctrl+Ä cannot be a global shortcut here; Ctrl+Alt+P is kept."
    [[nodiscard]] static QString shortcutNotUsable(const QString &refused, const QString &kept, bool chinese);
    // "Ctrl+C 是其他程序常用的快捷键，不能用作全局快捷键，仍使用 Ctrl+Alt+P。" /
    // "Ctrl+C is a common key in other programs and cannot be the global shortcut; Ctrl+Alt+P is kept."
    [[nodiscard]] static QString shortcutCommonKey(const QString &refused, const QString &kept, bool chinese);
    // "Alt+K 容易误按：全局快捷键需要两个修饰键、Super 键或功能键，仍使用 Ctrl+Alt+P。" /
    // "Alt+K is too easily pressed by accident: a global shortcut needs two modifiers, Super or a function key;
    // Ctrl+Alt+P is kept."
    [[nodiscard]] static QString shortcutTooSimple(const QString &refused, const QString &kept, bool chinese);
    // "GNOME 已将 Alt+F4 用于“close”，请换一个组合键。" / "GNOME already uses Alt+F4 for “close”; choose another
    // combination."
    [[nodiscard]] static QString gnomeShortcutInUse(const QString &combination, const QString &user, bool chinese);
    // "GNOME 键盘快捷键无法使用 Ctrl+Ä，请换一个组合键。" / "GNOME keyboard shortcuts cannot hold Ctrl+Ä; choose another
    // combination."
    [[nodiscard]] static QString gnomeShortcutNotExpressible(const QString &combination, bool chinese);
    // "无法修改 GNOME 键盘快捷键：E" / "GNOME keyboard shortcuts could not be changed: E"
    [[nodiscard]] static QString gnomeShortcutFailed(const QString &error, bool chinese);
    // "{城市} 不是变量：变量名只能使用英文字母、数字、_ 和 -，不含空格。" /
    // "{城市} is not a variable: a name uses only ASCII letters, digits, _ and -, without spaces."
    [[nodiscard]] static QString lookalikePlaceholderHint(const QString &text, bool chinese);
    // "已合并 Syncthing 的冲突副本（F）：新增或更改 N 条提示词，副本已保存在词库历史中。" /
    // "Merged the Syncthing conflict copy (F): N prompts added or changed; the copy is kept in the library history."
    // Where the copy replaced prompts of the library, the kept library K is named after it: "合并前的词库保存为 K。" /
    // " The library as it was before the merge is kept as K."
    [[nodiscard]] static QString conflictMergedNotice(
        const QString &clientName, const QString &from, int changed, const QString &keptBefore, bool chinese);
    // "无法读取冲突副本 F，未合并，已保留在原处。" / "The conflict copy F cannot be read, so it is not merged; it stays where it is."
    [[nodiscard]] static QString conflictUnreadableNotice(const QString &fileName, bool chinese);
    // "冲突副本 F 大于 512 MiB，不可能是提示词库，未读取也未合并，已保留在原处。" /
    // "The conflict copy F is larger than 512 MiB, too large for a prompt library, so it is not read or merged; it stays
    // where it is."
    [[nodiscard]] static QString conflictTooLargeNotice(const QString &fileName, qint64 limitMiB, bool chinese);
    // "12 条提示词" / "12 prompts", "1 prompt"
    [[nodiscard]] static QString promptCount(int count, bool chinese);
    // "用 2024-03-09 14:05:31 保存的副本（12 条提示词）替换当前词库（30 条提示词）？当前词库会先保存为副本。" /
    // "Replace the library (30 prompts) with the copy kept on 2024-03-09 14:05:31 (12 prompts)? The current library is
    // kept as a copy first."
    [[nodiscard]] static QString restoreMessage(const QString &when, int copyCount, int libraryCount, bool chinese);
    // "已将副本合并到词库：新增或更改 3 条提示词。" / "The copy is merged into the library: 3 prompts added or changed."
    // Where the copy replaced prompts of the library, the kept library K is named after it, as in
    // conflictMergedNotice.
    [[nodiscard]] static QString historyMergedNotice(int changed, const QString &keptBefore, bool chinese);
    // "已粘贴 22345678 个字符，内容过长，不在此显示。" / "22345678 characters pasted, too long to show here."
    [[nodiscard]] static QString pastedSummary(int characters, bool chinese);
    // "共 12 条匹配" / "12 matches", "1 match"; "无匹配" / "No matches" for 0.
    [[nodiscard]] static QString pickerCount(int count, bool chinese);
    // "topic 最近用过的值" / "Recent values for topic": the list of remembered values under a field.
    [[nodiscard]] static QString recentValuesFor(const QString &name, bool chinese);
    // The kind of a library file by its analytics name: "Lumarquill JSON", "JSON 列表" / "JSON list", "CSV",
    // "Markdown", "espanso".
    [[nodiscard]] static QString libraryFormatLabel(const QString &format, bool chinese);
    // "CSV 文件，共 12 条提示词：9 条是新的，3 条的 id 已在提示词库中。" /
    // "CSV file, 12 prompts: 9 new, 3 with an id the library already has."; "Markdown 文件夹" / "Markdown folder"
    // for a folder read.
    [[nodiscard]] static QString fileImportSummary(
        const QString &formatLabel, bool folder, int count, int fresh, int existing, bool chinese);
    // "已添加 9 条提示词，更新 3 条。" / "9 prompts added, 3 updated."
    [[nodiscard]] static QString fileAddedNotice(int added, int replaced, bool chinese);
    // "已导出 12 条提示词到 P" / "12 prompts exported to P"
    [[nodiscard]] static QString fileExportedNotice(int count, const QString &path, bool chinese);
    // What a newcomer needs, under the empty library: New, import, {name} placeholders and the picker's shortcut
    // (the settings when none is set).
    [[nodiscard]] static QString firstRunHint(const QString &pickerShortcut, bool chinese);
};
}
