/*
 * Supplies the interface texts in Chinese or English, the language being passed in with each
 * request and stored nowhere. Fixed texts lie in a compile-time table that get() indexes by the
 * value of the TextId; sentences with counts, names or paths are joined by functions of their own,
 * some of which build on get() or promptCount(). There is no changing state, so a result depends
 * on the arguments alone, and a window that switches language has to ask for its texts again.
 * Values are concatenated, not filled into a pattern, so a title holding %1 or {name} comes out
 * unchanged.
 */
#include "l10n/texts.h"

#include <QStringView>

#include <array>
#include <cstddef>

using namespace Qt::StringLiterals;

namespace lumarquill
{
namespace
{
// One row of the table. Its views point into string literals, which live as long as the program,
// so a row owns nothing and the whole table can be built at compile time.
struct TextPair {
    // Repeats the row's own index. get() does not read it; it is there for
    // tableFollowsTextIdOrder() to compare with the position.
    TextId id;
    // May not be empty, and neither may the English text: a text that is the same in both
    // languages is written twice, as AppTitle does.
    QStringView chinese;
    // Both texts have the same type, so a row with the two swapped still compiles and would show
    // each language in place of the other. The order check does not notice that.
    QStringView english;
};

// Chinese first, in the order of TextId.
constexpr std::array<TextPair, static_cast<std::size_t>(TextId::Count)> table { {
    { TextId::AppTitle, u"Lumarquill", u"Lumarquill" },
    { TextId::PromptLibrary, u"提示词库", u"Prompt Library" },
    { TextId::Settings, u"设置", u"Settings" },
    { TextId::Favorite, u"收藏", u"Favorite" },
    { TextId::All, u"全部", u"All" },
    { TextId::ExportTooltip, u"导出JSON（复制到剪贴板并写入文件）", u"Export JSON (copy to clipboard and write to file)" },
    { TextId::ImportTooltip, u"导入JSON（粘贴内容）", u"Import JSON (paste content)" },
    { TextId::ImportDialogTitle, u"粘贴要导入的JSON", u"Paste JSON to import" },
    { TextId::ImportHint, u"粘贴由 Lumarquill 导出的 JSON 内容", u"Paste JSON exported by Lumarquill" },
    { TextId::Cancel, u"取消", u"Cancel" },
    { TextId::ImportAction, u"导入", u"Import" },
    { TextId::ImportSuccess, u"导入成功", u"Import success" },
    { TextId::ImportFailed, u"导入失败：JSON格式不正确", u"Import failed: invalid JSON" },
    { TextId::ExportedToClipboard, u"已导出到剪贴板", u"Exported to clipboard" },
    { TextId::ExportFailedPrefix, u"导出失败: ", u"Export failed: " },
    { TextId::SearchHint, u"搜索标题、内容、标签…", u"Search titles, content, tags…" },
    { TextId::NewPrompt, u"新建", u"New" },
    { TextId::Prev, u"上一页", u"Prev" },
    { TextId::Next, u"下一页", u"Next" },
    { TextId::EmptyLibrary, u"还没有提示词，点击新建吧", u"No prompts yet. Click New to create one." },
    { TextId::UndoFavorite, u"取消收藏", u"Undo favorite" },
    { TextId::Copy, u"复制", u"Copy" },
    { TextId::ReplaceVariablesAndCopy, u"变量替换复制", u"Replace variables & copy" },
    { TextId::Edit, u"编辑", u"Edit" },
    { TextId::DuplicateAsNew, u"复制为新项", u"Duplicate as new" },
    { TextId::Delete, u"删除", u"Delete" },
    { TextId::CopiedToClipboard, u"已复制到剪贴板", u"Copied to clipboard" },
    { TextId::DeletePromptTitle, u"删除提示词", u"Delete Prompt" },
    { TextId::Ok, u"确定", u"OK" },
    { TextId::EditPromptTitle, u"编辑提示词", u"Edit Prompt" },
    { TextId::NewPromptTitle, u"新建提示词", u"New Prompt" },
    { TextId::TitleLabel, u"标题", u"Title" },
    { TextId::ContentLabel, u"内容（支持使用 {name} 变量占位）", u"Content (supports variables like {name})" },
    { TextId::TagsLabel, u"标签（逗号分隔）", u"Tags (comma separated)" },
    { TextId::Save, u"保存", u"Save" },
    { TextId::Create, u"创建", u"Create" },
    { TextId::FillVariables, u"填写变量", u"Fill variables" },
    { TextId::GenerateAndCopy, u"生成并复制", u"Generate & Copy" },
    { TextId::VariablesReplacedAndCopied, u"变量已替换并复制", u"Variables replaced and copied" },
    { TextId::Language, u"语言", u"Language" },
    { TextId::FollowSystem, u"跟随系统", u"Follow system" },
    { TextId::English, u"英语", u"English" },
    { TextId::Chinese, u"中文", u"Chinese" },
    { TextId::Feedback, u"反馈", u"Feedback" },
    { TextId::ContactInfo, u"联系信息", u"Contact Info" },
    { TextId::Version, u"版本", u"Version" },
    { TextId::Update, u"更新", u"Update" },
    { TextId::NewVersionTitle, u"有新版本可用", u"New Version Available" },
    { TextId::UpgradeLabel, u"立即升级", u"Upgrade" },
    { TextId::LaterLabel, u"稍后", u"Later" },
    { TextId::OpenNavigationMenu, u"打开导航菜单", u"Open navigation menu" },
    { TextId::Navigation, u"导航", u"Navigation" },
    { TextId::ClearSearch, u"清除搜索", u"Clear search" },
    { TextId::ShowMenu, u"显示菜单", u"Show menu" },
    { TextId::ShowFavoritesOnly, u"只显示收藏", u"Show favorites only" },
    { TextId::FavoriteThisPrompt, u"收藏此提示词", u"Favorite this prompt" },
    { TextId::LibrarySavedAgain, u"提示词库已重新保存", u"The prompt library is saved again" },
    { TextId::ReloadedFromFile, u"提示词文件已被其他程序修改，已重新加载。",
        u"The prompt file was changed by another program; the library was reloaded." },
    { TextId::RemovedFileRewritten, u"提示词文件已被其他程序删除，已重新写入您的提示词库。",
        u"The prompt file was removed by another program; your library was written to it again." },
    { TextId::EditedPromptAddedBack, u"您编辑的提示词已被其他程序删除，您的编辑已重新加入提示词库。",
        u"The prompt you edited was removed by another program meanwhile; your edit is added back to the library." },
    { TextId::PickerShortcutLabel, u"快速选择快捷键", u"Quick picker shortcut" },
    { TextId::KeepInTray, u"关闭窗口后在托盘中继续运行", u"Keep running in the tray when the window is closed" },
    { TextId::ShortcutNone, u"无", u"None" },
    { TextId::ShortcutRecording, u"请按下组合键…", u"Press a key combination…" },
    { TextId::ShortcutFieldHelp, u"单击或按 Enter 后按下新的组合键；Esc 取消，Backspace 清除",
        u"Click it or press Enter, then press the new key combination; Esc cancels, Backspace clears" },
    { TextId::ShortcutsNeedDesktop, u"此显示环境不支持全局快捷键；托盘图标和 Ctrl+K 仍可打开快速选择。",
        u"Global shortcuts are not available on this display; the tray icon and Ctrl+K still open the quick picker." },
    { TextId::ShortcutsNeedPortal,
        u"此 Wayland 桌面没有提供全局快捷键门户（org.freedesktop.portal.GlobalShortcuts）；托盘图标和 Ctrl+K 仍可打开快速选择。",
        u"This Wayland desktop offers no global shortcuts portal (org.freedesktop.portal.GlobalShortcuts); the tray icon and "
        u"Ctrl+K still open the quick picker." },
    { TextId::AddToGnomeShortcuts, u"添加到 GNOME 键盘快捷键", u"Add to GNOME keyboard shortcuts" },
    { TextId::GnomeShortcutOffered, u"GNOME 自己管理全局快捷键：添加到它的键盘快捷键后，按下此组合键即可打开快速选择。",
        u"GNOME keeps global shortcuts itself: once this one is in its keyboard shortcuts, pressing it opens the quick picker." },
    { TextId::GnomeShortcutAdded, u"已添加到 GNOME 键盘快捷键：按下时由 GNOME 打开快速选择。",
        u"Added to GNOME keyboard shortcuts: GNOME opens the quick picker when it is pressed." },
    { TextId::QuickPicker, u"快速选择", u"Quick picker" },
    { TextId::OpenApp, u"打开 Lumarquill", u"Open Lumarquill" },
    { TextId::Quit, u"退出", u"Quit" },
    { TextId::PickerSearchHint, u"搜索提示词…", u"Search prompts…" },
    { TextId::PickerResults, u"搜索结果", u"Results" },
    { TextId::PickerFillHint, u"Tab 切换字段，Enter 复制，Esc 返回", u"Tab moves between fields, Enter copies, Esc goes back" },
    { TextId::CopyFailed, u"无法复制到剪贴板", u"Could not copy to the clipboard" },
    { TextId::PasteIntoPreviousWindow, u"选择后粘贴到原窗口", u"Paste into the previous window after choosing" },
    { TextId::PasteHelp,
      u"选中的提示词会粘贴到打开快速选择前所在的窗口。Lumarquill 看到该窗口取走提示词后，剪贴板原有的内容才会恢复。"
      u"若一分钟内没有看到（有些程序经由别的进程读取，无法分辨），提示词就留在剪贴板上，原有内容不再保留；期间复制的内容则保留不变。"
      u"密码管理器标为机密的内容不会恢复。",
      u"The chosen prompt is pasted into the window you were in before the quick picker opened. What the clipboard "
      u"held before comes back once Lumarquill has seen that window take the prompt. If it sees none within a minute "
      u"(some programs read through another process, which it cannot tell apart), the prompt stays on the clipboard "
      u"and the earlier content is let go; whatever is copied meanwhile stays. Content a password manager marked as "
      u"secret never comes back." },
    { TextId::PasteNotOnWayland, u"Wayland 不允许程序向其他窗口粘贴；快速选择会复制提示词，请按 Ctrl+V 粘贴。",
        u"Wayland does not let programs paste into other windows; the quick picker copies the prompt, and you paste "
        u"it with Ctrl+V." },
    { TextId::PasteNotOnThisDisplay, u"此显示环境无法向其他窗口粘贴；快速选择会复制提示词，请自行粘贴。",
        u"This display cannot paste into other windows; the quick picker copies the prompt, and you paste it yourself." },
    { TextId::PromptDeleted, u"已删除提示词", u"Prompt deleted" },
    { TextId::Undo, u"撤销", u"Undo" },
    { TextId::LibraryHistory, u"词库历史", u"Library history" },
    { TextId::OpenLibraryHistory, u"查看", u"Open" },
    { TextId::Restore, u"恢复", u"Restore" },
    { TextId::MergeIntoLibrary, u"合并到词库", u"Merge into library" },
    { TextId::ShowInFolder, u"在文件夹中显示", u"Show in folder" },
    { TextId::Close, u"关闭", u"Close" },
    { TextId::NoKeptCopies, u"还没有保存的副本。导入、合并、恢复之前，以及遇到无法读取的文件或同步冲突副本时，提示词库会自动保存一份副本。",
        u"No copies are kept yet. A copy of the library is kept before an import, a merge or a restore, and when a file cannot be read "
        u"or a sync client leaves a conflict copy." },
    { TextId::KeptBeforeImport, u"导入前", u"Before import" },
    { TextId::KeptBeforeMerge, u"合并前", u"Before merge" },
    { TextId::KeptUnreadable, u"无法读取的文件", u"Unreadable file" },
    { TextId::KeptConflict, u"同步客户端的冲突副本", u"Conflict copy from a sync client" },
    { TextId::KeptBeforeRestore, u"恢复前", u"Before restore" },
    { TextId::CopyUnreadable, u"无法读取", u"Cannot be read" },
    { TextId::CopyCounting, u"正在读取…", u"Reading…" },
    { TextId::RestoreLibraryTitle, u"恢复词库", u"Restore library" },
    { TextId::LibraryRestored, u"已恢复词库", u"Library restored" },
    { TextId::CopyCannotBeRead, u"无法读取该副本，词库未更改。", u"The copy cannot be read; the library is unchanged." },
    { TextId::CopyTooLarge, u"文件过大，未读取", u"Too large to read" },
    { TextId::CopyTooLargeToRead, u"该副本过大，不可能是提示词库，未读取，词库未更改。",
        u"The copy is too large for a prompt library and is not read; the library is unchanged." },
    { TextId::ClearPasted, u"清除", u"Clear" },
    // Looking into a kept copy on the library history page.
    { TextId::LookInside, u"查看内容", u"Look inside" },
    { TextId::CopyContents, u"副本中的提示词", u"Prompts in the copy" },
    { TextId::SearchTitles, u"搜索标题", u"Search titles" },
    { TextId::LibraryFileCannotRead, u"无法读取", u"Cannot read" },
    { TextId::LibraryFileCannotWrite, u"无法写入", u"Cannot write" },
    { TextId::LibraryFileLine, u"行", u"line" },
    { TextId::LibraryFileRecord, u"条", u"entry" },
    { TextId::LibraryFileCannotOpen, u"文件无法打开", u"the file cannot be opened" },
    { TextId::LibraryFileTooLarge, u"文件过大，不可能是提示词库", u"the file is too large for a prompt library" },
    { TextId::LibraryFileNotUtf8, u"文本不是有效的 UTF-8 编码", u"the text is not valid UTF-8" },
    { TextId::LibraryFileUnknownFormat, u"不是可读取的格式（JSON、CSV、Markdown、Markdown 文件的 .zip 或 espanso 文件）", u"it is not a format that can be read (JSON, CSV, Markdown, a .zip of Markdown files or an espanso file)" },
    { TextId::LibraryFileNotJson, u"文本不是有效的 JSON", u"the text is not valid JSON" },
    { TextId::LibraryFileTooDeep, u"JSON 嵌套过深", u"the JSON nests too deeply" },
    { TextId::LibraryFileNotAList, u"JSON 不是提示词列表", u"the JSON is not a list of prompts" },
    { TextId::LibraryFileRecordNotObject, u"该条目不是对象", u"the entry is not an object" },
    { TextId::LibraryFileRecordRefused, u"该条目无法读取为提示词", u"the entry cannot be read as a prompt" },
    { TextId::LibraryFileRecordEmpty, u"该条目既没有标题也没有内容", u"the entry has neither a title nor a content" },
    { TextId::LibraryFileCsvUnclosedQuote, u"带引号的字段没有结束", u"a quoted field is not closed" },
    { TextId::LibraryFileCsvStrayQuote, u"未加引号的字段中有引号", u"a quote stands in a field that is not quoted" },
    { TextId::LibraryFileCsvNoColumns, u"标题行中没有标题或内容列（title、act、name、content、prompt 或 text）", u"the header row names no title or content column (title, act, name, content, prompt or text)" },
    { TextId::LibraryFileCsvTooManyFields, u"该行的字段比标题行多", u"the row has more fields than the header row" },
    { TextId::LibraryFileFrontMatterUnclosed, u"文件头信息没有以“---”行结束", u"the front matter is not closed by a “---” line" },
    { TextId::LibraryFileYamlSyntax, u"YAML 格式不正确", u"the YAML is not valid" },
    { TextId::LibraryFileYamlUnsupported, u"YAML 使用了无法读取的写法（锚点、别名、标签或花括号映射）", u"the YAML uses a form that is not read (anchors, aliases, tags or braces)" },
    { TextId::LibraryFileNoMatches, u"文件中没有带替换文本（replace）的 match", u"the file holds no matches with a replace text" },
    { TextId::LibraryFileArchiveDamaged, u".zip 文件已损坏", u"the .zip file is damaged" },
    { TextId::LibraryFileArchiveUnsupported, u".zip 文件使用了加密或无法读取的压缩方式", u"the .zip file uses encryption or a compression that is not read" },
    { TextId::LibraryFileArchiveTooLarge, u".zip 文件解压后过大，不可能是提示词库", u"the .zip file unpacks to more than a prompt library holds" },
    { TextId::LibraryFileNoMarkdownFiles, u"其中没有 Markdown（.md）文件", u"there are no Markdown (.md) files in it" },
    { TextId::LibraryFileWriteUnsupported, u"请选择以 .json、.csv 或 .zip 结尾的文件名", u"choose a file name ending in .json, .csv or .zip" },
    { TextId::LibraryFileWriteFailed, u"文件无法写入", u"the file could not be written" },
    // The settings page's theme row.
    { TextId::ThemeLabel, u"主题", u"Theme" },
    { TextId::ThemeLight, u"浅色", u"Light" },
    { TextId::ThemeDark, u"深色", u"Dark" },
    // Remembered values of template variables.
    { TextId::RememberValues, u"记住填写过的值", u"Remember filled-in values" },
    { TextId::RememberValuesHelp, u"填写变量时，在每个输入框下列出该变量最近用过的值。只保存在这台电脑上。",
        u"When you fill in variables, the values last used for each one are listed under its field. They are kept on this computer only." },
    { TextId::ForgetValues, u"清除记录", u"Forget" },
    { TextId::LibraryGroup, u"提示词库", u"Library" },
    { TextId::ImportFromFile, u"从文件导入…", u"Import from file…" },
    { TextId::ExportToFile, u"导出到文件…", u"Export to file…" },
    { TextId::FileImportTitle, u"从文件导入", u"Import from file" },
    { TextId::AddToLibrary, u"添加到提示词库", u"Add to library" },
    { TextId::ReplaceLibrary, u"替换提示词库", u"Replace library" },
    { TextId::ReadingFile, u"正在读取文件…", u"Reading the file…" },
    { TextId::DropToImport, u"松开即可导入此文件", u"Drop to import this file" },
    { TextId::FirstTitles, u"前几条标题：", u"First titles:" },
    { TextId::LibraryFiles, u"提示词库文件", u"Library files" },
    { TextId::SortLabel, u"排序", u"Sort" },
    { TextId::SortAsAdded, u"添加顺序", u"As added" },
    { TextId::SortNewest, u"最新优先", u"Newest first" },
    { TextId::SortRecentlyEdited, u"最近编辑", u"Recently edited" },
    { TextId::SortTitle, u"标题 A–Z", u"Title A–Z" },
    { TextId::SortMostUsed, u"最常用", u"Most used" },
    { TextId::ShortcutsTitle, u"键盘快捷键", u"Keyboard shortcuts" },
    { TextId::KeyGoToSearch, u"转到词库的搜索框", u"Go to the library's search" },
    { TextId::KeyClearSearch, u"清除搜索（在搜索框中）", u"Clear the search (in the search box)" },
    { TextId::KeyMoveCards, u"在卡片之间移动", u"Move between cards" },
    { TextId::KeyCopyCard, u"复制所选卡片（先填写变量）", u"Copy the focused card (variables filled in first)" },
    { TextId::KeyEditCard, u"编辑所选卡片", u"Edit the focused card" },
    { TextId::KeyDeleteCard, u"删除所选卡片（需确认）", u"Delete the focused card (after confirming)" },
    { TextId::KeyNewPrompt, u"新建提示词", u"New prompt" },
    { TextId::KeyQuit, u"退出 Lumarquill", u"Quit Lumarquill" },
    { TextId::KeyShowShortcuts, u"显示键盘快捷键", u"Show the keyboard shortcuts" },
    { TextId::KeyOpenPicker, u"打开快速选择器（在任何程序中）", u"Open the quick picker (from any program)" },
    { TextId::KeyOpenPickerHere, u"打开快速选择器", u"Open the quick picker" },
    { TextId::KeyPickerMove, u"移动所选的提示词", u"Move the selection" },
    { TextId::KeyPickerCopy, u"复制（有变量时先填写）", u"Copy (variables filled in first)" },
    { TextId::KeyPickerCopyRaw, u"按原样复制", u"Copy as it is" },
    { TextId::KeyPickerBack, u"返回或关闭", u"Go back or close" },
    { TextId::PickerFooter, u"↑↓ 选择 · Enter 复制 · Ctrl+Enter 原样复制 · Esc 关闭",
        u"↑↓ select · Enter copy · Ctrl+Enter copy as is · Esc close" },
    // Library file formats: limits of the readers
    { TextId::LibraryFileCsvTooManyColumns, u"标题行的列数多于任何表格所能容纳的",
        u"the header row has more columns than any table holds" },
    { TextId::TrayUnavailable, u"此桌面不显示托盘图标，关闭窗口即退出 Lumarquill。",
        u"This desktop shows no tray icons, so closing the window ends Lumarquill." },
    { TextId::FolderNotOpenedTitle, u"无法打开文件夹", u"Cannot open the folder" },
    { TextId::FolderNotOpenedMessage, u"没有文件管理器打开这个文件夹。它的路径：",
        u"No file manager opened the folder. Its path:" },
    // The shortcut sheet's keys of dialogs, fields and notices
    { TextId::KeyUndo, u"撤销上一条通知可撤销的操作（不在文本框中时）", u"Undo what the last notice offers to undo (outside text fields)" },
    { TextId::KeyTabWalk, u"在控件之间移动", u"Move between controls" },
    { TextId::KeyConfirmDialog, u"确认对话框", u"Confirm a dialog" },
    { TextId::KeyCloseDialog, u"关闭对话框或菜单", u"Close a dialog or menu" },
    { TextId::KeyFieldMenu, u"文本框的剪切、复制、粘贴菜单", u"Cut, copy and paste menu of a text field" },
    { TextId::KeyTakeRemembered, u"选用字段下方最近用过的值", u"Take a value last used, listed under a field" },
} };

// Evaluated by the compiler through the static_assert below, so it costs nothing at run time. It
// proves what get() relies on: the row at index i belongs to the TextId with value i. If the row
// of ExportTooltip (value 5) were left out, ImportTooltip (value 6) would move to index 5 and the
// comparison would fail there.
constexpr bool tableFollowsTextIdOrder()
{
    // The array has TextId::Count elements however many rows are written, so the loop also visits
    // the elements at the end that got no row.
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Elements without a row are value-initialised: their id is 0 and both views are empty.
        // That is how a missing last row is caught, although no later row is shifted by it.
        if (static_cast<std::size_t>(table[i].id) != i || table[i].chinese.isEmpty() || table[i].english.isEmpty())
            return false;
    }
    // Reached only when each index has matched its id and has both texts.
    return true;
}
// A text added to TextId without its pair (or out of order) fails the build instead of showing a wrong text.
static_assert(tableFollowsTextIdOrder(), "every TextId needs its Chinese and English text, in TextId order");
}

// Looks the text up by position, without a search, which is correct only because the order of the
// table is checked at build time. The other functions take their fixed parts from here where the
// same words also stand alone.
QString Texts::get(TextId id, bool chinese)
{
    const auto index = static_cast<std::size_t>(id);
    // TextId::Count equals the table size and names no text, so it ends here, as does a number
    // outside the range that was cast to TextId. The result is then a null QString instead of a
    // read past the table.
    if (index >= table.size())
        return {};
    // A reference is enough, since the table is constant and outlives the call.
    const TextPair &pair = table[index];
    // toString() copies the characters into a QString of its own, so the caller holds no view into
    // the table.
    return (chinese ? pair.chinese : pair.english).toString();
}

// The three numbers go in as given, with no clamping or check that page lies within totalPages.
// With 23, 2 and 3 the English text is "23 items, page 2/3".
QString Texts::pager(int count, int page, int totalPages, bool chinese)
{
    // QString::number, not QLocale: the digits stay plain in both languages.
    const QString n = QString::number(count);
    // The page number is shown without an offset, so a caller that counts pages from zero has to
    // add one first.
    const QString p = QString::number(page);
    // Converted ahead of the branch, like the other two, because both languages show all three
    // numbers and differ only in the words around them.
    const QString t = QString::number(totalPages);
    if (chinese)
        return u"共 "_s + n + u" 条，页码 "_s + p + u'/' + t;
    return n + u" items, page "_s + p + u'/' + t;
}

// Asks before a prompt is deleted. The title is neither shortened nor escaped, so quotes inside it
// stay as they are, and an empty title leaves an empty pair of quotes.
QString Texts::deleteMessage(const QString &title, bool chinese)
{
    // Chinese has its own full-width quotes and question mark, so the whole sentence is chosen by
    // language, not just the words.
    if (chinese)
        return u"确定删除“"_s + title + u"”吗？"_s;
    return u"Delete \""_s + title + u"\"?"_s;
}

// Reached through AppLocalizations::updateInstalledNotice(), which passes its own language. The
// version is inserted as given, with no prefix added: "1.2" reads "Lumarquill 1.2 is installed".
QString Texts::updateInstalledNotice(const QString &version, bool chinese)
{
    if (chinese)
        return u"Lumarquill "_s + version + u" 已安装，下次启动时生效。"_s;
    return u"Lumarquill "_s + version + u" is installed and starts the next time you open Lumarquill."_s;
}

// The question that goes with the NewVersionTitle, UpgradeLabel and LaterLabel texts;
// AppLocalizations hands out all four. The version is only displayed here, not parsed or compared.
QString Texts::newVersionMessage(const QString &version, bool chinese)
{
    if (chinese)
        return u"版本 "_s + version + u" 已发布，是否立即升级？"_s;
    return u"Version "_s + version + u" is available. Would you like to upgrade now?"_s;
}

// Starts from the plain clipboard text and adds the file only when there is one, so the same
// function serves an export that reached the clipboard alone.
QString Texts::exportedNotice(const QString &filePath, bool chinese)
{
    QString notice = Texts::get(TextId::ExportedToClipboard, chinese);
    // An empty path means that no file is to be named. With "/tmp/a.json" the English notice reads
    // "Exported to clipboard, file: /tmp/a.json".
    if (!filePath.isEmpty())
        notice += u", file: "_s + filePath; // English in both languages
    return notice;
}

// The prefix ends in a colon and a space in both languages, so the error follows it directly. The
// error itself is not translated: "disk full" gives "Export failed: disk full" in English and
// keeps its English words after the Chinese prefix.
QString Texts::exportFailed(const QString &error, bool chinese)
{
    return Texts::get(TextId::ExportFailedPrefix, chinese) + error;
}

// The sentence promises that the changes are still in the program and that saving is tried again,
// so it suits only a failure after which the caller does both.
QString Texts::saveFailedNotice(const QString &reason, const QString &filePath, bool chinese)
{
    // The reason is inserted in whatever language it arrives. A caller that takes it from the
    // table has to ask for it with the same chinese value, or the sentence mixes the two
    // languages.
    if (chinese)
        return u"无法保存提示词库："_s + reason + u"（文件："_s + filePath + u"）。更改仍在程序中，会自动重试保存。"_s;
    return u"The prompt library could not be saved: "_s + reason + u" (file: "_s + filePath + u"). Your changes are kept and saving is retried."_s;
}

// For a file changed outside while there were unsaved changes here. keptAs names the copy of the
// file from before the merge, not the merged result, and there is no wording for the case that no
// copy was kept.
QString Texts::mergedNotice(const QString &keptAs, bool chinese)
{
    if (chinese)
        return u"提示词文件已被其他程序修改，已与您未保存的更改合并。合并前的文件保存为："_s + keptAs;
    // Adjacent literals are joined before the suffix applies, so the one _s at the end turns both
    // pieces into a single QString. The name comes last with no full stop behind it, so none can
    // be mistaken for part of a path.
    return u"The prompt file was changed by another program and has been merged with your unsaved changes. The file as it was "
           u"before is kept as "_s
        + keptAs;
}

// Reports a conflict copy that was merged. clientName and from only describe where the copy came
// from, changed counts prompts added or changed together, and an empty keptBefore means that no
// earlier library was kept, which drops the last sentence.
QString Texts::conflictMergedNotice(const QString &clientName, const QString &from, int changed, const QString &keptBefore, bool chinese)
{
    // Formatted once for both branches. Chinese uses the same noun for every number, so only the
    // English branch looks at changed again.
    const QString n = QString::number(changed);
    // The parentheses around the conditional are needed: + binds tighter than ?:, so without them
    // the text joined so far would be taken as part of the condition.
    if (chinese)
        return u"已合并 "_s + clientName + u" 的冲突副本（"_s + from + u"）：新增或更改 "_s + n + u" 条提示词，副本已保存在词库历史中。"_s
            + (keptBefore.isEmpty() ? QString() : u"合并前的词库保存为 "_s + keptBefore + u"。"_s);
    // The optional English sentence brings its own leading space, while the Chinese one follows
    // its full stop directly. With changed at 1 the middle reads "1 prompt added or changed", with
    // 0 or 2 it reads "prompts".
    return u"Merged the "_s + clientName + u" conflict copy ("_s + from + u"): "_s + n + (changed == 1 ? u" prompt"_s : u" prompts"_s)
        + u" added or changed; the copy is kept in the library history."_s
        + (keptBefore.isEmpty() ? QString() : u" The library as it was before the merge is kept as "_s + keptBefore + u"."_s);
}

// For a copy that was skipped because of its size. The text says that the file was neither read
// nor merged and stays in place, so it must not be used after the file has been moved.
QString Texts::conflictTooLargeNotice(const QString &fileName, qint64 limitMiB, bool chinese)
{
    // The limit has to arrive in MiB already, as nothing is divided here: 32 gives "32 MiB", and a
    // byte count would be shown as that many MiB. The unit is the same in both languages.
    const QString limit = QString::number(limitMiB) + u" MiB"_s;
    if (chinese)
        return u"冲突副本 "_s + fileName + u" 大于 "_s + limit + u"，不可能是提示词库，未读取也未合并，已保留在原处。"_s;
    return u"The conflict copy "_s + fileName + u" is larger than "_s + limit
        + u", too large for a prompt library, so it is not read or merged; it stays where it is."_s;
}

// The shared way to write a number of prompts, also used inside the longer restore, import and
// export sentences, so that the singular is decided in one place.
QString Texts::promptCount(int count, bool chinese)
{
    const QString n = QString::number(count);
    if (chinese)
        return n + u" 条提示词"_s;
    // Only exactly 1 takes the singular: 1 gives "1 prompt", while 0 gives "0 prompts".
    return n + (count == 1 ? u" prompt"_s : u" prompts"_s);
}

// Asks before the library is replaced by a kept copy. Both counts are shown so that the user can
// compare what is gained with what is given up. when is finished text and has to be formatted for
// the language beforehand.
QString Texts::restoreMessage(const QString &when, int copyCount, int libraryCount, bool chinese)
{
    // The Chinese sentence names the copy first and the library second, the English one the other
    // way round, so the two counts change places between the branches. The language given to
    // promptCount() is a constant because the branch has already settled it.
    if (chinese)
        return u"用 "_s + when + u" 保存的副本（"_s + promptCount(copyCount, true) + u"）替换当前词库（"_s + promptCount(libraryCount, true)
            + u"）？当前词库会先保存为副本。"_s;
    // With copyCount 12, libraryCount 1 and "Monday" this gives "Replace the library (1 prompt)
    // with the copy kept on Monday (12 prompts)?". The closing sentence commits the caller to
    // keeping a copy before it restores.
    return u"Replace the library ("_s + promptCount(libraryCount, false) + u") with the copy kept on "_s + when + u" ("_s
        + promptCount(copyCount, false) + u")? The current library is kept as a copy first."_s;
}

// The counterpart of conflictMergedNotice() for a copy merged from the history, so no client or
// origin is named. An empty keptBefore again leaves out the sentence about the earlier library.
QString Texts::historyMergedNotice(int changed, const QString &keptBefore, bool chinese)
{
    if (chinese)
        return u"已将副本合并到词库：新增或更改 "_s + QString::number(changed) + u" 条提示词。"_s
            + (keptBefore.isEmpty() ? QString() : u"合并前的词库保存为 "_s + keptBefore + u"。"_s);
    // promptCount() picks singular or plural here; the Chinese branch writes the number itself
    // because its wording places the verb before the count.
    return u"The copy is merged into the library: "_s + promptCount(changed, false) + u" added or changed."_s
        + (keptBefore.isEmpty() ? QString() : u" The library as it was before the merge is kept as "_s + keptBefore + u"."_s);
}

// Differs from conflictTooLargeNotice() in the cause only: here the copy could not be read. It too
// tells the user that the file is still in its place.
QString Texts::conflictUnreadableNotice(const QString &fileName, bool chinese)
{
    if (chinese)
        return u"无法读取冲突副本 "_s + fileName + u"，未合并，已保留在原处。"_s;
    return u"The conflict copy "_s + fileName + u" cannot be read, so it is not merged; it stays where it is."_s;
}

// keptAs holds the other program's version, not the user's edit. The edit is the one that stays in
// the library, so passing the name of the saved library file here would mislead.
QString Texts::editReplacedChangeNotice(const QString &keptAs, bool chinese)
{
    if (chinese)
        return u"您编辑的提示词同时被其他程序修改，已保存您的编辑。其他程序的版本保存在："_s + keptAs;
    return u"The prompt you edited was also changed by another program; your edit is saved. The other program's version is kept in "_s
        + keptAs;
}

// For an outside change that could not be read and was therefore replaced by the library in
// memory. keptAs names the unreadable file as it was set aside, which leaves the user a way to
// recover it by hand.
QString Texts::unreadableReplacedNotice(const QString &keptAs, bool chinese)
{
    if (chinese)
        return u"提示词文件已被其他程序修改，但无法读取，已重新写入您的提示词库。无法读取的文件保存为："_s + keptAs;
    return u"The prompt file was changed by another program but could not be read, so your library was written to it again. The "
           u"unreadable file is kept as "_s
        + keptAs;
}

QString Texts::fillVariablesMessage(const QString &name, bool chinese)
{
    return Texts::get(TextId::FillVariables, chinese) + name;
}

// The first of four refusals with the same ending: refused is the combination just tried, kept the
// one that stays in effect, and an empty kept means that none is set. The ending is repeated in
// each function, so a change to its wording has to be made in all four.
QString Texts::shortcutHeldElsewhere(const QString &refused, const QString &kept, bool chinese)
{
    if (chinese)
        return refused + u" 已被其他程序占用，"_s + (kept.isEmpty() ? u"未设置快捷键。"_s : u"仍使用 "_s + kept + u"。"_s);
    // With "Ctrl+Alt+P" refused and "Ctrl+Alt+L" kept this reads "Ctrl+Alt+P is already used by
    // another program; Ctrl+Alt+L is kept." With an empty kept it ends in "no shortcut is set."
    return refused + u" is already used by another program; "_s
        + (kept.isEmpty() ? u"no shortcut is set."_s : kept + u" is kept."_s);
}

// The general refusal, which gives no cause beyond the key being unusable as a global shortcut.
// The three functions around it name a specific cause.
QString Texts::shortcutNotUsable(const QString &refused, const QString &kept, bool chinese)
{
    if (chinese)
        return refused + u" 不能用作全局快捷键，"_s + (kept.isEmpty() ? u"未设置快捷键。"_s : u"仍使用 "_s + kept + u"。"_s);
    return refused + u" cannot be a global shortcut here; "_s + (kept.isEmpty() ? u"no shortcut is set."_s : kept + u" is kept."_s);
}

// For a combination that other programs commonly use themselves. This function only words the
// refusal; which combinations count as common is decided by the caller.
QString Texts::shortcutCommonKey(const QString &refused, const QString &kept, bool chinese)
{
    if (chinese)
        return refused + u" 是其他程序常用的快捷键，不能用作全局快捷键，"_s + (kept.isEmpty() ? u"未设置快捷键。"_s : u"仍使用 "_s + kept + u"。"_s);
    return refused + u" is a common key in other programs and cannot be the global shortcut; "_s
        + (kept.isEmpty() ? u"no shortcut is set."_s : kept + u" is kept."_s);
}

// The text spells out the rule for an acceptable shortcut: two modifiers, Super or a function key.
// The check that leads to this message has to keep to the same rule, or the advice sends the user
// to another refused combination.
QString Texts::shortcutTooSimple(const QString &refused, const QString &kept, bool chinese)
{
    if (chinese)
        return refused + u" 容易误按：全局快捷键需要两个修饰键、Super 键或功能键，"_s
            + (kept.isEmpty() ? u"未设置快捷键。"_s : u"仍使用 "_s + kept + u"。"_s);
    return refused + u" is too easily pressed by accident: a global shortcut needs two modifiers, Super or a function key; "_s
        + (kept.isEmpty() ? u"no shortcut is set."_s : kept + u" is kept."_s);
}

// user is the name of whatever holds the combination in GNOME, shown in quotes. Unlike the four
// refusals above, the text says nothing of a kept shortcut and just asks for another combination.
QString Texts::gnomeShortcutInUse(const QString &combination, const QString &user, bool chinese)
{
    if (chinese)
        return u"GNOME 已将 "_s + combination + u" 用于“"_s + user + u"”，请换一个组合键。"_s;
    return u"GNOME already uses "_s + combination + u" for “"_s + user + u"”; choose another combination."_s;
}

// For a combination that GNOME's own keyboard shortcuts have no way to hold, as opposed to one
// that is already taken there.
QString Texts::gnomeShortcutNotExpressible(const QString &combination, bool chinese)
{
    if (chinese)
        return u"GNOME 键盘快捷键无法使用 "_s + combination + u"，请换一个组合键。"_s;
    return u"GNOME keyboard shortcuts cannot hold "_s + combination + u"; choose another combination."_s;
}

// The error ends the notice exactly as it was received, without translation or added punctuation,
// so a message in another language stays searchable.
QString Texts::gnomeShortcutFailed(const QString &error, bool chinese)
{
    if (chinese)
        return u"无法修改 GNOME 键盘快捷键："_s + error;
    return u"GNOME keyboard shortcuts could not be changed: "_s + error;
}

// text is the piece of the prompt as the user wrote it, braces included. "{first name}" gives
// "{first name} is not a variable: ..." and the space in it is what the rest of the sentence
// explains. The naming rule is repeated in words here and has to follow the code that recognises
// variables.
QString Texts::lookalikePlaceholderHint(const QString &text, bool chinese)
{
    if (chinese)
        return text + u" 不是变量：变量名只能使用英文字母、数字、_ 和 -，不含空格。"_s;
    return text + u" is not a variable: a name uses only ASCII letters, digits, _ and -, without spaces."_s;
}

// Stands in for pasted content that is too long to display. Only its length is passed in, so the
// content itself cannot end up in this text; the caller decides what counts as too long.
QString Texts::pastedSummary(int characters, bool chinese)
{
    const QString n = QString::number(characters);
    if (chinese)
        return u"已粘贴 "_s + n + u" 个字符，内容过长，不在此显示。"_s;
    // The number decides only the noun: 1 gives "1 character pasted", 5000 gives "5000 characters
    // pasted", without a thousands separator.
    return n + (characters == 1 ? u" character"_s : u" characters"_s) + u" pasted, too long to show here."_s;
}

// Turns the internal name of a file format into its label. The comparison is exact and
// case-sensitive, so "CSV" does not match "csv" and falls through to the end, where it happens to
// look the same.
QString Texts::libraryFormatLabel(const QString &format, bool chinese)
{
    if (format == u"lumarquill")
        return u"Lumarquill JSON"_s;
    // The one label with a translated word, and so the only place where chinese matters. The
    // Chinese form ends in a Chinese character, which fileImportSummary() takes into account when
    // it sets the space.
    if (format == u"json")
        return chinese ? u"JSON 列表"_s : u"JSON list"_s;
    if (format == u"csv")
        return u"CSV"_s;
    if (format == u"markdown")
        return u"Markdown"_s;
    if (format == u"espanso")
        return u"espanso"_s;
    // An unknown name is shown as it is, so a format added elsewhere still gets a readable label
    // before it has a line here.
    return format;
}

// Describes a file or folder before its prompts are taken over. fresh and existing are meant to
// add up to count, but all three are printed as given. formatLabel is the finished label, not the
// internal format name.
QString Texts::fileImportSummary(const QString &formatLabel, bool folder, int count, int fresh, int existing, bool chinese)
{
    // The space depends on the last character of the label, not the first. "CSV" ends in a Latin
    // letter and becomes "CSV 文件"; "JSON 列表" ends in a Chinese character and becomes "JSON 列表文件".
    // The emptiness test has to come first, because back() may not be called on an empty string.
    if (chinese) {
        // A Latin name is set off from the Chinese noun by a space, a Chinese one is not.
        const bool latin = !formatLabel.isEmpty() && formatLabel.back().unicode() < 0x3000;
        return formatLabel + (latin ? u" "_s : QString()) + (folder ? u"文件夹"_s : u"文件"_s) + u"，共 "_s + QString::number(count)
            + u" 条提示词："_s + QString::number(fresh) + u" 条是新的，"_s + QString::number(existing) + u" 条的 id 已在提示词库中。"_s;
    }
    // With "CSV", a file, and 5, 3 and 2 this gives "CSV file, 5 prompts: 3 new, 2 with an id the
    // library already has." English sets the space in all cases, so it needs no look at the label.
    return formatLabel + (folder ? u" folder, "_s : u" file, "_s) + promptCount(count, false) + u": "_s + QString::number(fresh)
        + u" new, "_s + QString::number(existing) + u" with an id the library already has."_s;
}

// Sums up an import that added to the library. Both numbers are shown even when one is 0, so the
// user also sees that nothing was updated.
QString Texts::fileAddedNotice(int added, int replaced, bool chinese)
{
    if (chinese)
        return u"已添加 "_s + QString::number(added) + u" 条提示词，更新 "_s + QString::number(replaced) + u" 条。"_s;
    // Only the first number carries the noun, so only that one needs a singular: 1 and 4 give "1
    // prompt added, 4 updated."
    return promptCount(added, false) + u" added, "_s + QString::number(replaced) + u" updated."_s;
}

// The path closes the sentence in both languages with no full stop after it, as in the notices
// that name a kept file.
QString Texts::fileExportedNotice(int count, const QString &path, bool chinese)
{
    if (chinese)
        return u"已导出 "_s + QString::number(count) + u" 条提示词到 "_s + path;
    return promptCount(count, false) + u" exported to "_s + path;
}

// The number of matches for the quick picker's search. Zero gets words of its own in both
// languages in place of a bare 0.
QString Texts::pickerCount(int count, bool chinese)
{
    if (chinese)
        return count == 0 ? u"无匹配"_s : u"共 "_s + QString::number(count) + u" 条匹配"_s;
    // Zero has returned before the last line, which therefore has to tell only 1 from the larger
    // numbers: "1 match", "2 matches".
    if (count == 0)
        return u"No matches"_s;
    return QString::number(count) + (count == 1 ? u" match"_s : u" matches"_s);
}
// Heads the list of values last used for a variable. The name leads in Chinese and ends the phrase
// in English, which is why each language joins it in its own order.
QString Texts::recentValuesFor(const QString &name, bool chinese)
{
    return chinese ? name + u" 最近用过的值"_s : u"Recent values for "_s + name;
}

// The help shown while there are no prompts yet, made of a fixed part and one closing sentence
// that depends on pickerShortcut. The quoted labels repeat the table's texts for NewPrompt,
// ImportAction, ImportFromFile and Settings, so renaming one of those means changing it here as
// well.
QString Texts::firstRunHint(const QString &pickerShortcut, bool chinese)
{
    // {name} is part of the text and shows the user how a variable is written; nothing is
    // substituted for it.
    if (chinese) {
        // An empty pickerShortcut means that none is set, and the user is then invited to choose
        // one in the settings instead of being told which keys to press.
        return u"点击“新建”写下第一条提示词，或用“导入”粘贴 JSON 内容；提示词库文件可拖到窗口中，或在设置中用“从文件导入…”打开。内容中的 {name} 是变量，复制时再填写。"_s
            + (pickerShortcut.isEmpty() ? u"在设置中为快速选择器设一个快捷键，就能在任何程序中取用提示词。"_s
                                        : u"在任何程序中按 "_s + pickerShortcut + u" 打开快速选择器。"_s);
    }
    // The fixed part ends in a space so that either closing sentence can follow it. With
    // "Ctrl+Alt+P" the hint ends "Press Ctrl+Alt+P in any program to open the quick picker."
    return u"Click New to write your first prompt, or Import to paste JSON; drop a library file on the window or open it with "
           u"Import from file… in Settings. Write {name} in a prompt for a value you fill in when you copy it. "_s
        + (pickerShortcut.isEmpty() ? u"Set a shortcut for the quick picker in Settings to take prompts from any program."_s
                                    : u"Press "_s + pickerShortcut + u" in any program to open the quick picker."_s);
}
}
