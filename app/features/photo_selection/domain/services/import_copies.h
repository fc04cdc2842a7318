// The file work of an import, done on worker threads: making the folders, choosing names that
// keep every existing copy, copying without ever replacing a file, and taking a failed
// import's copies back out.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::photo_selection::import_copies {

struct Copy {
    QString source;
    // Where the copy should go; a free name beside it is taken when that one is in use.
    QString destination;
};

struct Plan {
    // The copies with the names they will take, in the given order.
    QList<Copy> copies;
    // The folders this plan made, outermost first.
    QStringList createdFolders;
    // Set when a folder could not be made; nothing is copied then.
    std::optional<QString> error;
};

// Makes the copies' folders and gives each copy the first name that neither lies on disk nor
// was given to an earlier copy of the plan. On failure the folders it made are removed again.
Plan plan(QList<Copy> copies);

// Copies the file under its destination or, when that name was taken meanwhile, the next free
// numbered one; an existing file is never replaced. A source that is no regular file of at most
// core::kMaxImportFileBytes is refused before it is opened. Answers the path written, or none
// after an error or a refusal (logged).
std::optional<QString> copyKeepingExisting(QString source, QString destination);

// Removes these copies and then the folders (innermost first) when they are empty.
void removeCopies(QStringList files, QStringList createdFolders);

} // namespace kv::photo_selection::import_copies
