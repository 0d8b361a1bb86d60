#include "ops/custom_format_ops.h"

#include <cerrno>
#include <unistd.h>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void stripTrailingSlashes(std::string& s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
}

// Inserts `text` in front of the last four characters (the extension).
void insertBeforeExtension(std::string& name, const std::string& text) {
    size_t at = name.size() >= 4 ? name.size() - 4 : 0;
    name.insert(at, text);
}

} // namespace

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
    FileRef& ref = cat.refs[size_t(index)];
    ref.path = newPath;
    size_t slash = newPath.rfind('/');
    ref.name = slash == std::string::npos ? newPath : newPath.substr(slash + 1);
}

void TagFileFromFormats(CCustomFormat& engine, ListId list, const FormatUse& use,
                        const std::string& path) {
    if (use.useFilenameFormat) {
        size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // The extension is removed by length: the name less its last four characters.
        name.erase(name.size() >= 4 ? name.size() - 4 : 0);
        engine.SplitFileName(name);
        if (list == ListId::v1)
            engine.TagFileNameV1(path);
        else
            engine.TagFileNameV2(path);
    }
    if (use.useDirectoryFormat) {
        engine.SplitFolders(path);
        if (list == ListId::v1)
            engine.TagFoldersV1(path);
        else
            engine.TagFoldersV2(path);
    }
}

bool TagFromFormats(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                    const FormatUse& use,
                    const std::function<void(const std::string& path)>& boxFields) {
    CCustomFormat engine(ctx.notifier);
    engine.nameFormat = use.nameFormat;
    engine.dirFormat = use.dirFormat;
    return RunBatch(ctx, list, rows, TagFromFormatsLabel(use), [&](BatchItem& item) {
        const std::string& path = item.path;
        MakeWritable(path);
        if (list == ListId::v1)
            CId3v1File::CreateTagIfMissing(path);
        if (boxFields)
            boxFields(path);
        TagFileFromFormats(engine, list, use, path);
    });
}

std::string RenameByFilenameFormat(TrackCatalogue& cat, ListId list, int row,
                                   const std::string& path, CCustomFormat& engine,
                                   const RenameOptions& options) {
    const std::string folder = folderOf(path);
    const int index = cat.indexOfRow(list, row);
    const MpegFields& mpeg = cat.mpeg[size_t(index)];
    std::string name =
        list == ListId::v1
            ? engine.RenderFileNameV1(cat.v1Tags[size_t(index)], options.useLeadingZeros,
                                      options.zeros1to9, options.zeros10to99)
            : engine.RenderFileNameV2(cat.v2Tags[size_t(index)], options.useLeadingZeros,
                                      options.zeros1to9, options.zeros10to99);
    if (!name.empty()) {
        if (options.appendBitrate)
            insertBeforeExtension(name, " - " + mpeg.bitrate);
        if (options.appendMode)
            insertBeforeExtension(name, " - " + mpeg.mode);
        name = HarmlessFileName(name);
    }
    MakeWritable(path);
    // Nothing rendered (no tag, every field empty, only dots): there is no name to give.
    if (name.empty())
        throw FileError::refused(kEmptyNameFailure, path);
    const std::string newPath = folder + name;
    try {
        MoveFileNoReplace(path, newPath);
    } catch (const FileError& e) {
        throw OsFailure(e.osErrno() != 0 ? e.osErrno() : EIO);
    }
    return newPath;
}

std::string MoveByDirectoryFormat(TrackCatalogue& cat, ListId list, int row,
                                  const CDirectoryFormat& dirFormat, const RenameOptions& options,
                                  Notifier& notifier) {
    CCustomFormat engine(notifier);
    const int index = cat.indexOfRow(list, row);
    const FileRef ref = cat.refs[size_t(index)];
    std::vector<std::string> parts;
    if (list == ListId::v1)
        engine.BuildFolderListV1(parts, dirFormat, cat.v1Tags[size_t(index)], ref.path,
                                 options.useLeadingZeros, options.zeros1to9, options.zeros10to99);
    else
        engine.BuildFolderListV2(parts, dirFormat, cat.v2Tags[size_t(index)], ref.path,
                                 options.useLeadingZeros, options.zeros1to9, options.zeros10to99);
    const std::string& old = ref.path;

    std::string l = parts.empty() ? std::string() : parts[0];
    while (!l.empty() && l.back() == '/')
        l.pop_back();
    l += '/';
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty())
            continue; // a level that rendered empty adds nothing
        l += parts[i];
        EnsureFolder(l);
        while (!l.empty() && l.back() == '/')
            l.pop_back();
        l += '/';
    }
    const std::string newPath = l + ref.name;
    if (newPath == old)
        return old; // already in its place
    try {
        MoveFileNoReplace(old, newPath);
    } catch (const FileError& e) {
        throw OsFailure(e.osErrno() != 0 ? e.osErrno() : EIO);
    }

    // Remove the folders the move emptied, from the old folder up to the new one.
    std::string t = folderOf(old);
    std::string v = folderOf(newPath);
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
    return newPath;
}

bool RenameFromFormats(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                       const FormatUse& use) {
    CCustomFormat engine(ctx.notifier);
    engine.nameFormat = use.nameFormat;
    BatchOptions options;
    options.refreshRows = false; // the names change, the tags do not
    options.restoreTimes = false;
    return RunBatch(
        ctx, list, rows, RenameFromFormatsLabel(use),
        [&](BatchItem& item) {
            const int index = ctx.cat.indexOfRow(list, item.row);
            if (use.useFilenameFormat) {
                std::string newPath =
                    RenameByFilenameFormat(ctx.cat, list, item.row, item.path, engine, use.options);
                if (!newPath.empty()) {
                    SetFilePath(ctx.cat, index, newPath);
                    item.path = newPath;
                }
            }
            if (use.useDirectoryFormat) {
                std::string newPath = MoveByDirectoryFormat(ctx.cat, list, item.row, use.dirFormat,
                                                            use.options, ctx.notifier);
                if (!newPath.empty()) {
                    SetFilePath(ctx.cat, index, newPath);
                    item.path = newPath;
                }
            }
        },
        options);
}

} // namespace tavrin
