// The one folder a run writes into, held open. Every output file is reached through it
// by a plain name (no path, and on Windows none that Windows would read as a device or
// alter), never through a link, and only regular files are read, kept, replaced or
// renamed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_id.h"

namespace romdig {

// A regular file found under a name.
struct FileEntry {
    std::uint64_t size = 0;
    FileId id;
};

enum class WriteStatus {
    written,       // every byte is on disk under the name
    short_,        // the file was created but did not take every byte
    cannotCreate,  // nothing was written under the name
};

struct WriteResult {
    WriteStatus status = WriteStatus::cannotCreate;
    std::uint64_t bytesWritten = 0;
    FileId id;  // the file now under the name; valid unless cannotCreate
};

class OutputFolder {
public:
    // Opens `path` as a folder; check isOpen().
    explicit OutputFolder(const std::string& path);
    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    bool isOpen() const { return handle_ != -1; }

    // From now on nothing under any name of this file is replaced, renamed or created
    // over: the ROM image stays mapped for the whole run.
    void protect(FileId id) { protected_ = id; }

    // The regular file under `name`, looked at without following a link; nothing when
    // the name is absent or is a link, a folder, a FIFO or anything else.
    std::optional<FileEntry> find(const std::string& name) const;

    // The first `limit` bytes of the regular file under `name`; nothing when it is not
    // one (links are not followed, a FIFO is never waited on) or cannot be read. With
    // `expected`, also nothing unless the file is that one.
    std::optional<std::vector<std::uint8_t>> read(const std::string& name, std::uint64_t limit,
                                                  std::optional<FileId> expected = std::nullopt) const;

    // Puts `data` under `name`. An absent name gets a new file (never opened over
    // anything that appears meanwhile); a regular file is replaced by a temporary file
    // renamed into place, so it changes only once the new one is whole: after a short
    // write the old file stays and the temporary one goes. A link, a folder, anything
    // but a regular file, and the protected file are never written: cannotCreate.
    WriteResult write(const std::string& name, std::span<const std::uint8_t> data);

    // Renames the regular file `expected` from `from` to `to`; never replaces
    // anything under `to`, never moves a link, a folder or the protected file.
    bool renameNoReplace(const std::string& from, const std::string& to, FileId expected);

private:
    bool isProtected(const FileId& id) const { return protected_ && *protected_ == id; }
    WriteResult createNew(const std::string& name, std::span<const std::uint8_t> data);
    WriteResult replace(const std::string& name, std::span<const std::uint8_t> data);

    // A descriptor, or a Windows handle that keeps the folder from being moved, and
    // then also the folder's own name.
    std::intptr_t handle_ = -1;
    std::string path_;
    std::optional<FileId> protected_;
};

// The folder part and the file name of a path: "roms/game.db" gives "roms" and
// "game.db", "game.db" gives "." and "game.db". Windows also splits at '\' and
// after a drive ("C:game.db").
std::pair<std::string, std::string> splitPath(const std::string& path);

}  // namespace romdig
