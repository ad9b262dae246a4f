#pragma once

#include "model/timestamp.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace lumarquill::promptfile
{
// Copies kept before a file changes: "<name>.<kind>-<UTC time stamp>Z.json" ("unreadable" for a file that could
// not be read, "before-merge" for a file another program changed, "before-import" for the library an import
// replaced, "conflict" for a sync client's conflict copy merged in, "before-restore" for the library a restore
// replaced), the ":" of the time stamp written as "-". Named in UTC, so that they sort by the moment they were
// made across daylight-saving changes and moves between time zones. The prompt file's copies live in the private
// folder "history" beside it (historyPath); earlier versions kept them beside the file (besidePath), where they
// are still found and from where adoptCopiesBeside moves them.

// The kinds of the prompt file's kept copies, in the order the library's history names them.
inline constexpr std::array<QStringView, 5> libraryCopyKinds{u"before-import", u"before-merge", u"unreadable", u"conflict", u"before-restore"};

// The folder of the prompt file's kept copies: "history" beside the file.
[[nodiscard]] QString historyFolder(const QString &path);

// Keeps the file at path also under the name aside, leaving it in place. A symbolic link at path is followed:
// the file it names is the one kept (the link itself would show whatever is written through it next). Gives
// the failure's text.
[[nodiscard]] std::optional<QString> keepAside(const QString &path, const QString &aside);

// A name beside the file for a copy of one kind made at moment (a local time is taken as this machine's).
// Never an existing file's: a second copy of the same moment gets "-2", and so on.
[[nodiscard]] QString besidePath(const QString &path, const QString &kind, const Timestamp &moment);
// The same name in the history folder, which is made (private) when missing.
[[nodiscard]] QString historyPath(const QString &path, const QString &kind, const Timestamp &moment);

// Moves the file at from into the history folder as to, private (0600) whatever mode it had; false when it
// could not be moved.
[[nodiscard]] bool moveIntoHistory(const QString &from, const QString &to);
// Makes the history folder 0700 and every file in it 0600, whoever made them (a sync client that carries the
// folder makes them with its own modes). Links are left alone.
void makeHistoryPrivate(const QString &path);

// Moves the copies of every library kind that an earlier version kept beside the file into the history folder.
void adoptCopiesBeside(const QString &path);

// One kept copy of the file at path, as the library's history lists it.
struct KeptCopy {
    QString filePath;
    QString kind;
    qint64 utcMicroseconds = 0; // the moment it was kept
    qint64 size = 0;
};
// Every kept copy of a library kind, in the history folder and beside the file, newest first.
[[nodiscard]] std::vector<KeptCopy> listKeptCopies(const QString &path);

// What the name of a copy of one kind tells: the moment it was made, in UTC microseconds, and its number among
// copies of that moment. Names stamped in local time without a zone (as earlier versions made them) are read in
// this machine's time zone. Nothing for a name that besidePath did not make.
struct CopyName {
    qint64 utcMicroseconds = 0;
    int number = 1;
};
[[nodiscard]] std::optional<CopyName> readCopyName(const QString &path, const QString &kind, const QString &fileName);

// Removes the oldest copies of a kind (in the history folder and beside the file), so that keep of them remain. The copy justMade stays
// whatever its name says (a clock set back would make it look oldest), and so do files whose name tells no moment.
void pruneCopies(const QString &path, const QString &kind, int keep, const QString &justMade = {});
}
