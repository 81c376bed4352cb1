#include "toolkit/TextLines.h"

#include "toolkit/Exceptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Calls take(start, length) for each line of the text, in order.
template <typename Take> void ScanLines(const QByteArray& text, Take take)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char ch = text[i];
        if (ch != '\r' && ch != '\n')
            continue;
        take(start, i - start);
        if (ch == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        take(start, size - start);
}

bool IsSpecialFile(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

// Opens a file to read without ever waiting: a plain open of a FIFO waits for
// a writer, and one of a device may wait for the device. The name is opened
// with O_NONBLOCK and only then is the opened file looked at, so a name that
// turns into a FIFO after any earlier look cannot make the open wait either.
// False for anything but a regular file or a folder; a folder, like a name
// that cannot be opened, raises "Cannot open file "%s". %s".
bool OpenRegularFile(const QString& fileName, QFile& file)
{
    const QByteArray name = QFile::encodeName(fileName);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A socket, or a device without its driver, cannot be opened at all.
        struct stat st;
        if (::stat(name.constData(), &st) == 0 && IsSpecialFile(st.st_mode))
            return false;
        throw EFOpenError(fileName, qt_error_string(error));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw EFOpenError(fileName, qt_error_string(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            throw EFOpenError(fileName, QIODevice::tr("file to open is a directory"));
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EFOpenError(fileName, file.errorString());
    }
    return true;
}

} // namespace

QList<QByteArray> SplitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    ScanLines(text, [&](qsizetype start, qsizetype length) { lines.append(text.mid(start, length)); });
    return lines;
}

qsizetype CountLines(const QByteArray& text)
{
    qsizetype count = 0;
    ScanLines(text, [&](qsizetype, qsizetype) { ++count; });
    return count;
}

std::optional<QList<QByteArray>> ReadLineFile(const QString& fileName, qsizetype lineCount)
{
    QFile file;
    if (!OpenRegularFile(fileName, file))
        return std::nullopt;
    if (file.size() > LineFileLimit)
        return std::nullopt;
    // A file that grows while it is read is read no further than one byte past the limit.
    const QByteArray text = file.read(LineFileLimit + 1);
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(fileName, file.errorString());
    if (text.size() > LineFileLimit || CountLines(text) != lineCount)
        return std::nullopt;
    return SplitLines(text);
}

QList<QByteArray> ReadLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName, file.errorString());
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(fileName, file.errorString());
    return SplitLines(text);
}

bool MayFollowLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t user)
{
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    if ((folderMode & shared) != shared)
        return true;
    return linkOwner == user || linkOwner == folderOwner;
}

namespace {

// A file descriptor closed with its holder.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Where a save goes: a name in an opened folder, no symbolic link left on the way.
struct SaveTarget {
    Fd folder;
    QByteArray name;
    std::optional<mode_t> existingMode; // the mode of the file there now, if any
};

// The longest chain of symbolic links a save follows, as the kernel's limit.
constexpr int MaxLinks = 40;

// Walks the name one part at a time from an opened folder to the next, never
// letting the system follow a link: each link is read and checked here, in
// the folder it was found in, and the walk goes on along its target. What is
// checked and what is written are thus the same entries, whatever changes in
// the folders meanwhile.
SaveTarget ResolveSaveTarget(const QString& fileName)
{
    const auto fail = [&](int error) {
        throw EFCreateError(fileName, error == EISDIR ? QCoreApplication::translate("QSaveFile", "Filename refers to a directory")
                                                      : qt_error_string(error));
    };
    const QByteArray path = QFile::encodeName(fileName);
    if (path.isEmpty())
        fail(ENOENT);
    if (path.endsWith('/'))
        fail(EISDIR);
    const auto openRoot = [&](bool absolute) {
        Fd root(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root)
            fail(errno);
        return root;
    };
    std::deque<QByteArray> rest;
    const auto pushParts = [&rest](const QByteArray& text) {
        const QList<QByteArray> parts = text.split('/');
        for (auto part = parts.crbegin(); part != parts.crend(); ++part)
            if (!part->isEmpty())
                rest.push_front(*part);
    };
    Fd folder = openRoot(path.startsWith('/'));
    pushParts(path);
    int links = 0;
    while (!rest.empty()) {
        const QByteArray part = rest.front();
        rest.pop_front();
        const bool last = rest.empty();
        Fd entry(::openat(folder.get(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry) {
            if (errno == ENOENT && last)
                return {std::move(folder), part, std::nullopt};
            fail(errno);
        }
        struct stat st;
        if (::fstat(entry.get(), &st) != 0)
            fail(errno);
        if (S_ISLNK(st.st_mode)) {
            struct stat in;
            if (::fstat(folder.get(), &in) != 0)
                fail(errno);
            if (++links > MaxLinks)
                fail(ELOOP);
            if (!MayFollowLink(st.st_uid, in.st_uid, in.st_mode, ::geteuid()))
                fail(EACCES);
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length = ::readlinkat(entry.get(), "", target.data(), target.size());
            if (length < 0)
                fail(errno);
            if (length >= target.size())
                fail(ENAMETOOLONG);
            target.truncate(length);
            if (target.startsWith('/'))
                folder = openRoot(true);
            pushParts(target);
            continue;
        }
        if (last) {
            if (S_ISDIR(st.st_mode))
                fail(EISDIR);
            return {std::move(folder), part, st.st_mode & 0777};
        }
        if (!S_ISDIR(st.st_mode))
            fail(ENOTDIR);
        folder = std::move(entry);
    }
    fail(EISDIR); // the name ends in a folder ("/", or a link to one)
    return {};
}

// The longest name the opened folder's file system reports, 0 when unknown.
long ReportedNameMax(int folder)
{
    struct statfs fs;
    return ::fstatfs(folder, &fs) == 0 ? long(fs.f_namelen) : 0;
}

// Writes the whole text to the descriptor; the system's error number, or 0.
int WriteAll(int fd, const QByteArray& text)
{
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

QByteArray SpareName(const QByteArray& target, const QByteArray& random, long reportedNameMax)
{
    // vfat and exfat report 1530 (255 characters of up to 6 bytes each) but
    // take 255 characters; a name of 255 bytes fits every file system.
    const qsizetype nameMax = reportedNameMax > 0 ? std::min<long>(reportedNameMax, 255) : 255;
    qsizetype room = std::clamp<qsizetype>(nameMax - 1 - random.size(), 0, target.size());
    // Never through a character: a cut before a UTF-8 continuation byte
    // moves back to the start of its character.
    while (room > 0 && room < target.size() && (quint8(target[room]) & 0xC0) == 0x80)
        --room;
    return target.left(room) + '.' + random;
}

void WriteLines(const QString& fileName, const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines) {
        text.append(line);
        text.append("\r\n", 2);
    }
    const SaveTarget target = ResolveSaveTarget(fileName);
    const int folder = target.folder.get();
    const auto fail = [&](int error) { throw EFCreateError(fileName, qt_error_string(error)); };
    if (target.existingMode && ::faccessat(folder, target.name.constData(), W_OK, AT_EACCESS) != 0)
        throw EFCreateError(fileName, QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable").arg(fileName));
    // The new content goes into a file of its own beside the target, which
    // takes the target's place only once it is completely written and on
    // disk: a failed write leaves the old file as it was.
    QByteArray temporary;
    Fd file;
    const long nameMax = ReportedNameMax(folder);
    for (int attempt = 0; !file; ++attempt) {
        temporary = SpareName(target.name, QByteArray::number(QRandomGenerator::system()->generate64(), 36), nameMax);
        file = Fd(::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           target.existingMode ? 0600 : 0666));
        if (!file && (errno != EEXIST || attempt == 100))
            fail(errno);
    }
    int error = target.existingMode && ::fchmod(file.get(), *target.existingMode) != 0 ? errno : 0;
    if (!error)
        error = WriteAll(file.get(), text);
    if (::close(file.release()) != 0 && !error)
        error = errno;
    // The rename replaces the name itself: a link put there meanwhile is
    // replaced, never written through.
    if (!error && ::renameat(folder, temporary.constData(), folder, target.name.constData()) != 0)
        error = errno;
    if (error) {
        ::unlinkat(folder, temporary.constData(), 0);
        fail(error);
    }
}
