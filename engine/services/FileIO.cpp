#include "engine/services/FileIO.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

std::string Quoted(const std::filesystem::path& path) {
    // Appended piece by piece: "'" + path.string() trips a false -Wrestrict in GCC 12 at -O3.
    std::string quoted = "'";
    quoted += path.native();
    quoted += '\'';
    return quoted;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes a file descriptor on scope exit unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes now and reports the close error (0 when fine).
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes, int& error) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t chunk = std::min<std::size_t>(left, std::size_t{1} << 30);
        const ssize_t written = ::write(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = ENOSPC;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

int FsyncRetrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FsyncRetrying(fd);
    ::close(fd);
}

} // namespace

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    const std::string prefix = "cannot write " + Quoted(path) + ": ";
    if (path.empty() || !path.has_filename()) return prefix + "not a file name";

    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const std::string base =
        path.filename().string() + std::string(TemporaryMarker) + std::to_string(::getpid()) + ".";

    // O_EXCL makes the name ours alone; a name left by a crashed run, or taken by another thread, is skipped.
    std::filesystem::path temporary;
    int fd = -1;
    int error = 0;
    for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
        temporary = folder / (base + std::to_string(attempt));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            if (error != EEXIST && error != EINTR) break;
        }
    }
    if (fd < 0) return prefix + "cannot create a temporary file in " + Quoted(folder) + ": " + ErrnoText(error);

    FileDescriptor file(fd);
    auto fail = [&](std::string_view step, int stepError) {
        if (file.Get() >= 0) file.Close();
        ::unlink(temporary.c_str());
        return prefix + std::string(step) + ": " + ErrnoText(stepError);
    };
    if (!WriteAll(file.Get(), bytes, error)) return fail("write failed", error);
    if ((error = FsyncRetrying(file.Get())) != 0) return fail("flush to disk failed", error);
    if ((error = file.Close()) != 0) return fail("close failed", error);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("rename failed", errno);

    // The new contents are in place; syncing the folder makes the rename itself durable.
    SyncFolder(folder);
    return std::nullopt;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    const std::string prefix = "cannot read " + Quoted(path) + ": ";
    int fd;
    do {
        // Without blocking: opening a FIFO for reading would wait for a writer forever.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return prefix + ErrnoText(errno);
    FileDescriptor file(fd);

    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return prefix + ErrnoText(errno);
    if (S_ISDIR(info.st_mode)) return prefix + "it is a folder";
    if (!S_ISREG(info.st_mode)) return prefix + "not a regular file";
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > MaxReadFileBytes)
        return prefix + "larger than " + std::to_string(MaxReadFileBytes) + " bytes";

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return prefix + ErrnoText(errno);
        }
        if (got == 0) break;
        // The file may grow while it is read: the cap holds for what is actually read.
        if (bytes.size() + static_cast<std::size_t>(got) > MaxReadFileBytes)
            return prefix + "larger than " + std::to_string(MaxReadFileBytes) + " bytes";
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    out = std::move(bytes);
    return std::nullopt;
}

std::optional<std::filesystem::path> SetFileAside(const std::filesystem::path& path, std::string_view suffix) {
    if (path.empty() || suffix.empty()) return std::nullopt;
    for (int copy = 0; copy < MaxFilesSetAside; ++copy) {
        std::filesystem::path aside = path;
        aside += std::string(suffix);
        if (copy > 0) aside += "." + std::to_string(copy);
        // RENAME_NOREPLACE: a copy set aside earlier is never replaced, not even by a run racing this one.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
        // A file system without RENAME_NOREPLACE: look first, then rename.
        struct stat info {};
        if (::lstat(aside.c_str(), &info) == 0) continue;
        return ::rename(path.c_str(), aside.c_str()) == 0 ? std::optional(aside) : std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> RemoveStaleTemporaries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> removed;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // "<file>.tmp.<pid>.<n>", as WriteFileAtomically names its temporaries.
        const std::size_t marker = name.rfind(TemporaryMarker);
        if (marker == std::string::npos || marker == 0) continue;
        const std::string_view rest = std::string_view(name).substr(marker + TemporaryMarker.size());
        const std::size_t dot = rest.find('.');
        long pid = 0;
        unsigned attempt = 0;
        const auto pidEnd = std::from_chars(rest.data(), rest.data() + (dot == std::string_view::npos ? 0 : dot), pid);
        const auto attemptEnd = dot == std::string_view::npos
                                    ? std::from_chars_result{rest.data(), std::errc::invalid_argument}
                                    : std::from_chars(rest.data() + dot + 1, rest.data() + rest.size(), attempt);
        if (pidEnd.ec != std::errc() || pidEnd.ptr != rest.data() + dot || attemptEnd.ec != std::errc() ||
            attemptEnd.ptr != rest.data() + rest.size() || pid <= 0)
            continue;
        // A live writer (another run on the same folder) keeps its temporary; this process has none open now.
        const bool writerAlive = pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (writerAlive || !it->is_regular_file(error)) continue;
        if (::unlink(it->path().c_str()) == 0) removed.push_back(it->path());
    }
    return removed;
}

} // namespace engine
