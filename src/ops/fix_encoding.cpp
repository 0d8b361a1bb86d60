// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/fix_encoding.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {

namespace {

struct V1Repair {
    int (*write)(const std::string&, std::string_view);
    std::string text;
};

// The ID3v1.1 texts that change, checked before anything is written.
std::vector<V1Repair> planV1(const std::string& path, const SingleByteCodePage& from,
                             const StepTarget& target) {
    static const struct {
        const char* name;
        int (*write)(const std::string&, std::string_view);
    } kFields[] = {{"title", &CId3v1File::WriteTitle},
                   {"artist", &CId3v1File::WriteArtist},
                   {"album", &CId3v1File::WriteAlbum},
                   {"comment", &CId3v1File::WriteComment}};
    const std::vector<CId3v1File::StoredText> stored = CId3v1File::ReadStoredTexts(path);
    std::vector<V1Repair> repairs;
    for (size_t i = 0; i < stored.size() && i < std::size(kFields); ++i) {
        const std::string& bytes = stored[i].bytes;
        std::optional<std::string> text = from.decode(bytes);
        if (!text)
            throw FileError::refused("Tag left unchanged: the ID3v1.1 " +
                                         std::string(kFields[i].name) +
                                         " holds bytes that are not text in " + from.name(),
                                     path, EILSEQ);
        if (*text == Id3v1Decode(bytes))
            continue; // reads the same already
        const std::string encoded = Id3v1Encode(*text);
        if (Id3v1Decode(encoded) != *text || encoded.size() > stored[i].fieldSize) {
            // The ID3v2 texts are repaired all the same; this one stays as it is, and is told.
            target.report("ID3v1.1 " + std::string(kFields[i].name) + " left as it is: " +
                          Id3v1CodePageLabel() + " cannot hold \"" + *text + "\"");
            continue;
        }
        repairs.push_back({kFields[i].write, std::move(*text)});
    }
    return repairs;
}

} // namespace

void FixTextEncoding(const StepTarget& target, const FixEncodingOptions& options) {
    const std::string& path = target.filePath;
    const SingleByteCodePage& from = options.from;
    std::vector<V1Repair> v1;
    if (options.v1)
        v1 = planV1(path, from, target); // refuses before the ID3v2 tag is written
    MakeWritable(path);
    std::vector<Id3v2RecodedText> recoded;
    ApplyId3v2Changes(
        path,
        Id3v2Changes().recodeLatin1(
            from.name(), [&from](std::string_view bytes) { return from.decode(bytes); }, &recoded));
    for (Id3v2RecodedText& r : recoded)
        target.tell({"ID3v2 " + r.where, std::move(r.oldText), std::move(r.newText)});
    for (const V1Repair& repair : v1)
        repair.write(path, repair.text);
}

TagOperation FixEncodingOperation(ListId list, const FixEncodingOptions& options) {
    TagOperation op{"Fixed Text Encoding", list,
                    [options](const StepTarget& target) { FixTextEncoding(target, options); }};
    // Every text the lists show may be repaired.
    ListFields reads;
    reads.v2 = FieldSet::All();
    if (options.v1)
        reads.v1 = FieldSet::Of(TagField::title)
                       .with(TagField::artist)
                       .with(TagField::album)
                       .with(TagField::comment);
    op.reads = ReadsOfEveryRow(reads);
    return op;
}

} // namespace tavrin
