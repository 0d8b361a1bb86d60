// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/find_replace.h"

#include <locale>
#include <regex>

#include "format/custom_format.h"
#include "ops/clean_filenames.h"
#include "ops/utf8_case.h"
#include "ops/write_tags.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

std::wstring wide(const std::string& text) {
    const std::u32string u = DecodeUtf8(text);
    return std::wstring(u.begin(), u.end());
}
std::string narrow(const std::wstring& text) {
    return EncodeUtf8(std::u32string(text.begin(), text.end()));
}
std::u32string folded(std::u32string text) {
    for (char32_t& c : text)
        c = LowerChar(c);
    return text;
}

// \1..\9 become $1..$9, \\ a backslash; everything else (the $ forms) is left to the library.
std::wstring regexFormat(const std::wstring& with) {
    std::wstring out;
    for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] == L'\\' && i + 1 < with.size()) {
            const wchar_t next = with[i + 1];
            if (next >= L'0' && next <= L'9') {
                out += L'$';
                out += next;
                ++i;
                continue;
            }
            if (next == L'\\') {
                out += L'\\';
                ++i;
                continue;
            }
        }
        out += with[i];
    }
    return out;
}

} // namespace

struct TextReplacer::Impl {
    ReplaceMode mode;
    std::u32string find, findFolded, with;
    std::wregex re;
    std::wstring format;
};

TextReplacer::TextReplacer(const std::string& find, const std::string& with, ReplaceMode mode) {
    if (find.empty())
        throw ReplaceError("the text to find is empty");
    auto impl = std::make_shared<Impl>();
    impl->mode = mode;
    impl->find = DecodeUtf8(find);
    impl->findFolded = folded(impl->find);
    impl->with = DecodeUtf8(with);
    if (mode.regex) {
        auto flags = std::regex_constants::ECMAScript;
        if (!mode.caseSensitive)
            flags |= std::regex_constants::icase;
        try {
            // Letter case of every script: the wide classes of a UTF-8 locale when there is one.
            try {
                impl->re.imbue(std::locale("C.UTF-8"));
            } catch (const std::runtime_error&) {
            }
            impl->re.assign(wide(find), flags);
        } catch (const std::regex_error& e) {
            throw ReplaceError("not a valid regular expression: \"" + find + "\" (" + e.what() +
                               ")");
        }
        impl->format = regexFormat(wide(with));
    }
    impl_ = std::move(impl);
}

TextReplacer::~TextReplacer() = default;
TextReplacer::TextReplacer(const TextReplacer&) = default;

std::string TextReplacer::apply(const std::string& text) const {
    const Impl& s = *impl_;
    if (s.mode.regex) {
        try {
            return narrow(std::regex_replace(wide(text), s.re, s.format));
        } catch (const std::regex_error& e) {
            // Too complex for the matcher on this text: left as it is.
            return text;
        }
    }
    const std::u32string source = DecodeUtf8(text);
    const std::u32string haystack = s.mode.caseSensitive ? source : folded(source);
    const std::u32string& needle = s.mode.caseSensitive ? s.find : s.findFolded;
    std::u32string out;
    size_t pos = 0;
    while (true) {
        const size_t at = haystack.find(needle, pos);
        if (at == std::u32string::npos)
            break;
        out.append(source, pos, at - pos);
        out += s.with;
        pos = at + needle.size();
    }
    if (pos == 0)
        return text;
    out.append(source, pos, std::u32string::npos);
    return EncodeUtf8(out);
}

std::vector<std::string> ReplaceFieldNames() {
    std::vector<std::string> names;
    for (TagField field : kBoxFieldOrder)
        names.push_back(FieldLabel(field));
    names.push_back(kFileNameField);
    return names;
}

TagOperation ReplaceOperation(ListId list, FieldSet fields, const TextReplacer& replacer) {
    // The old texts come from the list: a file changed since it was read is refused.
    ListFields reads;
    reads.of(list) = fields & FieldSet::Classic();
    TagOperation op{"Replaced", list, [list, fields, replacer](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return;
                if (list == ListId::v1 && target.cat.v1Tags[size_t(target.index())].noTag) {
                    target.note(kNoV1Tag);
                    return;
                }
                TagBoxValues box;
                for (TagField field : kBoxFieldOrder) {
                    if (!fields.has(field))
                        continue;
                    const std::string old =
                        target.cat.cellText(list, target.row, ColumnOfField(field));
                    const std::string now = replacer.apply(old);
                    if (now != old)
                        SetBoxField(box, list, field, now, target.namePath);
                }
                if (box.ticked.empty())
                    return;
                MakeWritable(path);
                WriteBoxFields(list, box, path);
            }};
    op.reads = ReadsOfEveryRow(reads);
    return op;
}

std::vector<FilePlan> PlanReplaceInNames(const TrackCatalogue& cat, ListId list,
                                         const std::vector<int>& rows,
                                         const TextReplacer& replacer) {
    std::vector<FilePlan> plans =
        PlanRenamesOfRows(cat, list, rows, [&](int row, const PlannedPaths& planned) {
            FilePlan plan;
            plan.path = RowPath(cat, list, row);
            const size_t slash = plan.path.rfind('/');
            const std::string folder = plan.path.substr(0, slash + 1);
            const std::string file = plan.path.substr(slash + 1);
            const size_t dot = file.rfind('.');
            const size_t cut = dot == std::string::npos || dot == 0 ? file.size() : dot;
            // The name as the list shows it (read in the ID3v1 code page when it is not UTF-8);
            // a name the replace leaves as it is keeps its own bytes.
            const std::string shown = ReadInputText(file.substr(0, cut)).text;
            const std::string name = replacer.apply(shown);
            plan.newPath = name == shown ? plan.path : folder + name + file.substr(cut);
            if (name.empty())
                plan.skipReason = "the new name is empty";
            else if (StripIllegalCharacters(name) != name || name == "." || name == "..")
                plan.skipReason =
                    "the new name \"" + name + "\" holds a character no file name may hold";
            else if (planned.taken(plan.path, plan.newPath))
                plan.skipReason = kTargetExists + plan.newPath;
            return plan;
        });
    // A skipped entry shows no new name.
    for (FilePlan& plan : plans)
        if (plan.skipped())
            plan.newPath.clear();
    return plans;
}

bool ApplyReplaceNamesPlan(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans) {
    return ApplyRenameEntries(ctx, list, plans, "Replaced in Filename");
}

} // namespace tavrin
