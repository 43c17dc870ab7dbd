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
#include "platform/temporary_files.h"

namespace romdig {

// A regular file found under a name.
struct FileEntry {
    std::uint64_t size = 0;
    FileId id;
};

enum class WriteStatus {
    written,       // every byte is on disk under the name
    short_,        // not every byte could be written: nothing new is under the name
    cannotCreate,  // nothing was written under the name
};

struct WriteResult {
    WriteStatus status = WriteStatus::cannotCreate;
    std::uint64_t bytesWritten = 0;
    FileId id;      // the file now under the name; valid when written
    int error = 0;  // errno (or Windows' own code) of the failing call
};

enum class PlaceStatus {
    placed,  // the file is under its name
    taken,   // something is under the name, and stays
    failed,  // the name could not be given (error() says why); the file is gone
};

class OutputFolder;

// A file written into the folder under no name of its own yet: either a file without
// any name (Linux's O_TMPFILE), which vanishes with the process whatever stops it, or
// one under a temporary name (nextTemporaryName()), removed when a signal stops the
// process. OutputFolder::place gives it its name; dropped unplaced, it is removed.
class StagedFile {
public:
    StagedFile() = default;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // written: whole; short_: some bytes could not be written; cannotCreate: none.
    // Only a whole file can be placed.
    WriteStatus status() const { return status_; }
    std::uint64_t bytesWritten() const { return bytesWritten_; }
    FileId id() const { return id_; }
    int error() const { return error_; }

private:
    friend class OutputFolder;
    void discard();

    OutputFolder* folder_ = nullptr;
    std::intptr_t handle_ = -1;  // the open file
    std::string temporary_;      // its temporary name; empty for a file without a name
    TemporaryMark mark_;
    WriteStatus status_ = WriteStatus::cannotCreate;
    std::uint64_t bytesWritten_ = 0;
    FileId id_;
    int error_ = 0;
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

    // Stages files under temporary names even where the file system could do without,
    // as it must on those that cannot (and as on Windows); lets tests reach that way.
    void stageUnderTemporaryNames() { staging_ = Staging::named; }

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

    // Writes the concatenation of `pieces` into a new file of the folder that has no
    // name yet. `sync`: flushed to the disk before it can be placed.
    StagedFile stage(std::span<const std::span<const std::uint8_t>> pieces, bool sync = false);
    StagedFile stage(std::span<const std::uint8_t> data) { return stage({&data, 1}); }

    // Gives a whole staged file the name `name`, which must be free: nothing that
    // appeared there meanwhile is ever replaced (taken). Only a failed call removes
    // the staged file; after taken it can still be placed over the name.
    PlaceStatus place(StagedFile& file, const std::string& name);

    // Gives a whole staged file the name `name`, replacing the regular file there, or
    // taking the name when it is free. With `linksToo` a link there is replaced too (the
    // link itself, never its target). Anything else there (a folder, a FIFO, a device,
    // a socket), the protected file, or with `expected` any file but that one (also
    // none), is left alone: taken. The new file gets the
    // old one's permissions without setuid, setgid and sticky bits, and, when the
    // program runs as root, its owner and group.
    PlaceStatus placeReplacing(StagedFile& file, const std::string& name,
                               std::optional<FileId> expected = std::nullopt, bool linksToo = false);

    // Puts `data` under `name`: a new file, or one that replaces the regular file
    // there, as placeReplacing does. Either way the name holds the old file or the
    // whole new one, never a part: after a short write the old file stays. A link, a
    // folder, anything but a regular file, and the protected file are never written:
    // cannotCreate.
    WriteResult write(const std::string& name, std::span<const std::uint8_t> data);

    // Renames the regular file `expected` from `from` to `to`; never replaces
    // anything under `to`, never moves a link, a folder or the protected file.
    bool renameNoReplace(const std::string& from, const std::string& to, FileId expected);

private:
    friend class StagedFile;
    bool isProtected(const FileId& id) const { return protected_ && *protected_ == id; }

    // A descriptor, or a Windows handle that keeps the folder from being moved, and
    // then also the folder's own name.
    std::intptr_t handle_ = -1;
    std::string path_;
    std::optional<FileId> protected_;
    // How new files are made here: not tried yet, without a name, or under a
    // temporary name (where the file system or the kernel cannot do without).
    enum class Staging { unknown, unnamed, unnamedThroughProc, named } staging_ = Staging::unknown;
};

// The folder part and the file name of a path: "roms/game.db" gives "roms" and
// "game.db", "game.db" gives "." and "game.db". Windows also splits at '\' and
// after a drive ("C:game.db").
std::pair<std::string, std::string> splitPath(const std::string& path);

}  // namespace romdig
