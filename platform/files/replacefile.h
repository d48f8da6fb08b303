#pragma once
// Replaces a file's content so that a failed write leaves the old content
// whole: into a new file beside it, renamed over it once complete.

#include <QByteArray>
#include <QString>

namespace platform {

enum class ReplaceResult {
    Done,
    NotCreated, // the file cannot be created or opened for writing
    NotWritten, // writing failed (a full disk); an existing file is unchanged
};

// Written in place where the folder refuses new files, and where the name is
// no regular file (a device): there a failed write can leave a part behind.
ReplaceResult replaceFile(const QString& path, const QByteArray& data);

} // namespace platform
