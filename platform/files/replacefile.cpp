#include "files/replacefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Every byte or failure: a short write (a full disk, a file size limit) is a
// failure, never a success.
bool writeAll(int fd, const QByteArray& data) {
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

bool closeAfter(int fd, bool ok) {
    return ::close(fd) == 0 && ok;
}

ReplaceResult writeInPlace(const QByteArray& path, const QByteArray& data) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return ReplaceResult::NotCreated;
    return closeAfter(fd, writeAll(fd, data)) ? ReplaceResult::Done : ReplaceResult::NotWritten;
}

} // namespace

ReplaceResult replaceFile(const QString& path, const QByteArray& data) {
    // A link is kept: the file it points to is replaced.
    const QFileInfo info(path);
    const QString target = !info.isSymLink() ? path
                           : info.exists()   ? info.canonicalFilePath()
                                             : info.symLinkTarget();
    const QByteArray native = QFile::encodeName(target);
    struct stat old = {};
    const bool exists = ::stat(native.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return ReplaceResult::NotCreated;
    // A rename would put a plain file in the place of a device or a pipe.
    if (exists && !S_ISREG(old.st_mode))
        return writeInPlace(native, data);
    if (exists && ::access(native.constData(), W_OK) != 0)
        return ReplaceResult::NotCreated;

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary =
            native + ".save" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            if (errno == EACCES || errno == EPERM)
                return writeInPlace(native, data); // the folder takes no new files
            return ReplaceResult::NotCreated;
        }
    }
    if (fd < 0)
        return ReplaceResult::NotCreated;
    if (exists) {
        // The replacement keeps the old file's permissions, and its owner
        // where we may give it.
        ::fchmod(fd, old.st_mode & 07777);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            ::fchmod(fd, old.st_mode & 0777);
    }
    if (!closeAfter(fd, writeAll(fd, data) && ::fsync(fd) == 0)) {
        ::unlink(temporary.constData());
        return ReplaceResult::NotWritten;
    }
    if (::rename(temporary.constData(), native.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        // A file that may be written but not replaced: another's file in a
        // sticky folder, a file mounted over.
        if (error == EPERM || error == EACCES || error == EBUSY)
            return writeInPlace(native, data);
        return ReplaceResult::NotWritten;
    }
    return ReplaceResult::Done;
}

} // namespace platform
