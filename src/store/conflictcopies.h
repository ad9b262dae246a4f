#pragma once

#include <QString>

#include <optional>

namespace lumarquill::promptfile
{
// The names sync clients give the copy they set aside when two machines changed the same file while apart.
// For a file "prompts.json":
//   Syncthing          prompts.sync-conflict-20240309-140531-ABCDEFG.json   (date, time, short device id)
//   Nextcloud          prompts (conflicted copy 2024-03-09 140531).json     (a user's name may stand before the date)
//   ownCloud           prompts_conflict-20240309-140531.json
//   Dropbox            prompts (Alice's conflicted copy 2024-03-09).json    (" (1)" and so on for more of one day)
struct ConflictCopy {
    QString syncClient; // "syncthing", "nextcloud", "owncloud", "dropbox": the analytics value
    QString clientName; // as the person knows it: "Syncthing", "Nextcloud", "ownCloud", "Dropbox"
    QString device; // the device or person the copy came from, when the name tells (else empty)
};

// Whether fileName (a plain name in the folder of the file at path) is a sync client's conflict copy of that
// file, and whose. Nothing for any other name, the file's own included.
[[nodiscard]] std::optional<ConflictCopy> recogniseConflictCopy(const QString &path, const QString &fileName);
}
