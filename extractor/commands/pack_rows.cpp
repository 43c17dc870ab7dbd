#include "pack_rows.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <exception>
#include <ostream>
#include <streambuf>
#include <thread>

#include "extension.h"
#include "platform/path_files.h"
#include "unpack.h"
#include "writer.h"
#include "yaz0_encoder.h"

namespace romdig {
namespace {

// The cartridge address space: no decoded file larger than this is ever read.
constexpr std::uint64_t maxDecodedSize = 0x10000000;
constexpr std::size_t yaz0HeaderSize = 16;

// Swallows the naming's historical conversion warning: pack prints its own lines.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

struct Outcome {
    enum class Kind { kept, unchanged, changed, failed } kind = Kind::kept;
    std::string key;  // the row's resource file; rows the extraction gave one file are judged together
    RowChange change;
    std::string error;
    std::vector<std::string> warnings;
};

Outcome failed(std::string key, std::string error) {
    Outcome outcome;
    outcome.kind = Outcome::Kind::failed;
    outcome.key = std::move(key);
    outcome.error = std::move(error);
    return outcome;
}

bool sameBytes(Bytes a, Bytes b) { return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()); }

class RowReader {
public:
    RowReader(const PackSource& source, const OutputFolder& folder, const std::string& folderPath)
        : source_(source), folder_(folder), folderPath_(folderPath) {}

    Outcome read(std::size_t row) const {
        NullBuffer discard;
        std::ostream nowhere(&discard);
        RowPlan plan = planRow(source_.rowNames, source_.table, row, nowhere);
        preferCollisionFile(plan, row);
        const auto length = static_cast<std::int32_t>(source_.table.colRealLength[row]);
        const std::uint64_t address = source_.table.colRealAddress[row];
        // The extraction could not write these rows whole: they have no file to go by.
        if (!plan.hasStoredBytes || length < 0 || address + static_cast<std::uint64_t>(length) > source_.image.size())
            return {};
        const Bytes stored = source_.image.subspan(address, static_cast<std::size_t>(length));
        return plan.compressed ? readCompressed(row, plan, stored) : readPlain(row, plan, stored);
    }

private:
    // A batch extraction writes a row whose file name an earlier row took, with other
    // bytes, under its collision name: that file, when there, is the row's own.
    void preferCollisionFile(RowPlan& plan, std::size_t row) const {
        if (!plan.hasStoredBytes) return;
        const std::string own = collisionFileName(plan.fileName, source_.table.colRawAddress[row]);
        std::string found = own;
        if (findRowFile(folder_, found, plan.named)) plan.fileName = own;
    }

    std::string pathOf(const std::string& name) const { return folderPath_ + "/" + name; }

    // The name the extraction leaves the file under: a row named by address gets the
    // extension its stored bytes call for.
    std::string expectedName(const RowPlan& plan, Bytes stored) const {
        if (plan.named) return plan.fileName;
        return plan.fileName + "." + detectExtension(stored.first(std::min<std::size_t>(stored.size(), 12)), source_.order);
    }

    // Every name the row's file may go by, the expected one first.
    std::vector<std::string> rowNameCandidates(const RowPlan& plan, Bytes stored) const {
        std::vector<std::string> names{expectedName(plan, stored)};
        if (!plan.named) {
            const auto add = [&](const std::string& name) {
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            };
            add(plan.fileName);
            for (const char* extension : addressNameExtensions) add(plan.fileName + extension);
        }
        return names;
    }

    // Why none of `candidates` is a regular file: one of them is something else, or none is there.
    std::string whyAbsent(const std::vector<std::string>& candidates) const {
        for (const std::string& name : candidates) {
            if (pathExists(pathOf(name))) return pathOf(name) + " is a link or not a regular file";
        }
        return pathOf(candidates.front()) + " is missing";
    }

    Outcome readPlain(std::size_t row, const RowPlan& plan, Bytes stored) const {
        std::string name = plan.fileName;
        const auto entry = findRowFile(folder_, name, plan.named);
        if (!entry) {
            const auto candidates = rowNameCandidates(plan, stored);
            return failed(candidates.front(), whyAbsent(candidates));
        }
        const std::uint64_t rowLength = source_.table.colRawLength[row];
        const auto tooLong = [&](std::uint64_t size) {
            return failed(name, pathOf(name) + " is " + std::to_string(size) + " bytes, longer than its row's " +
                                    std::to_string(rowLength));
        };
        if (entry->size > rowLength) return tooLong(entry->size);
        auto data = folder_.read(name, rowLength + 1, entry->id);
        if (!data) return failed(name, pathOf(name) + " cannot be read");
        if (data->size() > rowLength) return tooLong(data->size());

        Outcome outcome;
        outcome.key = name;
        if (data->size() < rowLength) {
            outcome.warnings.push_back(pathOf(name) + " is " + std::to_string(data->size()) + " bytes, shorter than its row's " +
                                       std::to_string(rowLength) + "; padded with zeros.");
            data->resize(rowLength, 0);
        }
        if (sameBytes(*data, stored)) {
            outcome.kind = Outcome::Kind::unchanged;
            return outcome;
        }
        outcome.kind = Outcome::Kind::changed;
        outcome.change = {row, name, std::move(*data), false};
        return outcome;
    }

    struct SeenBlock {
        std::uint32_t offset = 0;
        std::uint64_t fileSize = 0;
        bool damaged = false, changed = false;
        std::string file;
        FileId id;
    };

    Outcome readCompressed(std::size_t row, const RowPlan& plan, Bytes stored) const {
        const auto rowCandidates = rowNameCandidates(plan, stored);
        std::string name = plan.fileName;
        // Rows that share a resource file share its decoded files too: one key for both.
        const auto entry = findRowFile(folder_, name, plan.named);
        const std::string key = entry ? name : rowCandidates.front();
        // Changes are taken from the decoded files; one made to the stored bytes must not go unnoticed.
        if (entry) {
            const auto data = folder_.read(name, std::uint64_t{stored.size()} + 1, entry->id);
            if (!data) return failed(key, pathOf(name) + " cannot be read");
            if (!sameBytes(*data, stored))
                return failed(key, pathOf(name) + " differs from the stored bytes in the image; change its decoded file '" +
                                       blockFileName(plan.fileName, 0) + "' instead");
        } else {
            for (const std::string& candidate : rowCandidates) {
                if (pathExists(pathOf(candidate))) return failed(key, whyAbsent({candidate}));
            }
        }

        // The blocks as the unpacking finds them: in the stored bytes turned big endian.
        std::vector<std::uint8_t> convertedCopy;
        Bytes converted = stored;
        if (source_.order != ByteOrder::bigEndian) {
            convertedCopy.assign(stored.begin(), stored.end());
            toBigEndian(convertedCopy, source_.order);
            converted = convertedCopy;
        }
        std::vector<SeenBlock> blocks;
        std::string error;
        const bool walkedAll = walkYaz0Blocks(converted, [&](const FoundBlock& found) {
            SeenBlock block{found.offset, 0, found.damaged(), false, {}, {}};
            // A fresh extraction names the decoded files after the bare address name; a
            // later one after the name with its extension.
            std::vector<std::string> candidates{blockFileName(plan.fileName, found.offset)};
            for (const std::string& candidate : rowCandidates) {
                const std::string blockName = blockFileName(candidate, found.offset);
                if (std::find(candidates.begin(), candidates.end(), blockName) == candidates.end())
                    candidates.push_back(blockName);
            }
            std::optional<FileEntry> blockEntry;
            for (const std::string& candidate : candidates) {
                if ((blockEntry = folder_.find(candidate))) {
                    block.file = candidate;
                    break;
                }
            }
            if (!blockEntry) {
                if (error.empty()) error = whyAbsent(candidates);
                block.file = candidates.front();
            } else {
                block.fileSize = blockEntry->size;
                block.id = blockEntry->id;
                block.changed = blockEntry->size != found.decoded.size();
                if (!block.changed) {
                    const auto data = folder_.read(block.file, blockEntry->size + 1, blockEntry->id);
                    if (!data && error.empty()) error = pathOf(block.file) + " cannot be read";
                    block.changed = data && !sameBytes(*data, found.decoded);
                }
            }
            blocks.push_back(std::move(block));
            return true;
        });
        if (!error.empty()) return failed(key, error);
        if (!walkedAll) return failed(key, "there is no memory to decode the Yaz0 blocks of " + pathOf(key));

        Outcome outcome;
        outcome.key = key;
        const auto changed = std::find_if(blocks.begin(), blocks.end(), [](const SeenBlock& b) { return b.changed; });
        if (changed == blocks.end()) {
            outcome.kind = Outcome::Kind::unchanged;
            return outcome;
        }
        const std::string changedPath = pathOf(changed->file);
        if (blocks.size() > 1)
            return failed(key, changedPath + " changed, but its row is stored in " + std::to_string(blocks.size()) +
                                   " Yaz0 blocks; pack encodes anew only rows stored in one block");
        if (changed->damaged)
            return failed(key, changedPath + " changed, but its row's stored Yaz0 block is damaged");

        const std::uint64_t reserved = source_.table.colRawLength[row];
        const std::uint64_t limit = std::min(reserved, maxDecodedSize);
        const auto tooLarge = [&](const std::string& size) {
            return failed(key, changedPath + " holds " + size + " bytes, more than the " +
                                   (limit == reserved ? std::to_string(reserved) + " its row reserves"
                                                      : std::to_string(maxDecodedSize) + " pack encodes in one block"));
        };
        if (changed->fileSize > limit) return tooLarge(std::to_string(changed->fileSize));
        // One byte past the limit tells a file that grew since from one that fits.
        const auto decoded = folder_.read(changed->file, limit + 1, changed->id);
        if (!decoded) return failed(key, changedPath + " cannot be read");
        if (decoded->size() > limit) return tooLarge("more than " + std::to_string(limit));

        // Whatever precedes the block stays; its header keeps the bytes nobody reads.
        const std::vector<std::uint8_t> stream = encodeYaz0Stream(*decoded);
        std::vector<std::uint8_t> bytes(converted.begin(), converted.begin() + changed->offset + yaz0HeaderSize);
        writeBigEndian32(bytes.data() + changed->offset + 4, static_cast<std::uint32_t>(decoded->size()));
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        // Back to the image's order in whole words, so that no byte of the block is left
        // to share a pair or word with whatever follows it.
        bytes.resize((bytes.size() + 3) / 4 * 4, 0);
        toBigEndian(bytes, source_.order);
        outcome.kind = Outcome::Kind::changed;
        outcome.change = {row, changed->file, std::move(bytes), true};
        return outcome;
    }

    const PackSource& source_;
    const OutputFolder& folder_;
    const std::string& folderPath_;
};

std::string rowList(const std::vector<std::size_t>& rows) {
    std::string text;
    for (std::size_t row : rows) text += (text.empty() ? "" : ", ") + std::to_string(row);
    return text;
}

// Rows that the extraction gave one file (names that map alike): the file holds one
// row's bytes, so it changes none of them when it matches any of them.
void judgeSharedFiles(std::vector<Outcome>& outcomes, const std::string& folderPath) {
    std::map<std::string, std::vector<std::size_t>> sharing;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].kind != Outcome::Kind::kept) sharing[outcomes[i].key].push_back(i);
    }
    for (const auto& [key, rows] : sharing) {
        if (rows.size() < 2) continue;
        const bool matchesOne = std::any_of(rows.begin(), rows.end(), [&](std::size_t i) {
            return outcomes[i].kind == Outcome::Kind::unchanged;
        });
        Outcome& first = outcomes[rows.front()];
        if (!matchesOne && first.kind != Outcome::Kind::failed) {
            first = failed(key, folderPath + "/" + key + " is the file of rows " + rowList(rows) +
                                    " and matches none of them as the image holds them; pack cannot tell which row it belongs to");
        }
        for (std::size_t i : rows) {
            if (matchesOne || i != rows.front()) outcomes[i] = {};
        }
    }
}

}  // namespace

FolderChanges readFolderChanges(const PackSource& source, const OutputFolder& folder, const std::string& folderPath,
                                unsigned threads) {
    const RowReader reader(source, folder, folderPath);
    const std::size_t rows = source.table.size();
    std::vector<Outcome> outcomes(rows);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < rows;) {
            try {
                outcomes[i] = reader.read(i);
            } catch (const std::exception& e) {
                // Out of memory, most likely: the row is refused, never half packed.
                outcomes[i] = failed({}, "row " + std::to_string(i) + " cannot be packed: " + e.what());
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < std::max(threads, 1u); ++t) helpers.emplace_back(work);
    work();
    for (auto& helper : helpers) helper.join();

    judgeSharedFiles(outcomes, folderPath);
    FolderChanges result;
    for (Outcome& outcome : outcomes) {
        for (std::string& warning : outcome.warnings) result.warnings.push_back(std::move(warning));
        if (outcome.kind == Outcome::Kind::failed) result.errors.push_back(std::move(outcome.error));
        if (outcome.kind == Outcome::Kind::changed) result.changes.push_back(std::move(outcome.change));
    }
    return result;
}

std::size_t countRowFiles(const PackSource& source, const OutputFolder& folder) {
    NullBuffer discard;
    std::ostream nowhere(&discard);
    std::size_t found = 0;
    for (std::size_t i = 0; i < source.table.size(); ++i) {
        const RowPlan plan = planRow(source.rowNames, source.table, i, nowhere);
        std::string name = plan.fileName;
        if (plan.hasStoredBytes && findRowFile(folder, name, plan.named)) ++found;
    }
    return found;
}

}  // namespace romdig
