// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/import_text.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

#include "format/custom_format.h"
#include "ops/write_tags.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin {
namespace {

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t pos = 0;
    while (true) {
        const size_t tab = line.find('\t', pos);
        std::string cell =
            line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos);
        // Takes off one outer pair of quotes and leaves quotes inside the cell alone. The size
        // test keeps a cell that is a single quote, which is both its front and its back.
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
            cell = cell.substr(1, cell.size() - 2);
        cells.push_back(std::move(cell));
        if (tab == std::string::npos)
            return cells;
        pos = tab + 1;
    }
}

// The tag field a column name stands for (the list's headers of the field columns).
const std::map<std::string, TagField>& fieldColumns() {
    static const std::map<std::string, TagField> names = [] {
        std::map<std::string, TagField> m;
        for (const TagFieldInfo& row : TagFieldTable())
            m[row.header] = row.field;
        return m;
    }();
    return names;
}

TagField fieldOfPlaceholder(const std::string& placeholder, bool& known) {
    const TagFieldInfo* row = FieldOfPlaceholderCode(PlaceholderCodeOf(placeholder));
    known = row != nullptr;
    // title is only a filler for an unknown placeholder; the caller has to check `known` before it
    // uses the field.
    return row ? row->field : TagField::title;
}

// Why a line gives no fields: "line 2 does not match the format: TEXT".
std::string lineProblem(const ImportLine& line, bool isExport) {
    const std::string head = "line " + std::to_string(line.number);
    if (!line.problem.empty())
        return head + " is " + line.problem + ": " + line.text;
    return head +
           (isExport ? " does not have the header's columns: " : " does not match the format: ") +
           line.text;
}

} // namespace

std::vector<std::pair<size_t, TagField>>
ExportHeaderFields(const std::string& line, const std::vector<std::string>& columnNames) {
    std::vector<std::pair<size_t, TagField>> fields;
    const std::vector<std::string> cells = splitTabs(line);
    if (cells.size() < 2)
        return {};
    for (size_t i = 0; i < cells.size(); ++i) {
        // A single cell that is no column name makes the line ordinary data. A known column
        // without a tag field is passed over but still counted, so each index kept is the cell's
        // real position in the line.
        if (std::find(columnNames.begin(), columnNames.end(), cells[i]) == columnNames.end())
            return {};
        const auto field = fieldColumns().find(cells[i]);
        if (field != fieldColumns().end())
            fields.emplace_back(i, field->second);
    }
    return fields;
}

ImportText ParseImportText(const std::string& text, const CFormatPattern* format,
                           const std::vector<std::string>& columnNames) {
    std::vector<InputText> lines;
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = std::string_view(text).substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(ReadInputText(line));
        pos = end + 1;
    }
    while (!lines.empty() && lines.back().text.empty())
        lines.pop_back();

    ImportText out;
    std::vector<std::pair<size_t, TagField>> header;
    if (!lines.empty() && lines[0].ok())
        header = ExportHeaderFields(lines[0].text, columnNames);
    out.isExport = !header.empty();
    for (size_t i = out.isExport ? 1 : 0; i < lines.size(); ++i) {
        ImportLine line;
        line.number = int(i + 1);
        line.text = lines[i].text;
        line.decoded = lines[i].decoded;
        line.problem = lines[i].problem;
        if (!line.problem.empty()) {
            // not read: matched stays false
        } else if (out.isExport) {
            const std::vector<std::string> cells = splitTabs(line.text);
            line.matched = cells.size() == splitTabs(lines[0].text).size();
            if (line.matched)
                for (const auto& [column, field] : header)
                    line.fields.emplace_back(field, cells[column]);
        } else if (format) {
            std::vector<std::string> tokens;
            CCustomFormat::MatchName(line.text, *format, tokens);
            line.matched = !tokens.empty() && tokens.size() == format->placeholders.size();
            for (size_t t = 0; line.matched && t < tokens.size(); ++t) {
                bool known = false;
                const TagField field = fieldOfPlaceholder(format->placeholders[t], known);
                if (known && !tokens[t].empty())
                    line.fields.emplace_back(field, tokens[t]);
            }
        }
        out.lines.push_back(std::move(line));
    }
    return out;
}

std::string ImportTooLargeMessage(const std::string& path) {
    return "The text file \"" + ReadInputPath(path).text + "\" is larger than " +
           std::to_string(kMaxImportTextBytes >> 20) +
           " MiB: not a list of tags (one line per file) to import";
}

std::string ReadInputLines(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        out += ReadInputText(text.substr(pos, end - pos)).text;
        pos = end;
    }
    return out;
}

std::string ImportCountProblem(const ImportText& text, size_t files) {
    if (text.lines.size() != files)
        return std::to_string(text.lines.size()) + (text.lines.size() == 1 ? " line" : " lines") +
               " for " + std::to_string(files) + (files == 1 ? " file" : " files");
    std::string unmatched;
    int shown = 0;
    for (const ImportLine& line : text.lines) {
        if (line.matched)
            continue;
        if (shown++ == 3) {
            unmatched += "; ...";
            break;
        }
        unmatched += std::string(unmatched.empty() ? "" : "; ") + lineProblem(line, text.isExport);
    }
    return unmatched;
}

TagOperation ImportOperation(ListId list, const ImportText& text, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    auto lineOfRow = std::make_shared<std::map<int, ImportLine>>();
    for (size_t i = 0; i < rows.size() && i < text.lines.size(); ++i)
        (*lineOfRow)[rows[i]] = text.lines[i];
    const bool isExport = text.isExport;
    TagOperation op{"Imported", list, [list, lineOfRow, isExport](const StepTarget& target) {
                        const std::string& path = target.filePath;
                        if (!HasMp3Extension(path))
                            return;
                        const auto found = lineOfRow->find(target.row);
                        if (found == lineOfRow->end()) {
                            target.note("no line for this file");
                            return;
                        }
                        const ImportLine& line = found->second;
                        if (!line.matched)
                            throw FileError::refused(lineProblem(line, isExport), target.namePath);
                        TagBoxValues box;
                        for (const auto& [field, value] : line.fields)
                            SetBoxField(box, list, field, value, target.namePath);
                        MakeWritable(path);
                        // The ID3v1.1 list gets a trailer when the file has none, as Mass Tag does.
                        WriteTagsOfFile(list, box, path, false);
                        if (line.decoded)
                            target.report(ReadAsNote());
                    }};
    // The fields a line fills replace the texts the list showed (an export edited and read
    // back holds the texts of the load).
    op.reads = [list, lineOfRow](int row) {
        ListFields reads;
        const auto found = lineOfRow->find(row);
        if (found != lineOfRow->end())
            for (const auto& [field, value] : found->second.fields)
                reads.of(list).set(field);
        return reads;
    };
    return op;
}

} // namespace tavrin
