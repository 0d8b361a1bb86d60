// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/custom_format_ops.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "mpeg/mpeg_audio_info.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/temp_file.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

void stripTrailingSlashes(std::string& s) {
    // Stops at one character, so the root "/" is not reduced to an empty path.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
}

// Inserts `text` in front of the last four characters (the extension).
void insertBeforeExtension(std::string& name, const std::string& text) {
    // "Song.mp3" with " - x" becomes "Song - x.mp3". A name shorter than four characters gets the
    // text in front.
    size_t at = name.size() >= 4 ? name.size() - 4 : 0;
    name.insert(at, text);
}

} // namespace

// `out` is assigned only on success, so a format that does not parse leaves the caller's value as
// it was.
bool ParseFilenameFormat(const std::string& text, Notifier& notifier, CFormatPattern& out) {
    CFormatParser parser(text, notifier);
    if (!parser.Parse())
        return false;
    out = parser.result;
    return true;
}

bool ParseDirectoryFormat(const std::string& text, Notifier& notifier, CDirectoryFormat& out) {
    CDirectoryFormatParser parser(text, notifier);
    if (!parser.Parse())
        return false;
    out = parser.result;
    return true;
}

RenameOptions RenameOptionsFromSettings(const Settings& s) {
    RenameOptions o;
    o.useLeadingZeros = s.bUseLZero != 0;
    o.zeros1to9 = s.leadzero1;
    o.zeros10to99 = s.leadzero2;
    o.appendBitrate = s.bappendbit != 0;
    o.appendMode = s.bappendmode != 0;
    return o;
}

FormatUse FormatUseFromSettings(const Settings& s, Notifier& notifier) {
    FormatUse use;
    use.useFilenameFormat = s.cfChk != 0;
    use.useDirectoryFormat = s.dfChk != 0;
    // A stored format that does not parse is replaced by the default, so the result does not keep
    // a half-read pattern. Both formats are parsed even when their use is switched off.
    if (!ParseFilenameFormat(s.filenameFormat, notifier, use.nameFormat))
        ParseFilenameFormat(kDefaultFilenameFormat, notifier, use.nameFormat);
    if (!ParseDirectoryFormat(s.dirFormat, notifier, use.dirFormat))
        ParseDirectoryFormat(kDefaultDirectoryFormat, notifier, use.dirFormat);
    use.options = RenameOptionsFromSettings(s);
    return use;
}

std::string TagFromFormatsLabel(const FormatUse& use) {
    if (use.useFilenameFormat && use.useDirectoryFormat)
        return "Tagged using Filename & Directory Format";
    if (use.useDirectoryFormat)
        return "Tagged using Directory Format";
    // Also the label when neither format is in use.
    return "Tagged using Filename Format";
}

std::string RenameFromFormatsLabel(const FormatUse& use) {
    if (use.useFilenameFormat && use.useDirectoryFormat)
        return "Renamed using Filename & Directory Format";
    if (use.useDirectoryFormat)
        return "Renamed using Directory Format";
    return "Renamed using Filename Format";
}

void SetFilePath(TrackCatalogue& cat, int index, const std::string& newPath) {
    cat.setPath(index, newPath);
}

// Short form for a file whose name and content are at the same path, with no notes wanted.
void TagFileFromFormats(CCustomFormat& engine, ListId list, const FormatUse& use,
                        const std::string& path) {
    TagFileFromFormats(engine, list, use, path, path, nullptr);
}

namespace {

// The part of `text` a reading takes: the text in UTF-8; a text it cannot read refuses the
// file (nothing is written); `decoded` tells that one was read in the ID3v1 code page.
std::string takeInput(const InputText& in, const char* what, const std::string& path,
                      bool& decoded) {
    if (!in.ok())
        throw FileError::refused(std::string(what) + " is " + in.problem, path);
    decoded = decoded || in.decoded;
    return in.text;
}

// The path the directory format splits, its folder names in UTF-8: with the root "<Current
// Folder>/" the folders the levels match (the others are not read), else every folder (the
// root is compared with them).
std::string foldersAsText(const std::string& path, const CDirectoryFormat& format, bool& decoded) {
    const size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos)
        return path;
    size_t from = 0; // the folders read start here
    if (format.root == kCurrentFolderRoot) {
        from = lastSlash;
        for (size_t level = 0;
             level < format.levels.size() && from > 0 && from != std::string::npos; ++level)
            from = path.rfind('/', from - 1);
        from = from == std::string::npos ? 0 : from;
    }
    return path.substr(0, from) +
           takeInput(ReadInputPath(std::string_view(path).substr(from, lastSlash - from)),
                     "a folder name", path, decoded) +
           path.substr(lastSlash);
}

} // namespace

NameTexts ReadNameTexts(const FormatUse& use, const std::string& namePath) {
    NameTexts texts;
    if (use.useFilenameFormat)
        texts.name =
            takeInput(ReadInputText(BaseName(namePath)), "the file name", namePath, texts.decoded);
    if (use.useDirectoryFormat)
        texts.path = foldersAsText(namePath, use.dirFormat, texts.decoded);
    return texts;
}

void TagFileFromFormats(CCustomFormat& engine, ListId list, const FormatUse& use,
                        const std::string& namePath, const std::string& filePath,
                        std::vector<std::string>* notes, std::vector<std::string>* reports) {
    const NameTexts texts = ReadNameTexts(use, namePath);
    if (use.useFilenameFormat) {
        std::string name = texts.name;
        // The extension is removed by length: the name less its last four characters.
        name.erase(name.size() >= 4 ? name.size() - 4 : 0);
        engine.SplitFileName(name);
        if (engine.nameTokens.empty() && notes)
            notes->push_back(kNameDoesNotMatch);
        if (list == ListId::v1)
            engine.TagFileNameV1(filePath);
        else
            engine.TagFileNameV2(filePath);
    }
    if (use.useDirectoryFormat) {
        engine.SplitFolders(texts.path);
        if (list == ListId::v1)
            engine.TagFoldersV1(filePath);
        else
            engine.TagFoldersV2(filePath);
        if (engine.levelsMatched == 0 && notes)
            notes->push_back(kFoldersDoNotMatch);
    }
    if (texts.decoded && reports)
        reports->push_back(ReadAsNote());
}

TagOperation TagFromFormatsOperation(ListId list, const FormatUse& use, Notifier& notifier,
                                     std::function<void(const std::string& path)> boxFields) {
    auto engine = std::make_shared<CCustomFormat>(notifier);
    engine->nameFormat = use.nameFormat;
    engine->dirFormat = use.dirFormat;
    return {TagFromFormatsLabel(use), list,
            [engine, list, use, boxFields](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return; // a file that fails the ".mp3" rule is never changed
                ReadNameTexts(use, target.namePath); // a name it cannot read refuses the file first
                MakeWritable(path);
                if (list == ListId::v1)
                    CId3v1File::CreateTagIfMissing(path);
                if (boxFields)
                    boxFields(path);
                TagFileFromFormats(*engine, list, use, target.namePath, path, target.notes,
                                   target.reports);
            }};
}

bool TagFromFormats(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                    const FormatUse& use,
                    const std::function<void(const std::string& path)>& boxFields) {
    return RunTagOperation(ctx, TagFromFormatsOperation(list, use, ctx.notifier, boxFields), rows);
}

namespace {

// The name the filename format gives the file at catalogue `index` from its fields of `list`,
// made harmless; "" when nothing renders.
std::string renderedFileName(const TrackCatalogue& cat, ListId list, int index,
                             CCustomFormat& engine, const RenameOptions& options) {
    const MpegFields& mpeg = cat.mpeg[size_t(index)];
    std::string name =
        list == ListId::v1
            ? engine.RenderFileNameV1(cat.v1Tags[size_t(index)], options.useLeadingZeros,
                                      options.zeros1to9, options.zeros10to99)
            : engine.RenderFileNameV2(cat.v2Tags[size_t(index)], options.useLeadingZeros,
                                      options.zeros1to9, options.zeros10to99);
    // Tested before the suffixes are added; otherwise a name that rendered empty would become just
    // " - " and a bitrate, and pass for a real name.
    if (name.empty())
        return name;
    // Both suffixes go in front of the extension, so the mode lands after the bitrate: "Song.mp3"
    // becomes "Song - bitrate - mode.mp3", with the file's own values.
    if (options.appendBitrate)
        insertBeforeExtension(name, " - " + MpegText(mpeg, MpegItem::bitrate));
    if (options.appendMode)
        insertBeforeExtension(name, " - " + MpegText(mpeg, MpegItem::mode));
    // Done last so that the added suffixes are covered too. The result can still be empty, which
    // is why callers test it again.
    return HarmlessFileName(name);
}

// The folder (ending in '/') the directory format gives the file at catalogue `index` from its
// fields of `list`; `newFolders` gets each level's folder, outermost first.
std::string folderByDirectoryFormat(const TrackCatalogue& cat, ListId list, int index,
                                    const CDirectoryFormat& dirFormat, const RenameOptions& options,
                                    CCustomFormat& engine, std::vector<std::string>& newFolders) {
    const FileRef& ref = cat.refs[size_t(index)];
    std::vector<std::string> parts;
    if (list == ListId::v1)
        engine.BuildFolderListV1(parts, dirFormat, cat.v1Tags[size_t(index)], ref.path,
                                 options.useLeadingZeros, options.zeros1to9, options.zeros10to99);
    else
        engine.BuildFolderListV2(parts, dirFormat, cat.v2Tags[size_t(index)], ref.path,
                                 options.useLeadingZeros, options.zeros1to9, options.zeros10to99);
    std::string l = parts.empty() ? std::string() : parts[0];
    while (!l.empty() && l.back() == '/')
        l.pop_back();
    l += '/';
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty())
            continue; // a level that rendered empty adds nothing
        l += parts[i];
        newFolders.push_back(l);
        while (!l.empty() && l.back() == '/')
            l.pop_back();
        l += '/';
    }
    return l;
}

// MoveFileNoReplace with a refusal as the system's error.
void moveNoReplace(const std::string& from, const std::string& to) {
    try {
        MoveFileNoReplace(from, to);
    } catch (const FileError& e) {
        // An error without a system number is passed on as EIO, so OsFailure gets a nonzero code.
        throw OsFailure(e.osErrno() != 0 ? e.osErrno() : EIO);
    }
}

// Removes the folders a move from `from` to `to` emptied, from the old folder up to the new one.
void removeEmptiedFolders(const std::string& from, const std::string& to) {
    std::string t = FolderPrefix(from);
    std::string v = FolderPrefix(to);
    stripTrailingSlashes(t);
    stripTrailingSlashes(v);
    if (t.size() > v.size() + 1 && t.compare(0, v.size(), v) == 0 && t[v.size()] == '/') {
        while (t.size() > v.size()) {
            ::rmdir(t.c_str()); // only an empty folder goes; a failure is not an error
            size_t slash = t.rfind('/');
            if (slash == std::string::npos)
                break;
            t.erase(slash);
        }
    }
}

} // namespace

std::string RenameByFilenameFormat(TrackCatalogue& cat, ListId list, int row,
                                   const std::string& path, CCustomFormat& engine,
                                   const RenameOptions& options) {
    const std::string name =
        renderedFileName(cat, list, cat.indexOfRow(list, row), engine, options);
    MakeWritable(path);
    // Nothing rendered (no tag, every field empty, only dots): there is no name to give.
    if (name.empty())
        throw FileError::refused(kEmptyNameFailure, path);
    const std::string newPath = FolderPrefix(path) + name;
    moveNoReplace(path, newPath);
    return newPath;
}

std::string MoveByDirectoryFormat(TrackCatalogue& cat, ListId list, int row,
                                  const CDirectoryFormat& dirFormat, const RenameOptions& options,
                                  Notifier& notifier) {
    CCustomFormat engine(notifier);
    const int index = cat.indexOfRow(list, row);
    // Taken as a copy, so it remains the old path for the comparison, the move and the clean-up
    // below.
    const std::string old = cat.refs[size_t(index)].path;
    std::vector<std::string> folders;
    const std::string newPath =
        folderByDirectoryFormat(cat, list, index, dirFormat, options, engine, folders) +
        cat.refs[size_t(index)].name;
    // The list runs from the outermost folder inwards, so each parent is there before its child.
    for (const std::string& folder : folders)
        EnsureFolder(folder);
    if (newPath == old)
        return old; // already in its place
    moveNoReplace(old, newPath);
    removeEmptiedFolders(old, newPath);
    return newPath;
}

FilePlan PlanRenameOfRow(const TrackCatalogue& cat, ListId list, int row, const FormatUse& use,
                         CCustomFormat& engine, const PlannedPaths& planned) {
    FilePlan plan;
    plan.row = row;
    plan.path = RowPath(cat, list, row);
    const int index = cat.indexOfRow(list, row);
    std::string name = cat.refs[size_t(index)].name;
    if (use.useFilenameFormat) {
        name = renderedFileName(cat, list, index, engine, use.options);
        if (name.empty()) {
            plan.skipReason = kEmptyNameFailure;
            return plan;
        }
    }
    std::string folder = FolderPrefix(plan.path);
    if (use.useDirectoryFormat)
        folder = folderByDirectoryFormat(cat, list, index, use.dirFormat, use.options, engine,
                                         plan.newFolders);
    plan.newPath = folder + name;
    if (planned.taken(plan.path, plan.newPath))
        plan.skipReason = kTargetExists + plan.newPath;
    return plan;
}

std::vector<FilePlan> PlanRenameFromFormats(const TrackCatalogue& cat, ListId list,
                                            const std::vector<int>& rows, const FormatUse& use,
                                            Notifier& notifier) {
    CCustomFormat engine(notifier);
    // Only the name format is set on the engine; the directory format reaches BuildFolderList as
    // an argument taken from `use`.
    engine.nameFormat = use.nameFormat;
    return PlanRenamesOfRows(cat, list, rows, [&](int row, const PlannedPaths& planned) {
        return PlanRenameOfRow(cat, list, row, use, engine, planned);
    });
}

std::string ApplyRenameEntry(TrackCatalogue& cat, ListId list, const FilePlan& plan,
                             Journal* journal) {
    MakeWritable(plan.path);
    if (plan.skipReason == kEmptyNameFailure)
        throw FileError::refused(kEmptyNameFailure, plan.path);
    if (plan.skipped())
        throw OsFailure(EEXIST);
    if (journal && plan.renamed())
        journal->recordMove(plan.newPath, plan.newFolders);
    for (const std::string& folder : plan.newFolders)
        EnsureFolder(folder);
    if (!plan.renamed())
        return plan.path; // already in its place
    moveNoReplace(plan.path, plan.newPath);
    removeEmptiedFolders(plan.path, plan.newPath);
    SetFilePath(cat, cat.indexOfRow(list, plan.row), plan.newPath);
    return plan.newPath;
}

namespace {

bool runRenamePlans(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                    const FormatUse& use, const std::function<FilePlan(int row)>& planOf) {
    BatchOptions options;
    options.refreshRows = false; // the names change, the tags do not
    options.restoreTimes = false;
    return RunBatch(
        ctx, list, rows, RenameFromFormatsLabel(use),
        [&](BatchItem& item) {
            item.path = ApplyRenameEntry(ctx.cat, list, planOf(item.row), ctx.journal);
        },
        options);
}

} // namespace

bool RenameFromFormats(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                       const FormatUse& use) {
    CCustomFormat engine(ctx.notifier);
    engine.nameFormat = use.nameFormat;
    return runRenamePlans(ctx, list, rows, use, [&](int row) {
        // An empty PlannedPaths is enough because rows are planned and moved one by one: the
        // results of earlier moves are already on disk.
        return PlanRenameOfRow(ctx.cat, list, row, use, engine, PlannedPaths());
    });
}

bool ApplyRenamePlan(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans,
                     const FormatUse& use) {
    // Follows the given plans without rendering names again, so tags changed since the preview do
    // not alter the targets. Here `use` serves only for the batch label.
    return runRenamePlans(ctx, list, RowsNotSkipped(plans), use,
                          [&](int row) { return PlanOfRow(plans, row); });
}

} // namespace tavrin
