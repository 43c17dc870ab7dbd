#include "atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/path_files.h"

namespace romdig {
namespace {

// A name of our own beside `path`, created exclusively and never through a symlink.
bool createTemporary(const std::string& path, std::string& temporary, std::optional<NewFile>& file) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target = toPath(path);
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp%lu.%u", processId(), counter++);
        // Appended piece by piece: GCC 12 warns falsely about "." + name.
        std::string name = ".";
        name += fromPath(target.filename());
        name += suffix;
        temporary = fromPath(folder / toPath(name));
        file.emplace(temporary);
        if (file->isOpen() || errno != EEXIST) return file->isOpen();
    }
    errno = EEXIST;
    return false;
}

AtomicWriteResult failure(const std::string& temporary) {
    const int error = errno;
    removeFile(temporary);
    return {AtomicWriteStatus::failed, error};
}

}  // namespace

AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const Bytes> pieces,
                                      const AtomicWriteOptions& options) {
    if (!options.replace && pathExists(path)) return {AtomicWriteStatus::exists, EEXIST};

    std::string temporary;
    std::optional<NewFile> file;
    if (!createTemporary(path, temporary, file)) return {AtomicWriteStatus::failed, errno};
    bool ok = !options.mode || file->setPermissions(*options.mode);
    for (const Bytes piece : pieces) ok = ok && file->write(piece);
    ok = ok && (!options.sync || file->sync());
    if (!ok) {
        // Closed first: Windows removes no file that is still open.
        const int error = errno;
        file.reset();
        removeFile(temporary);
        return {AtomicWriteStatus::failed, error};
    }
    if (!file->close()) return failure(temporary);
    if (options.beforeRename) options.beforeRename();

    if (options.replace) {
        if (!renameReplacing(temporary, path)) return failure(temporary);
    } else if (!renameNoReplace(temporary, path)) {
        const bool exists = errno == EEXIST;
        AtomicWriteResult result = failure(temporary);
        if (exists) result.status = AtomicWriteStatus::exists;
        return result;
    }
    return {AtomicWriteStatus::written, 0};
}

}  // namespace romdig
