#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <thread>

#include "cloud/archive/archive.h"
#include "cloud/archive/parallel_deflate.h"
#include "cloud/archive/workspace_walk.h"
#include "cloud/archive/zip_writer.h"
#include "common/files.h"
#include "common/work_queue.h"
#include "workspace/history_store.h"

namespace fv::cloud {

namespace {

// How far reading may run ahead of writing: enough to keep every worker busy, little enough that
// memory stays near the size of the largest file.
constexpr uint64_t kBytesAhead = 64ull << 20;
constexpr size_t kFilesAhead = 512;

// Reads the whole file. Sizes that the archive cannot hold without ZIP64 are refused before
// anything is read, so a huge file fails fast instead of filling memory.
Result<std::string> read_entry_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(files::os_error(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(files::os_error(errno));
    if (static_cast<uint64_t>(st.st_size) >= kZip32Limit) return fail(std::string(kLargeFileError));
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t have = 0;
    for (;;) {
        if (have == data.size()) {
            // The file may have grown since fstat: keep reading until the end.
            if (data.size() >= kZip32Limit) return fail(std::string(kLargeFileError));
            data.resize(data.size() + 65536);
        }
        ssize_t n = ::read(fd, data.data() + have, data.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(files::os_error(errno));
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    data.resize(have);
    return data;
}

struct InFlight {
    std::string name;
    std::shared_ptr<DeflateJob> job;
};

Status write_entry(ZipWriter& writer, InFlight& item) {
    item.job->wait();
    if (!item.job->error().empty()) return fail(item.job->error());
    DeflatedEntry entry{std::move(item.name), item.job->crc(), item.job->size(), item.job->take_compressed()};
    return writer.add(entry);
}

// Files are read in order on this thread, compressed on the pool, and written in order as soon
// as the oldest one is ready.
Status write_entries(ZipWriter& writer, const std::vector<ArchiveFile>& files) {
    WorkQueue pool(std::max(1u, std::thread::hardware_concurrency()));
    std::deque<InFlight> pending;
    uint64_t pending_bytes = 0;
    auto write_front = [&]() -> Status {
        InFlight& front = pending.front();
        pending_bytes -= front.job->size();
        auto ok = write_entry(writer, front);
        pending.pop_front();
        return ok;
    };
    for (const auto& file : files) {
        while (!pending.empty() &&
               (pending.front().job->done() || pending_bytes >= kBytesAhead || pending.size() >= kFilesAhead)) {
            TRY(write_front());
        }
        auto data = TRY(read_entry_file(file.path.string()));
        auto job = std::make_shared<DeflateJob>(std::move(data));
        pending_bytes += job->size();
        pool.post([job] { job->run(); });
        pending.push_back({file.name, std::move(job)});
    }
    while (!pending.empty()) {
        TRY(write_front());
    }
    return {};
}

// The history's copy for the archive. Made with a name of our own temporary files beside the
// archive, so that it lies on a disk with room for the archive, is never archived itself when
// `dest` is inside the workspace, and is removed with the AtomicFile whatever the outcome.
Result<std::unique_ptr<files::AtomicFile>> copy_history(const std::filesystem::path& root,
                                                        const std::filesystem::path& dest) {
    struct stat st {};
    if (::lstat((root / workspace::kHistoryFileName).c_str(), &st) != 0) {
        if (errno == ENOENT) return std::unique_ptr<files::AtomicFile>();
        return fail(files::os_error(errno));
    }
    auto copy = std::make_unique<files::AtomicFile>(TRY(files::AtomicFile::create(dest)));
    auto history = TRY(workspace::HistoryStore::open(root));
    TRY(history.copy_to(copy->temp_path()));
    return copy;
}

}  // namespace

Status zip_workspace(const std::filesystem::path& root, const std::filesystem::path& dest,
                     const ArchiveOptions& options) {
    // Written beside `dest` and renamed over it at the end: a failed export (a full disk, a file
    // that cannot be read) leaves the previous archive as it was.
    auto file = TRY(files::AtomicFile::create(dest));
    int fd = ::dup(file.fd());
    if (fd < 0) return fail(files::os_error(errno));
    auto writer = ZipWriter::create(fd);
    // An archive written inside the workspace must not hold itself, nor the old archive it replaces.
    std::vector<FileIdentity> skip;
    struct stat st {};
    if (::fstat(fd, &st) == 0) skip.push_back({st.st_dev, st.st_ino});
    if (::stat(dest.c_str(), &st) == 0) skip.push_back({st.st_dev, st.st_ino});

    std::unique_ptr<files::AtomicFile> history;
    if (options.include_history) history = TRY(copy_history(root, dest));

    auto files = TRY(list_workspace_files(root, skip));
    if (history) files.push_back({workspace::kHistoryFileName, history->temp_path()});
    TRY(write_entries(*writer, files));
    TRY(writer->finish());
    return file.commit();
}

}  // namespace fv::cloud
